// The window framework stand-in: message maps, dialogs, subclassed controls, the message
// loop with its filters and idle handlers, the module, the pickers' seam and the string.
#include <gtest/gtest.h>

#include "atl_standin.h"
#include "testdlg_ids.h"
#include "uidrive.h"

namespace {

// A dialog that also serves as the loop's message filter and idle handler; its counters record
// which handlers ran and how often, so the tests can check dispatch from outside.
class CTestDlg : public CDialogImpl<CTestDlg>,
                 public CUpdateUI<CTestDlg>,
                 public CMessageFilter,
                 public CIdleHandler {
public:
    // CDialogImpl reads IDD to choose the dialog template that Create and DoModal build the window
    // from.
    enum { IDD = IDD_ATL_TEST };

    int initCalls = 0;
    LPARAM initParam = 0;
    int passedOn = 0;     // presses the first entry let through
    int pressed = 0;      // presses the second entry took
    int idleCalls = 0;
    int endModalWith = 0; // when not 0, initialisation ends the modal dialog with it

    // Each queued message goes through IsDialogMessage first. That is what turns Escape in the
    // edit into the IDCANCEL command, and a TRUE result keeps the loop from dispatching the
    // message a second time.
    BOOL PreTranslateMessage(MSG* pMsg) override { return IsDialogMessage(pMsg); }
    // The first time the queue runs dry, the user presses Escape in the edit.
    BOOL OnIdle() override
    {
        // Only the first idle call posts the key; later calls just count, so exactly one Escape
        // reaches the edit. The lParam of 1 is the key's repeat count.
        if (idleCalls++ == 0) ::PostMessage(GetDlgItem(IDC_TEST_EDIT), WM_KEYDOWN, VK_ESCAPE, 1);
        return FALSE;
    }

    // No items are mapped. The map still has to exist for the CUpdateUI base and for
    // UIAddChildWindowContainer below.
    BEGIN_UPDATE_UI_MAP(CTestDlg)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(CTestDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDC_TEST_PRESS, OnPassOn)
        COMMAND_ID_HANDLER(IDC_TEST_PRESS, OnPress)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        CHAIN_MSG_MAP(CUpdateUI<CTestDlg>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        initCalls++;
        // The value given as Create's second argument arrives here; the first test passes 42.
        initParam = lParam;
        UIAddChildWindowContainer(m_hWnd);
        // The command is posted rather than sent, so it is handled once the modal loop runs.
        // OnCancel then ends the dialog with endModalWith.
        if (endModalWith) PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0));
        return TRUE;
    }
    // This handler comes first in the map for the same id as OnPress. Clearing bHandled lets the
    // map go on to OnPress, so one click raises both counters.
    LRESULT OnPassOn(WORD, WORD, HWND, BOOL& bHandled)
    {
        passedOn++;
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnPress(WORD, WORD, HWND, BOOL&)
    {
        pressed++;
        return 0;
    }
    // In the modal case the dialog ends with the stored code. In the modeless case it destroys
    // itself and posts a quit whose code is the command id, which is why loop.Run returns
    // IDCANCEL.
    LRESULT OnCancel(WORD, WORD id, HWND, BOOL&)
    {
        if (endModalWith) {
            EndDialog(endModalWith);
        } else {
            DestroyWindow();
            PostQuitMessage(id);
        }
        return 0;
    }
};

// An edit that swallows the letter x and lets everything else through to the control.
class CNoXEdit : public CWindowImpl<CNoXEdit, CEdit> {
public:
    // Counts every WM_CHAR that reaches the map, including the ones that are swallowed.
    int seen = 0;
    BEGIN_MSG_MAP(CNoXEdit)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        seen++;
        // Returning with bHandled still TRUE means the edit's own procedure never sees the x, so
        // it never enters the text.
        if (wParam == 'x') return 0;
        // The control's default procedure is called with a different key, so an upper-case U is
        // stored in place of the u.
        if (wParam == 'u') return DefWindowProc(WM_CHAR, 'U', 1);   // the control's own, with another key
        // Any other character falls through to the edit's original window procedure unchanged.
        bHandled = FALSE;
        return 0;
    }
};

struct FrameworkTest : ::testing::Test {
    // UiInit runs before each test in this fixture.
    void SetUp() override { UiInit(); }
};

TEST_F(FrameworkTest, ModelessDialogDispatchesThroughItsMap)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(NULL, 42));
    EXPECT_EQ(dlg.initCalls, 1);
    EXPECT_EQ(dlg.initParam, 42);

    CButton press(dlg.GetDlgItem(IDC_TEST_PRESS));
    // Each click runs both IDC_TEST_PRESS handlers, so two clicks leave both counters at 2.
    press.Click();
    press.Click();
    EXPECT_EQ(dlg.passedOn, 2);
    EXPECT_EQ(dlg.pressed, 2);

    // Static texts read back id -1 (DIALOGEX).
    HWND label = FindWindowEx(dlg, NULL, "Static", "Label");
    ASSERT_TRUE(label);
    EXPECT_EQ(GetDlgCtrlID(label), -1);

    dlg.DestroyWindow();
    // Destroying the window also clears the wrapper's handle.
    EXPECT_FALSE(dlg.m_hWnd);
}

TEST_F(FrameworkTest, AnotherMapIdIsTracedAssertedAndNotHandled)
{
    CTestDlg dlg;
    UI_TRACE_CAPTURE trace;
    LRESULT result = 0;
    // The map only knows the default map id, so id 3 is refused: nothing is handled, one trace
    // line and one assertion are recorded, and OnPress never runs.
    EXPECT_FALSE(dlg.ProcessWindowMessage(NULL, WM_COMMAND, IDC_TEST_PRESS, 0, result, 3));
    EXPECT_EQ(dlg.pressed, 0);
    ASSERT_EQ(trace.lines.size(), 2u);
    EXPECT_EQ(trace.lines[0], "Invalid message map ID (3)\n");
    ASSERT_EQ(trace.assertions.size(), 1u);
    EXPECT_STREQ(trace.assertions[0].c_str(), "FALSE");
}

TEST_F(FrameworkTest, MessageLoopRunsIdleHandlersFiltersAndEndsWithTheQuitCode)
{
    CAppModule module;
    ASSERT_EQ(module.Init(nullptr, GetModuleHandle(NULL)), S_OK);
    EXPECT_EQ(AtlResourceInstance(), GetModuleHandle(NULL));
    CMessageLoop loop;
    ASSERT_TRUE(module.AddMessageLoop(&loop));
    // Adding the same loop a second time is refused.
    EXPECT_FALSE(module.AddMessageLoop(&loop));
    EXPECT_EQ(module.GetMessageLoop(), &loop);

    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(NULL));
    ASSERT_TRUE(loop.AddMessageFilter(&dlg));
    ASSERT_TRUE(loop.AddIdleHandler(&dlg));
    // Escape in the edit (posted by the idle handler) reaches the dialog as the Cancel
    // command only through the filter.

    UI_TRACE_CAPTURE trace;
    // Run returns the code that OnCancel gave PostQuitMessage.
    EXPECT_EQ(loop.Run(), IDCANCEL);
    // The queue can run dry more than once before the quit arrives, so only a lower bound is
    // checked.
    EXPECT_GE(dlg.idleCalls, 1);
    ASSERT_FALSE(trace.lines.empty());
    EXPECT_EQ(trace.lines.back(), "CMessageLoop::Run - exiting\n");

    EXPECT_TRUE(loop.RemoveMessageFilter(&dlg));
    // The filter was already removed by the call above, so a second removal reports false.
    EXPECT_FALSE(loop.RemoveMessageFilter(&dlg));
    EXPECT_TRUE(module.RemoveMessageLoop());
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
    module.Term();
}

TEST_F(FrameworkTest, ModalDialogReturnsTheCodeOfEndDialog)
{
    CTestDlg dlg;
    dlg.endModalWith = 7;
    // The posted Cancel ends the modal loop, and DoModal returns the 7 passed to EndDialog.
    EXPECT_EQ(dlg.DoModal(NULL), 7);
    EXPECT_EQ(dlg.initCalls, 1);
}

TEST_F(FrameworkTest, SubclassedControlTakesWhatItsMapHandlesAndPassesTheRest)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(NULL));
    CNoXEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(dlg.GetDlgItem(IDC_TEST_EDIT)));
    // The wrapper already holds a window, so a second subclass of the same control is refused.
    EXPECT_FALSE(edit.SubclassWindow(dlg.GetDlgItem(IDC_TEST_EDIT)));
    // The four characters a, x, b and u all reach OnChar. The x is dropped and the u is stored as
    // U, which gives the text abU.
    UiType(edit, "axbu", &dlg);
    EXPECT_EQ(edit.seen, 4);
    EXPECT_EQ(UiText(edit), "abU");

    // AppendText does not go through WM_CHAR, so none of the filtering applies and the CR LF pair
    // is kept as written.
    edit.AppendText("\r\nend");
    EXPECT_EQ(UiText(edit), "abU\r\nend");

    dlg.DestroyWindow();
    EXPECT_FALSE(edit.m_hWnd);    // the control's destruction ends the subclassing
}

TEST_F(FrameworkTest, CenteredWindowStaysInsideTheWorkArea)
{
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(NULL));
    // The dialog is moved far off screen first, so the checks below show that CenterWindow brings
    // it back inside the work area.
    dlg.SetWindowPos(NULL, -5000, -5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(dlg.CenterWindow());
    RECT area, window;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    dlg.GetWindowRect(&window);
    EXPECT_GE(window.left, area.left);
    EXPECT_GE(window.top, area.top);
    // Both midpoints come from integer halving, so they may differ by one pixel.
    EXPECT_NEAR((window.left + window.right) / 2, (area.left + area.right) / 2, 1);
    dlg.DestroyWindow();
}

// A test folder picker installed through AtlSetPickers. It checks that the flags were passed on
// and that no title was set, then returns a fixed path written within the given capacity.
INT_PTR PickFolder(const BROWSEINFOA* info, char* path, int capacity)
{
    EXPECT_EQ(info->ulFlags, (UINT)BIF_RETURNONLYFSDIRS);
    EXPECT_EQ(info->lpszTitle, nullptr);
    snprintf(path, (size_t)capacity, "C:\\cards\\day1");
    return IDOK;
}

// A copy of the last structure CFileDialog passed in. Its pointers still point at the test's own
// buffers, which are alive when the checks below read them.
OPENFILENAMEA gAsked;
INT_PTR PickFile(OPENFILENAMEA* ofn, BOOL open)
{
    gAsked = *ofn;
    // The save picker is cancelled; the open picker succeeds and fills the file name within
    // nMaxFile.
    if (!open) return IDCANCEL;
    snprintf(ofn->lpstrFile, ofn->nMaxFile, "C:\\settings\\day1.ini");
    return IDOK;
}

TEST_F(FrameworkTest, PickersGoThroughTheSeam)
{
    AtlSetPickers(PickFolder, PickFile);
    CFolderDialog folder(NULL, NULL, BIF_RETURNONLYFSDIRS);
    EXPECT_EQ(folder.DoModal(NULL), IDOK);
    EXPECT_STREQ(folder.GetFolderPath(), "C:\\cards\\day1");

    const char filter[] = "Settings File (*.ini)\0*.ini\0";
    CFileDialog open(TRUE, "*.ini", NULL, 0, filter);
    EXPECT_EQ(open.DoModal(NULL), IDOK);
    EXPECT_STREQ(open.m_szFileName, "C:\\settings\\day1.ini");
    // The filter is a list of strings that ends in a double NUL, so STREQ compares only its first
    // entry.
    EXPECT_STREQ(gAsked.lpstrFilter, "Settings File (*.ini)");
    EXPECT_STREQ(gAsked.lpstrDefExt, "*.ini");
    EXPECT_EQ(gAsked.Flags & OFN_OVERWRITEPROMPT, 0u);

    CFileDialog save(FALSE, "*.ini", NULL, OFN_OVERWRITEPROMPT, filter);
    EXPECT_EQ(save.DoModal(NULL), IDCANCEL);
    EXPECT_NE(gAsked.Flags & OFN_OVERWRITEPROMPT, 0u);
    // Resetting the pickers to null leaves the later tests with the system pickers.
    AtlSetPickers(nullptr, nullptr);
}

// Cancels every window that becomes active on this thread: the system's pickers, shown for real.
HHOOK gCancelHook;
int gCancelled = 0;
// For HCBT_ACTIVATE, wParam is the window being activated, and it is sent a Cancel click. The hook
// always passes the event on to the next hook.
LRESULT CALLBACK CancelOnActivate(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        gCancelled++;
        PostMessage((HWND)wParam, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return CallNextHookEx(gCancelHook, code, wParam, lParam);
}

TEST_F(FrameworkTest, SystemPickersShowAndCancel)
{
    AtlSetPickers(nullptr, nullptr);
    // The hook is installed for this thread only, so it reaches only the windows this test opens.
    gCancelHook = SetWindowsHookEx(WH_CBT, CancelOnActivate, NULL, GetCurrentThreadId());
    ASSERT_TRUE(gCancelHook);
    // The shell's folder picker needs COM on the calling thread.
    CoInitialize(NULL);
    CFolderDialog folder(NULL, NULL, BIF_RETURNONLYFSDIRS);
    EXPECT_EQ(folder.DoModal(NULL), IDCANCEL);
    // A cancelled folder picker leaves the path empty.
    EXPECT_STREQ(folder.GetFolderPath(), "");
    CFileDialog open(TRUE, "*.ini", NULL, 0, "Settings File (*.ini)\0*.ini\0");
    EXPECT_EQ(open.DoModal(NULL), IDCANCEL);
    // Each picker activates at least one window, and there may be more, so only a lower bound is
    // checked.
    EXPECT_GE(gCancelled, 2);
    CoUninitialize();
    UnhookWindowsHookEx(gCancelHook);
}

TEST(FrameworkString, BuildsFormatsAndBuffers)
{
    CString text("ab");
    text += 'c';
    text += "de";
    EXPECT_EQ(text, "abcde");
    EXPECT_EQ(text.GetLength(), 5);
    text.Format("%d-%s", 12, "x");
    EXPECT_STREQ((const char*)text, "12-x");
    // GetBuffer(10) leaves room for 10 characters plus the terminator, which is why snprintf is
    // given 11. ReleaseBuffer then takes the length from the terminator.
    char* buffer = text.GetBuffer(10);
    snprintf(buffer, 11, "%s", "take7");
    text.ReleaseBuffer();
    EXPECT_EQ(text, "take7");
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
