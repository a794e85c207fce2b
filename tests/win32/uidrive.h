// Driving windows in-process, as a user would: posted keys and characters pumped through a
// dialog's PreTranslateMessage, clicks sent to controls. For the Windows tests only.
#ifndef KIV_UIDRIVE_H
#define KIV_UIDRIVE_H

#include <gtest/gtest.h>

#include "atl_standin.h"

#include <string>
#include <vector>

// Base of a test dialog: keys pumped through it get the dialog keyboard handling, and the
// presses of its default button (IDOK, "Translate") are counted. T's map chains to this one.
template <class T>
class CTestDialog : public CDialogImpl<T>, public CMessageFilter {
public:
    int translatePresses = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override { return this->IsDialogMessage(pMsg); }

    BEGIN_MSG_MAP(CTestDialog)
        COMMAND_ID_HANDLER(IDOK, OnTranslate)
    END_MSG_MAP()

private:
    LRESULT OnTranslate(WORD, WORD, HWND, BOOL&)
    {
        translatePresses++;
        return 0;
    }
};

// The common controls the test dialogs hold.
void UiInit();
// Handles every waiting message: offered to the filter (when given), else translated and
// dispatched. A quit message is put back and ends the pump.
void UiPump(CMessageFilter* filter);

// A test of one dialog D (a CTestDialog), shown for each case and destroyed after it.
template <class D>
struct UiDialogTest : ::testing::Test {
    D dlg;
    void SetUp() override
    {
        UiInit();
        ASSERT_TRUE(dlg.Create(NULL));
        dlg.ShowWindow(SW_SHOW);
        UiPump(&dlg);
    }
    void TearDown() override { dlg.DestroyWindow(); }
};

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
