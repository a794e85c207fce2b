// Windows, message maps, subclassed controls and dialogs of the window framework the front
// end is written over, on plain Win32.
//
// - CWindow: a window handle with the calls the front end makes on it.
// - BEGIN_MSG_MAP ... END_MSG_MAP: a class's ProcessWindowMessage. An entry runs its handler
//   with the handled flag set; a handler that clears it lets the message go on to the next
//   entries and then to the default handling. Only map 0 exists: another map id is a
//   programming error (trace line and assertion) and the message is not handled.
// - CWindowImpl<T, TBase>: an existing control subclassed through SetWindowSubclass; what the
//   map does not handle goes to the control's own procedure.
// - CDialogImpl<T>: a dialog from resource T::IDD, modeless (Create) or modal (DoModal).
#ifndef KIV_ATL_WINDOW_H
#define KIV_ATL_WINDOW_H

#include <windows.h>
#include <commctrl.h>

#include "atl_string.h"
#include "atl_trace.h"

// <windowsx.h> makes a macro of this name; include it before this header, if at all.
#undef SubclassWindow

// The instance resources come from: the application module's once it is initialised, else
// the program's own.
HINSTANCE AtlResourceInstance();

class CWindow {
public:
    HWND m_hWnd;

    CWindow(HWND hWnd = NULL) : m_hWnd(hWnd) {}
    CWindow& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }
    operator HWND() const { return m_hWnd; }

    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach() { HWND hWnd = m_hWnd; m_hWnd = NULL; return hWnd; }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL DestroyWindow();

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetWindow(UINT command) const { return ::GetWindow(m_hWnd, command); }

    BOOL SetWindowText(LPCSTR text) { return ::SetWindowText(m_hWnd, text); }
    int GetWindowText(LPSTR text, int capacity) const { return ::GetWindowText(m_hWnd, text, capacity); }
    BOOL GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    BOOL SetDlgItemText(int id, LPCSTR text) { return ::SetDlgItemText(m_hWnd, id, text); }
    UINT GetDlgItemText(int id, LPSTR text, int capacity) const { return ::GetDlgItemText(m_hWnd, id, text, capacity); }

    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    void SetRedraw(BOOL redraw = TRUE) { ::SendMessage(m_hWnd, WM_SETREDRAW, (WPARAM)redraw, 0); }
    BOOL Invalidate(BOOL erase = TRUE) { return ::InvalidateRect(m_hWnd, NULL, erase); }
    BOOL GetClientRect(LPRECT rect) const { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(LPRECT rect) const { return ::GetWindowRect(m_hWnd, rect); }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    // Centres the window over hWndCenter, or else over its owner (a child: its parent), or
    // else in the work area of the desktop; the window is then moved into the work area,
    // keeping its left and top edges visible first.
    BOOL CenterWindow(HWND hWndCenter = NULL);
    HICON SetIcon(HICON icon, BOOL big = TRUE)
    {
        return (HICON)::SendMessage(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)icon);
    }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL IsDialogMessage(LPMSG message) { return ::IsDialogMessage(m_hWnd, message); }
    int MessageBox(LPCSTR text, LPCSTR caption = "", UINT type = MB_OK)
    {
        return ::MessageBox(m_hWnd, text, caption, type);
    }

    BOOL CheckRadioButton(int first, int last, int check) { return ::CheckRadioButton(m_hWnd, first, last, check); }
    BOOL CheckDlgButton(int id, UINT check) { return ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
};

// What every class with a message map offers to the window procedures below.
class CMessageMap {
public:
    virtual ~CMessageMap() {}
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;
};

#define BEGIN_MSG_MAP(theClass)                                                                      \
public:                                                                                              \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                              DWORD dwMsgMapID = 0)                                                  \
    {                                                                                                \
        BOOL bHandled = TRUE;                                                                        \
        (void)hWnd; (void)uMsg; (void)wParam; (void)lParam; (void)lResult; (void)bHandled;          \
        switch (dwMsgMapID) {                                                                        \
        case 0:

// handler: LRESULT (UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
#define MESSAGE_HANDLER(msg, func)                               \
    if (uMsg == (UINT)(msg)) {                                   \
        bHandled = TRUE;                                         \
        lResult = func(uMsg, wParam, lParam, bHandled);          \
        if (bHandled) return TRUE;                               \
    }

// A command from control id, whatever its notification code.
// handler: LRESULT (WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled)
#define COMMAND_ID_HANDLER(id, func)                                                         \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (WORD)(id)) {                                \
        bHandled = TRUE;                                                                     \
        lResult = func(HIWORD(wParam), LOWORD(wParam), (HWND)lParam, bHandled);              \
        if (bHandled) return TRUE;                                                           \
    }

// Offers the message to another class's map (map 0).
#define CHAIN_MSG_MAP(theChainClass)                                                  \
    if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))     \
        return TRUE;

#define END_MSG_MAP()                                                        \
        break;                                                               \
        default:                                                             \
            ATLTRACE("Invalid message map ID (%i)\n", (int)dwMsgMapID);      \
            ATLASSERT(FALSE);                                                \
            break;                                                           \
        }                                                                    \
        return FALSE;                                                        \
    }

// The message a window procedure below is dispatching, for DefWindowProc() of a handler.
struct ATL_CURRENT_MESSAGE {
    const MSG* msg = nullptr;
};

// Offers a message to map 0 of a class, with the message as the current one meanwhile.
BOOL AtlDispatch(CMessageMap* map, ATL_CURRENT_MESSAGE& current, HWND hWnd, UINT uMsg, WPARAM wParam,
                 LPARAM lParam, LRESULT& result);

template <class T, class TBase = CWindow>
class CWindowImpl : public TBase, public CMessageMap {
public:
    CWindowImpl() {}
    CWindowImpl(const CWindowImpl&) = delete;
    CWindowImpl& operator=(const CWindowImpl&) = delete;
    ~CWindowImpl() { UnsubclassWindow(); }

    // The control's procedure as it was before the subclassing (see CDirectWindow).
    WNDPROC m_pfnSuperWindowProc = nullptr;

    // Routes the control's messages through the map; false when Win32 refuses. Each object
    // is a subclass of its own (its address is the subclass id), so two objects on one
    // control chain rather than one taking the other's place.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (this->m_hWnd || !::IsWindow(hWnd)) return FALSE;
        WNDPROC before = (WNDPROC)::GetWindowLongPtr(hWnd, GWLP_WNDPROC);
        if (!::SetWindowSubclass(hWnd, SubclassProc, (UINT_PTR)this, (DWORD_PTR)this)) return FALSE;
        this->m_hWnd = hWnd;
        m_pfnSuperWindowProc = before;
        return TRUE;
    }
    HWND UnsubclassWindow()
    {
        HWND hWnd = this->m_hWnd;
        if (hWnd) ::RemoveWindowSubclass(hWnd, SubclassProc, (UINT_PTR)this);
        this->m_hWnd = NULL;
        m_pfnSuperWindowProc = nullptr;
        return hWnd;
    }

    // The control's own handling of the message being dispatched, or of another one.
    LRESULT DefWindowProc()
    {
        const MSG* msg = m_current.msg;
        return msg ? ::DefSubclassProc(this->m_hWnd, msg->message, msg->wParam, msg->lParam) : 0;
    }
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return ::DefSubclassProc(this->m_hWnd, uMsg, wParam, lParam);
    }
    const MSG* GetCurrentMessage() const { return m_current.msg; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref)
    {
        CWindowImpl* self = (CWindowImpl*)ref;
        LRESULT result = 0;
        BOOL handled = AtlDispatch(self, self->m_current, hWnd, uMsg, wParam, lParam, result);
        if (!handled) result = ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
        if (uMsg == WM_NCDESTROY) self->UnsubclassWindow();
        return result;
    }

    ATL_CURRENT_MESSAGE m_current;
};

// The answer of a dialog procedure for a message its map handled with the given result.
INT_PTR AtlDialogResult(HWND hWnd, UINT uMsg, LRESULT result);

template <class T, class TBase = CWindow>
class CDialogImpl : public TBase, public CMessageMap {
public:
    CDialogImpl() {}
    CDialogImpl(const CDialogImpl&) = delete;
    CDialogImpl& operator=(const CDialogImpl&) = delete;
    // A dialog outliving its object gets no more calls into it.
    ~CDialogImpl()
    {
        if (this->m_hWnd && ::IsWindow(this->m_hWnd)) ::SetWindowLongPtr(this->m_hWnd, DWLP_USER, 0);
    }

    // Modeless; the window handle, or null when the dialog could not be made.
    HWND Create(HWND hWndParent, LPARAM initParam = 0)
    {
        m_initParam = initParam;
        return ::CreateDialogParam(AtlResourceInstance(), MAKEINTRESOURCE(T::IDD), hWndParent, DialogProc,
                                   (LPARAM)this);
    }
    // Modal; the code given to EndDialog, or -1 when the dialog could not be made.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM initParam = 0)
    {
        m_initParam = initParam;
        return ::DialogBoxParam(AtlResourceInstance(), MAKEINTRESOURCE(T::IDD), hWndParent, DialogProc,
                                (LPARAM)this);
    }
    BOOL EndDialog(int code) { return ::EndDialog(this->m_hWnd, code); }

    LRESULT DefWindowProc() { return 0; }
    const MSG* GetCurrentMessage() const { return m_current.msg; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        CDialogImpl* self;
        if (uMsg == WM_INITDIALOG) {
            self = (CDialogImpl*)lParam;
            self->m_hWnd = hWnd;
            ::SetWindowLongPtr(hWnd, DWLP_USER, (LONG_PTR)self);
            lParam = self->m_initParam;
        } else {
            self = (CDialogImpl*)::GetWindowLongPtr(hWnd, DWLP_USER);
        }
        if (!self) return FALSE;    // the messages before WM_INITDIALOG

        LRESULT result = 0;
        BOOL handled = AtlDispatch(self, self->m_current, hWnd, uMsg, wParam, lParam, result);
        if (uMsg == WM_NCDESTROY) {
            ::SetWindowLongPtr(hWnd, DWLP_USER, 0);
            self->m_hWnd = NULL;
        }
        return handled ? AtlDialogResult(hWnd, uMsg, result) : FALSE;
    }

    LPARAM m_initParam = 0;
    ATL_CURRENT_MESSAGE m_current;
};

#endif
