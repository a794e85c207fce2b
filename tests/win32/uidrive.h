// Driving windows in-process, as a user would: posted keys and characters pumped through a
// dialog's PreTranslateMessage, clicks sent to controls. For the Windows tests only.
#ifndef KIV_UIDRIVE_H
#define KIV_UIDRIVE_H

#include "atl_standin.h"

#include <string>
#include <vector>

// The common controls the test dialogs hold.
void UiInit();
// Handles every waiting message: offered to the filter (when given), else translated and
// dispatched. A quit message is put back and ends the pump.
void UiPump(CMessageFilter* filter);
// Key down and up posted to the window, then pumped.
void UiKey(HWND window, UINT virtualKey, CMessageFilter* filter);
// Each character posted as WM_CHAR to the window, then pumped.
void UiType(HWND window, const char* text, CMessageFilter* filter);
// A left button press (down and up) at a client point of the window, sent directly.
void UiClick(HWND window, int x, int y);
void UiDoubleClick(HWND window, int x, int y);
std::string UiText(HWND window);

// Trace lines and failed assertions of the window framework while an object lives.
struct UI_TRACE_CAPTURE {
    UI_TRACE_CAPTURE();
    ~UI_TRACE_CAPTURE();
    std::vector<std::string> lines;
    std::vector<std::string> assertions;
};

#endif
