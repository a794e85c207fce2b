/*
 * Drives test windows by posting keys and characters and pumping them, sending mouse presses,
 * reading window text, and collecting framework traces and assertions.
 */
#include "uidrive.h"

void UiInit()
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
}

void UiPump(CMessageFilter* filter)
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posting the quit again lets the caller's own message loop still see it.
            PostQuitMessage((int)msg.wParam);
            return;
        }
        // A message the filter takes is not translated or dispatched again.
        if (filter && filter->PreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void UiKey(HWND window, UINT virtualKey, CMessageFilter* filter)
{
    UINT scan = MapVirtualKey(virtualKey, MAPVK_VK_TO_VSC);
    // The lParam carries a repeat count of 1 and the scan code in bits 16 to 23.
    PostMessage(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    // Bits 30 and 31 mark the key as previously down and now being released.
    PostMessage(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | (3u << 30));
    UiPump(filter);
}

void UiType(HWND window, const char* text, CMessageFilter* filter)
{
    // The unsigned char cast keeps bytes above 127 from becoming negative character codes.
    for (const char* c = text; *c; c++) PostMessage(window, WM_CHAR, (WPARAM)(unsigned char)*c, 1);
    UiPump(filter);
}

// The list view follows a press with its own little loop until the button comes up: the up
// message is waiting before the press is sent.
static void Press(HWND window, UINT down, int x, int y)
{
    LPARAM point = MAKELPARAM(x, y);
    PostMessage(window, WM_LBUTTONUP, 0, point);
    SendMessage(window, down, MK_LBUTTON, point);
    UiPump(nullptr);
}

void UiClick(HWND window, int x, int y) { Press(window, WM_LBUTTONDOWN, x, y); }
void UiDoubleClick(HWND window, int x, int y) { Press(window, WM_LBUTTONDBLCLK, x, y); }

std::string UiText(HWND window)
{
    char text[512] = "";
    GetWindowText(window, text, sizeof text);
    return text;
}

static UI_TRACE_CAPTURE* gCapture = nullptr;

static void CaptureTrace(const char* line)
{
    if (gCapture) gCapture->lines.push_back(line);
}

static void CaptureAssert(const char* expression, const char*, int)
{
    if (gCapture) gCapture->assertions.push_back(expression);
}

UI_TRACE_CAPTURE::UI_TRACE_CAPTURE()
{
    // Only one capture is active at a time: a newer object replaces an older one, and destroying
    // either removes the hooks.
    gCapture = this;
    AtlSetTraceHook(CaptureTrace);
    AtlSetAssertHook(CaptureAssert);
}

UI_TRACE_CAPTURE::~UI_TRACE_CAPTURE()
{
    AtlSetTraceHook(nullptr);
    AtlSetAssertHook(nullptr);
    gCapture = nullptr;
}
