/*
 * Out-of-line CWindow calls and the glue behind the message-map window procedures: AtlDispatch
 * runs a map with the current message recorded, and AtlDialogResult turns the map's result into a
 * dialog procedure's answer.
 */
#include "atl_window.h"

#include <vector>

BOOL CWindow::DestroyWindow()
{
    // On failure the handle is kept.
    if (!::DestroyWindow(m_hWnd)) return FALSE;
    m_hWnd = NULL;
    return TRUE;
}

BOOL CWindow::GetWindowText(CString& text) const
{
    int length = ::GetWindowTextLength(m_hWnd);
    std::vector<char> buffer((size_t)length + 1, '\0');
    int got = ::GetWindowText(m_hWnd, buffer.data(), length + 1);
    // got may be shorter than length; the call returns true when text came back or the window has
    // none.
    text = CString(buffer.data(), got);
    return got > 0 || length == 0;
}

BOOL CWindow::CenterWindow(HWND hWndCenter)
{
    bool child = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_CHILD) != 0;
    HWND parent = child ? ::GetParent(m_hWnd) : NULL;
    // The reference is the given window, else the parent for a child, else the owner; positions
    // use the parent's client coordinates for a child and screen coordinates otherwise.
    if (!hWndCenter) hWndCenter = child ? parent : ::GetWindow(m_hWnd, GW_OWNER);

    RECT area;
    if (child) {
        ::GetClientRect(parent, &area);
    } else {
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        HMONITOR monitor = ::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
        if (!::GetMonitorInfo(monitor, &info)) ::SystemParametersInfo(SPI_GETWORKAREA, 0, &info.rcWork, 0);
        area = info.rcWork;
    }

    RECT target = area;
    // A hidden or minimised reference window means centring in the area instead.
    if (hWndCenter && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter)) {
        ::GetWindowRect(hWndCenter, &target);
        if (child) ::MapWindowPoints(NULL, parent, (LPPOINT)&target, 2);
    }

    RECT self;
    ::GetWindowRect(m_hWnd, &self);
    int width = self.right - self.left;
    int height = self.bottom - self.top;
    // For a reference spanning x 0 to 1000 and a window 400 wide, x = 500 - 200 = 300.
    int x = (target.left + target.right) / 2 - width / 2;
    int y = (target.top + target.bottom) / 2 - height / 2;
    // Right and bottom first, so that a window larger than the area keeps its left and top
    // edges (title bar, system menu) on screen.
    if (x + width > area.right) x = area.right - width;
    if (y + height > area.bottom) y = area.bottom - height;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    return ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL AtlDispatch(CMessageMap* map, ATL_CURRENT_MESSAGE& current, HWND hWnd, UINT uMsg, WPARAM wParam,
                 LPARAM lParam, LRESULT& result)
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    const MSG* outer = current.msg;    // a handler may cause messages of its own
    current.msg = &msg;
    BOOL handled = map->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0);
    // Restoring it lets the outer handler's DefWindowProc() reach its own message again.
    current.msg = outer;
    return handled;
}

INT_PTR AtlDialogResult(HWND hWnd, UINT uMsg, LRESULT result)
{
    switch (uMsg) {
    // The messages whose answer is the dialog procedure's own return value.
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return (INT_PTR)result;
    default:
        ::SetWindowLongPtr(hWnd, DWLP_MSGRESULT, (LONG_PTR)result);
        return TRUE;
    }
}
