// kivconvert's windows under headless Wine, driven in-process as a user would: start-up and
// close, the run with its progress pump and Stop, the option dialogs, the pickers (answered
// through the framework's seam, once for real) and a conversion with the real engine.
#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "cardaudio.h"
#include "cardfolder.h"
#include "diag.h"
#include "disk.h"
#include "frontend.h"
#include "kivconvert.h"
#include "kivmain.h"
#include "maindlg.h"
#include "mirrorcard.h"
#include "scratch.h"
#include "settings.h"
#include "timecode.h"
#include "ulkcard.h"
#include "uidrive.h"
#include "winui.h"

namespace {

// ---- A recording engine run: the window's command flags, and whatever the test does in the
// middle of the run (progress updates, clicks, close requests).
struct FAKE_ENGINE {
    int calls = 0;
    // A copy of cmdFlags taken when the run begins, so a test can see what the window passed to
    // the engine.
    CMD_FLAGS flags = {};
    // Called in the middle of the run; its value becomes the run's result, and without it the run
    // returns 0.
    std::function<int()> during;
};
// Replaced by a fresh FAKE_ENGINE in each SetUp, so counts and flags never carry over between
// tests.
FAKE_ENGINE gFake;

// Installed as gEngineRun by the fixture in place of KIVmain.
int FakeEngineRun()
{
    gFake.calls++;
    gFake.flags = cmdFlags;
    return gFake.during ? gFake.during() : 0;
}

// ---- Pickers answered by the test.
std::string gFolderAnswer;   // empty: Cancel
// Same rule as the folder answer: empty answers Cancel, anything else is written into the dialog's
// file buffer.
std::string gFileAnswer;
// The last OPENFILENAMEA the window passed, kept so its flags, owner and default extension can be
// checked after the click.
OPENFILENAMEA gLastOfn;
std::string gLastFilter;
int gFolderPicks = 0;
UINT gFolderFlags = 0;

// Records the call and the browse flags. Returns Cancel when no answer is set; otherwise writes
// the answer into path, cut to capacity.
INT_PTR TestFolderPicker(const BROWSEINFOA* info, char* path, int capacity)
{
    gFolderPicks++;
    gFolderFlags = info->ulFlags;
    if (gFolderAnswer.empty())
        return IDCANCEL;
    snprintf(path, (size_t)capacity, "%s", gFolderAnswer.c_str());
    return IDOK;
}

INT_PTR TestFilePicker(OPENFILENAMEA* ofn, BOOL)
{
    gLastOfn = *ofn;
    gLastFilter.assign(ofn->lpstrFilter, 30);  // the two texts and their terminators
    if (gFileAnswer.empty())
        return IDCANCEL;
    snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", gFileAnswer.c_str());
    return IDOK;
}

// The caption that SettingsButtonText gives for a button under settings s, which the tests compare
// with the window's own captions.
std::string Caption(SETTINGS s, int button)
{
    char text[512];
    return SettingsButtonText(&s, button, text, sizeof text);
}

// Takes one WM_QUIT out of the queue and returns its exit code as text, or "none". TearDown calls
// it so no quit message reaches the next test.
std::string QuitCode()
{
    MSG msg;
    if (PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        return std::to_string((int)msg.wParam);
    return "none";
}

// Text of a list row's first column.
std::string RowText(HWND list, int row)
{
    char text[256] = "";
    ListView_GetItemText(list, row, 0, text, sizeof text);
    return text;
}

// Image index of a list row. In these tests, 1 marks a selected folder row and 0 a cleared one.
int RowImage(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ListView_GetItem(list, &item);
    return item.iImage;
}

// Fixture giving each test its own scratch folder, with APPDATA pointed into it, the fake engine
// and test pickers in place, and a message loop. The window is created only when a test calls
// Open.
class MainWindow : public ::testing::Test {
protected:
    std::string dir, appdata;
    CMessageLoop loop;
    CMainDlg* dlg = nullptr;

    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names contain '/', which cannot be part of a folder name.
        std::replace(name.begin(), name.end(), '/', '_');
        dir = ScratchDir(name);
        appdata = JoinPath(dir, "appdata");
        std::filesystem::create_directories(appdata);
        // The window reads and saves kivconvert.ini under APPDATA, which is the file SettingsPath
        // names.
        _putenv_s("APPDATA", appdata.c_str());
        DiskResetAll();
        gFake = FAKE_ENGINE();
        gEngineRun = FakeEngineRun;
        gFolderAnswer.clear();
        gFileAnswer.clear();
        gFolderPicks = 0;
        AtlSetPickers(TestFolderPicker, TestFilePicker);
        // Registered here and removed in TearDown. A test that lets Run register its own loop must
        // remove this one first and put it back.
        _Module.AddMessageLoop(&loop);
    }
    void TearDown() override
    {
        // The test may already have closed the window; only a live window is destroyed.
        if (dlg && dlg->IsWindow())
            dlg->DestroyWindow();
        delete dlg;
        dlg = nullptr;
        _Module.RemoveMessageLoop();
        AtlSetPickers(nullptr, nullptr);
        // Puts the real engine and system pickers back, and drains any WM_QUIT a test left behind.
        gEngineRun = KIVmain;
        QuitCode();
        DiskResetAll();
    }
    void Open()
    {
        dlg = new CMainDlg;
        // The dialog is modeless, so Create returns at once and UiPump lets the window handle what
        // showing it queued.
        ASSERT_NE(dlg->Create(NULL), (HWND)NULL);
        dlg->ShowWindow(SW_SHOW);
        UiPump(dlg);
    }
    HWND Item(int id) { return dlg->GetDlgItem(id); }
    std::string Text(int id) { return UiText(Item(id)); }
    // A click on the button, as the mouse gives it.
    void Click(int id) { SendMessage(Item(id), BM_CLICK, 0, 0); }
    // The status edit holds the log as one text with \r\n line ends.
    std::string Log()
    {
        CString text;
        CWindow(Item(IDC_STATUS)).GetWindowText(text);
        return (const char*)text;
    }
    // The six option buttons have consecutive IDs starting at IDC_OUTTYPE; returns their captions
    // in that order.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> c;
        for (int i = 0; i < 6; i++)
            c.push_back(Text(IDC_OUTTYPE + i));
        return c;
    }
    std::vector<std::string> Captions(const SETTINGS& s)
    {
        std::vector<std::string> c;
        for (int i = 0; i < 6; i++)
            c.push_back(Caption(s, i));
        return c;
    }
    std::string SettingsPath() { return JoinPath(appdata, "kivconvert.ini"); }
};

// ---- Start-up and close ----

TEST_F(MainWindow, StartShowsTheSavedSettings)
{
    const std::string out = JoinPath(dir, "out");
    ASSERT_TRUE(WriteTextFile(SettingsPath(), "OutputType=2\nBitDepth=0\nTracks=0x000005\nTimecode=2\n"
                                              "SampleRateConversion=3\nMaxFileSize=1\nOutputName=1\nOutputPath=" +
                                                  out + "\n"));
    // The expected settings are loaded from the same file by SettingsLoad. The captions are
    // therefore compared with what the settings code makes of the file, not with fixed texts.
    SETTINGS expected;
    SettingsInit(&expected);
    ASSERT_EQ(SettingsLoad(&expected, SettingsPath().c_str()), 0);
    Open();
    EXPECT_EQ(g_pMainDlg, dlg);
    EXPECT_EQ(Captions(), Captions(expected));
    EXPECT_EQ(Text(IDC_OUTPUTLABEL), out);

    HWND list = Item(IDC_SEGMENTS);
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    HWND header = ListView_GetHeader(list);
    ASSERT_EQ(Header_GetItemCount(header), SEGMENT_COLUMNS);
    // Each column's title, width and left alignment must match the tables the window was built
    // from.
    for (int c = 0; c < SEGMENT_COLUMNS; c++) {
        char title[64] = "";
        LVCOLUMNA col = {};
        col.mask = LVCF_TEXT | LVCF_FMT;
        col.pszText = title;
        col.cchTextMax = sizeof title;
        ASSERT_TRUE(ListView_GetColumn(list, c, &col));
        EXPECT_STREQ(title, gSegmentColumnTitles[c]);
        EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
        EXPECT_EQ(ListView_GetColumnWidth(list, c), gSegmentColumnWidths[c]);
    }
    // In the idle state the progress bar and text are hidden, options are enabled and the run
    // button reads Translate.
    EXPECT_FALSE(IsWindowVisible(Item(IDC_PROGRESS)));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_PROGRESSTEXT)));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_SRC)));
    EXPECT_EQ(Text(IDC_TRANSLATE), "Translate");
    EXPECT_GT(SendMessage(Item(IDC_STATUS), EM_GETLIMITTEXT, 0, 0), 0x10000);  // the log has no small limit
    // Both the large and the small icon must be set on the window.
    EXPECT_NE(SendMessage(dlg->m_hWnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessage(dlg->m_hWnd, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(MainWindow, NoSavedOutputFolderLeavesTheLabelEmpty)
{
    // Without a settings file, the window shows the defaults from SettingsInit and an empty output
    // label.
    Open();
    EXPECT_EQ(Text(IDC_OUTPUTLABEL), "");
    SETTINGS defaults;
    SettingsInit(&defaults);
    EXPECT_EQ(Captions(), Captions(defaults));
}

TEST_F(MainWindow, CloseBoxEndsWithOneAndSavesTheSettings)
{
    Open();
    // Changed after opening, so the saved file shows that closing saved the window's current
    // settings.
    dlg->m_settings.outtype = 3;
    SendMessage(dlg->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(g_pMainDlg, nullptr);
    // Closing posts WM_QUIT with exit code 1.
    EXPECT_EQ(QuitCode(), "1");
    SETTINGS saved;
    SettingsInit(&saved);
    ASSERT_EQ(SettingsLoad(&saved, SettingsPath().c_str()), 0);
    EXPECT_EQ(saved.outtype, 3);
}

// The program whole: Run makes the window and runs the loop; Esc pressed on a button ends
// it with 2, having saved the settings.
void CALLBACK EscapeOnAButton(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Killing the timer first makes the callback fire only once. The ASSERT ends it early if no
    // window exists yet.
    KillTimer(NULL, timer);
    ASSERT_NE(g_pMainDlg, nullptr);
    HWND button = g_pMainDlg->GetDlgItem(IDC_ADDSOURCE);
    SetFocus(button);
    PostMessage(button, WM_KEYDOWN, VK_ESCAPE, 1);
}

TEST_F(MainWindow, EscapeInRunEndsTheProgramWithTwo)
{
    // Run registers its own loop, so the fixture's loop is removed first and put back at the end
    // for TearDown to remove.
    _Module.RemoveMessageLoop();  // Run registers its own
    // A 0 ms thread timer fires once Run's message loop is running, which is the only way to act
    // before Run returns.
    SetTimer(NULL, 0, 0, EscapeOnAButton);
    EXPECT_EQ(::Run(NULL, SW_SHOW), 2);
    // Run saved the settings before it returned.
    EXPECT_TRUE(FileExists(SettingsPath()));
    EXPECT_EQ(g_pMainDlg, nullptr);
    _Module.AddMessageLoop(&loop);
}

TEST_F(MainWindow, EnterNormalisesATimecodeFieldAndElsewherePressesTheFocusedOrDefaultButton)
{
    Open();
    // Typing 1234 into a timecode field and pressing Enter must replace the text with what
    // TimecodeValidate makes of it, without starting a run.
    for (int field : {IDC_TC_START, IDC_TC_END}) {
        SCOPED_TRACE(field);
        SetFocus(Item(field));
        SetWindowTextA(Item(field), "");
        UiType(Item(field), "1234", dlg);
        UiKey(Item(field), VK_RETURN, dlg);
        char expected[128];
        TimecodeValidate("1234", expected, sizeof expected);
        EXPECT_EQ(Text(field), expected);
        EXPECT_EQ(gFake.calls, 0);
    }
    // The list has the focus (moved there as Tab moves it): Enter is the default button's,
    // Translate.
    SendMessage(dlg->m_hWnd, WM_NEXTDLGCTL, (WPARAM)Item(IDC_SEGMENTS), TRUE);
    UiKey(Item(IDC_SEGMENTS), VK_RETURN, dlg);
    EXPECT_EQ(gFake.calls, 1);
    // A focused push button takes Enter itself.
    SendMessage(dlg->m_hWnd, WM_NEXTDLGCTL, (WPARAM)Item(IDC_OUTPUTFOLDER), TRUE);
    // Enter on the output folder button opens its picker, which cancels because no answer is set,
    // and no run starts.
    UiKey(Item(IDC_OUTPUTFOLDER), VK_RETURN, dlg);
    EXPECT_EQ(gFake.calls, 1);
    EXPECT_EQ(gFolderPicks, 1);
}

TEST_F(MainWindow, TheAboutCommandShowsTheAboutBox)
{
    Open();
    // MODAL_ANSWERS records each modal box the window opens, with its caption and text.
    MODAL_ANSWERS answers(dlg->m_hWnd);
    SendMessage(dlg->m_hWnd, WM_COMMAND, ID_APP_ABOUT, 0);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].caption, "About");
    EXPECT_NE(answers.seen[0].text.find("Kiv Convert v6.xx\n\n"), std::string::npos) << answers.seen[0].text;
}

TEST_F(MainWindow, AnAlternateMessageMapIsAProgrammingError)
{
    Open();
    UI_TRACE_CAPTURE trace;
    LRESULT result = 0;
    // Map ID 3 names no message map of the window, so the message goes unhandled and Translate
    // does not run. The trace must hold that line and exactly one assertion.
    EXPECT_FALSE(dlg->ProcessWindowMessage(dlg->m_hWnd, WM_COMMAND, IDC_TRANSLATE, 0, result, 3));
    EXPECT_EQ(gFake.calls, 0);
    ASSERT_FALSE(trace.lines.empty());
    EXPECT_EQ(trace.lines[0], "Invalid message map ID (3)\n");
    EXPECT_EQ(trace.assertions.size(), 1u);
}

// ---- The callbacks ----

TEST_F(MainWindow, LogLineEndsAndLength)
{
    Open();
    // Each \n becomes \r\n, an existing \r\n is kept as it is, and a lone \r is left unchanged.
    GUILog("x\n");
    GUILog("x\n");
    EXPECT_EQ(Log(), "x\r\nx\r\n");
    GUILog("a");
    GUILog("b\r\n");
    GUILog("lone\rcarriage return\n");
    EXPECT_EQ(Log(), "x\r\nx\r\nab\r\nlone\rcarriage return\r\n");
    GUILogClear();
    EXPECT_EQ(Log(), "");
    const std::string feeds(600, '\n');
    GUILog("%s", feeds.c_str());  // cut to 511 line feeds, each doubled
    EXPECT_EQ(Log().size(), 1022u);
}

TEST_F(MainWindow, CallbacksWithoutTheWindowGoToStandardError)
{
    // With the window destroyed, every callback still returns, and a progress update answers go on
    // (1).
    Open();
    dlg->DestroyWindow();
    EXPECT_EQ(g_pMainDlg, nullptr);
    GUILog("after the window\n");
    GUIErrorBox("after the window\n");
    GUIProgressMax(10);
    EXPECT_EQ(GUIProgressUpdate(5, "still going"), 1);
}

// ---- The run, its progress and Stop ----

struct CHILD_STATE {
    int id;
    bool enabled;
};

// Adds each child's control ID and enabled state; returning TRUE lets EnumChildWindows continue
// through nested children too.
BOOL CALLBACK CollectChild(HWND child, LPARAM lParam)
{
    ((std::vector<CHILD_STATE>*)lParam)->push_back(CHILD_STATE{GetDlgCtrlID(child), IsWindowEnabled(child) != 0});
    return TRUE;
}

std::vector<CHILD_STATE> Children(HWND window)
{
    std::vector<CHILD_STATE> all;
    EnumChildWindows(window, CollectChild, (LPARAM)&all);
    return all;
}

TEST_F(MainWindow, RunDisablesAllButTheRunControlsAndAQueuedStopEndsIt)
{
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    SetWindowTextA(Item(IDC_TC_START), "01:00:00:00");
    SetWindowTextA(Item(IDC_TC_END), std::string(100, '9').c_str());  // the engine keeps 63
    dlg->m_settings.outtype = 1;
    // Only these controls stay enabled during a run; -1 admits every control whose ID is -1.
    const std::set<int> runControls = {IDC_STATUS, IDC_TRANSLATE, IDC_PROGRESS, IDC_PROGRESSTEXT, -1};
    int stopAnswer = -1;
    // Runs inside the engine call, between the click on Translate and its return.
    gFake.during = [&] {
        for (const CHILD_STATE& c : Children(dlg->m_hWnd))
            EXPECT_EQ(c.enabled, runControls.count(c.id) == 1) << "control " << c.id;
        EXPECT_EQ(Text(IDC_TRANSLATE), "Stop");
        EXPECT_TRUE(IsWindowVisible(Item(IDC_PROGRESS)));
        EXPECT_TRUE(IsWindowVisible(Item(IDC_PROGRESSTEXT)));
        // Closing is refused while the run lasts.
        SendMessage(dlg->m_hWnd, WM_CLOSE, 0, 0);
        SendMessage(dlg->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(dlg->IsWindow());

        GUIProgressMax(10);
        EXPECT_EQ(GUIProgressUpdate(1, "first"), 1);
        // Posted rather than sent, so the click waits in the queue until the next update pumps it.
        // That update must then answer stop (0).
        PostMessage(Item(IDC_TRANSLATE), BM_CLICK, 0, 0);  // waiting when the next update pumps
        stopAnswer = GUIProgressUpdate(2, "second");
        // The stop is reported through eprintf, and that produces the error box and log line
        // checked after the run.
        if (!stopAnswer)
            eprintf("Aborted by user\n");
        EXPECT_EQ(GUIProgressUpdate(3, "third"), 0);  // every later update says stop too
        return -1;
    };
    Click(IDC_TRANSLATE);
    EXPECT_EQ(gFake.calls, 1);
    EXPECT_EQ(stopAnswer, 0);
    EXPECT_EQ(gFake.flags.convert, 1);
    EXPECT_EQ(gFake.flags.listing, 0);
    EXPECT_STREQ(gFake.flags.startTimecode, "01:00:00:00");
    // The end field held 100 nines; the engine is given the first 63.
    EXPECT_EQ(std::string(gFake.flags.endTimecode), std::string(63, '9'));
    EXPECT_EQ(gFake.flags.settings.outtype, 1);

    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].caption, "Error");
    EXPECT_EQ(answers.seen[0].text, "Aborted by user\n");
    EXPECT_NE(Log().find("Aborted by user\r\n"), std::string::npos) << Log();

    // Idle again.
    for (const CHILD_STATE& c : Children(dlg->m_hWnd))
        EXPECT_TRUE(c.enabled) << "control " << c.id;
    EXPECT_EQ(Text(IDC_TRANSLATE), "Translate");
    EXPECT_FALSE(IsWindowVisible(Item(IDC_PROGRESS)));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_PROGRESSTEXT)));
    EXPECT_FALSE(dlg->m_converting);
    // The close box works again.
    SendMessage(dlg->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(QuitCode(), "1");
}

TEST_F(MainWindow, ProgressBarAndText)
{
    Open();
    std::vector<int> positions;
    std::vector<std::string> texts;
    // Records the bar position and the progress text after each step.
    auto seen = [&] {
        positions.push_back((int)SendMessage(Item(IDC_PROGRESS), PBM_GETPOS, 0, 0));
        texts.push_back(Text(IDC_PROGRESSTEXT));
    };
    gFake.during = [&] {
        seen();
        GUIProgressUpdate(7, "no maximum yet");  // the bar stays, the text changes
        seen();
        GUIProgressMax(200);
        GUIProgressUpdate(50, "quarter %d", 25);
        seen();
        GUIProgressUpdate(500, "beyond");
        seen();
        GUIProgressUpdate(0, "start");
        seen();
        GUIProgressMax(0);
        GUIProgressUpdate(100, "no maximum again");
        seen();
        return 0;
    };
    Click(IDC_TRANSLATE);
    // Without a maximum the bar stays at 0. With 200 as maximum, 50 shows as 25 (50 * 100 / 200)
    // and 500 stops at 100. Setting the maximum to 0 sends the bar back to 0.
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 25, 100, 0, 0}));
    EXPECT_EQ(texts, (std::vector<std::string>{"", "no maximum yet", "quarter 25", "beyond", "start", "no maximum again"}));
}

TEST_F(MainWindow, QuitDuringARunEndsTheProgramAfterIt)
{
    Open();
    UI_TRACE_CAPTURE trace;
    // A quit posted during the run is taken by each update's pump and put back, so the run goes on
    // and the window survives. The trace shows the loop exiting twice, and code 7 is still queued
    // after the run.
    gFake.during = [&] {
        PostQuitMessage(7);
        EXPECT_EQ(GUIProgressUpdate(1, "one"), 1);
        EXPECT_EQ(GUIProgressUpdate(2, "two"), 1);  // taken and put back again
        return 0;
    };
    Click(IDC_TRANSLATE);
    EXPECT_TRUE(dlg->IsWindow());
    EXPECT_EQ(QuitCode(), "7");
    int exits = 0;
    for (const std::string& line : trace.lines)
        exits += line == "CMessageLoop::Run - exiting\n";
    EXPECT_EQ(exits, 2);
}

TEST_F(MainWindow, EscapeAndEnterInTheRunAreKeptFromTheWindow)
{
    Open();
    gFake.during = [&] {
        // Esc on a button reaches the dialog's Cancel through the pump, and is ignored.
        PostMessage(Item(IDC_TRANSLATE), WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_EQ(GUIProgressUpdate(1, "one"), 1);
        EXPECT_TRUE(dlg->IsWindow());
        return 0;
    };
    Click(IDC_TRANSLATE);
    EXPECT_TRUE(dlg->IsWindow());
    // The Esc during the run posted no quit message.
    EXPECT_EQ(QuitCode(), "none");
    // Idle, Esc closes with 2.
    SetFocus(Item(IDC_ADDSOURCE));
    // Once idle, Esc on a button closes the window and posts code 2.
    UiKey(Item(IDC_ADDSOURCE), VK_ESCAPE, dlg);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(QuitCode(), "2");
}

// ---- Sources, selection and settings files (pickers answered by the test) ----

TEST_F(MainWindow, AddSourceRunsTheListingAndCancelDoesNothing)
{
    Open();
    // No answer is set, so the picker cancels and nothing runs.
    Click(IDC_ADDSOURCE);
    EXPECT_EQ(gFolderPicks, 1);
    EXPECT_EQ(gFake.calls, 0);
    // The folder picker is asked for file system folders only.
    EXPECT_EQ(gFolderFlags & BIF_RETURNONLYFSDIRS, (UINT)BIF_RETURNONLYFSDIRS);

    gFolderAnswer = JoinPath(dir, "somewhere");
    // Set just before the click, to show that the run's flags carry the window's current settings.
    dlg->m_settings.bitdepth = 1;
    Click(IDC_ADDSOURCE);
    EXPECT_EQ(gFake.calls, 1);
    EXPECT_EQ(gFake.flags.listing, 1);
    EXPECT_EQ(gFake.flags.convert, 0);
    // A listing run, not a conversion, on the chosen folder.
    EXPECT_EQ(gFake.flags.inputPath, gFolderAnswer);
    EXPECT_EQ(gFake.flags.settings.bitdepth, 1);
}

TEST_F(MainWindow, OutputFolderSetsTheLabelAndTheSettings)
{
    Open();
    // Choosing the output folder only updates the label and the settings; it starts no run.
    gFolderAnswer = JoinPath(dir, "output");
    Click(IDC_OUTPUTFOLDER);
    EXPECT_EQ(Text(IDC_OUTPUTLABEL), gFolderAnswer);
    EXPECT_EQ(std::string(dlg->m_settings.outpath), gFolderAnswer);
    EXPECT_EQ(gFake.calls, 0);
}

TEST_F(MainWindow, LoadAndSaveSettingsFiles)
{
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    const std::string other = JoinPath(dir, "other.ini");
    // A settings file with only an output type and path. Its values replace the window's, and the
    // file becomes the window's settings file.
    ASSERT_TRUE(WriteTextFile(other, "OutputType=1\nOutputPath=D:\\takes\n"));
    gFileAnswer = other;
    Click(IDC_LOADSETTINGS);
    // The filter's first text is the description. The second starts at offset 22, after "Settings
    // File (*.ini)" (21 characters) and its terminator.
    EXPECT_EQ(std::string(gLastFilter.c_str()), "Settings File (*.ini)");
    EXPECT_EQ(std::string(gLastFilter.c_str() + 22), "*.ini");
    EXPECT_STREQ(gLastOfn.lpstrDefExt, "ini");
    // Loading does not ask about overwriting; saving does, as checked below.
    EXPECT_EQ(gLastOfn.Flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(gLastOfn.hwndOwner, dlg->m_hWnd);  // owned by the active window
    EXPECT_EQ(Text(IDC_OUTPUTLABEL), "D:\\takes");
    EXPECT_EQ(dlg->m_settings.outtype, 1);
    EXPECT_EQ(Captions(), Captions(dlg->m_settings));
    EXPECT_EQ(std::string(dlg->m_settingsFile), other);

    const std::string saved = JoinPath(dir, "saved.ini");
    gFileAnswer = saved;
    dlg->m_settings.outtype = 3;  // not shown until something refreshes
    const std::vector<std::string> before = Captions();
    Click(IDC_SAVESETTINGS);
    EXPECT_NE(gLastOfn.Flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_STREQ(gLastOfn.lpstrDefExt, "ini");
    // Saving does not refresh the captions, so they still show the loaded settings.
    EXPECT_EQ(Captions(), before);
    SETTINGS back;
    SettingsInit(&back);
    ASSERT_EQ(SettingsLoad(&back, saved.c_str()), 0);
    EXPECT_EQ(back.outtype, 3);
    // The saved file keeps the output path from the loaded file alongside outtype 3.
    EXPECT_STREQ(back.outpath, "D:\\takes");
    // Neither loading nor saving showed an error box.
    EXPECT_TRUE(answers.seen.empty());
}

TEST_F(MainWindow, SettingsFilesThatCannotBeUsedAreReported)
{
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    const std::vector<std::string> before = Captions();
    // Loading a missing file leaves the captions as they were, and saving into a folder that does
    // not exist fails. Each gives an Error box naming the file and a log line.
    gFileAnswer = JoinPath(dir, "missing.ini");
    Click(IDC_LOADSETTINGS);
    EXPECT_EQ(Captions(), before);
    gFileAnswer = JoinPath(JoinPath(dir, "no such folder"), "x.ini");
    Click(IDC_SAVESETTINGS);
    ASSERT_EQ(answers.seen.size(), 2u);
    EXPECT_EQ(answers.seen[0].caption, "Error");
    EXPECT_EQ(answers.seen[0].text, "Unable to read settings file <" + JoinPath(dir, "missing.ini") + ">\n");
    EXPECT_EQ(answers.seen[1].text, "Unable to write settings file <" + gFileAnswer + ">\n");
    EXPECT_NE(Log().find("Unable to read settings file"), std::string::npos);
    EXPECT_NE(Log().find("Unable to write settings file"), std::string::npos);
}

// ---- The option dialogs ----

struct OPTION_CASE {
    const char* name;
    int button;
    // Applied to the window's settings before the dialog opens. out is applied to a copy of the
    // same settings to give the expected result.
    std::function<void(SETTINGS&)> in;
    std::vector<int> checkedAtOpen;       // buttons checked when the dialog opens (among 1022..1057)
    std::string offsetAtOpen;             // the timecode offset field, when the dialog has one
    std::function<void(HWND)> user;       // what the user does before OK or Cancel
    int close;                            // IDOK or IDCANCEL
    std::function<void(SETTINGS&)> out;   // the settings expected afterwards (from those in)
};

// CheckRadioButton checks id and clears every other button from first to last, as a click in the
// group would leave them.
void Radio(HWND dlgWindow, int first, int last, int id)
{
    CheckRadioButton(dlgWindow, first, last, id);
}

void Box(HWND dlgWindow, int id, bool on)
{
    CheckDlgButton(dlgWindow, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Cancel must leave the settings as they were. A value with no button, such as outname 3 or src 9,
// checks nothing and becomes 0 on OK. Track bits above the 24th are dropped, so 0xFF800000 opens
// with only track 24 checked. An offset of 900 comes back as 500 and the text abc as 0, and
// polylimit returns as 0 after an output type OK.
const OPTION_CASE kOptionCases[] = {
    {"OutTypeMp3Force48k", IDC_OUTTYPE,
     [](SETTINGS& s) { s.outtype = 1; s.bitdepth = 1; s.force48k = 0; s.polylimit = 2; },
     {IDC_RADIO2, IDC_BITS24}, "",
     [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO4, IDC_RADIO3); Box(d, IDC_FORCE48K, true); }, IDOK,
     [](SETTINGS& s) { s.outtype = 2; s.force48k = 1; s.polylimit = 0; }},
    {"OutTypeCancel", IDC_OUTTYPE,
     [](SETTINGS& s) { s.outtype = 1; s.bitdepth = 0; s.polylimit = 2; s.force48k = 1; },
     {IDC_RADIO2, IDC_BITS16, IDC_FORCE48K}, "",
     [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO4, IDC_RADIO4); Box(d, IDC_FORCE48K, false); }, IDCANCEL,
     [](SETTINGS&) {}},
    {"TimecodeOffsetClamped", IDC_TIMECODE,
     [](SETTINGS& s) { s.timecode = 2; s.tcoffset = -120; },
     {IDC_RADIO3}, "-120",
     [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO3, IDC_RADIO1); SetDlgItemTextA(d, IDC_TCOFFSET, "900"); }, IDOK,
     [](SETTINGS& s) { s.timecode = 0; s.tcoffset = 500; }},
    {"TimecodeOffsetText", IDC_TIMECODE,
     [](SETTINGS& s) { s.timecode = 1; s.tcoffset = 30; },
     {IDC_RADIO2}, "30",
     [](HWND d) { SetDlgItemTextA(d, IDC_TCOFFSET, "abc"); }, IDOK,
     [](SETTINGS& s) { s.tcoffset = 0; }},
    {"OutNameNotOfferedBecomesZero", IDC_OUTNAME,
     [](SETTINGS& s) { s.outname = 3; },
     {}, "", [](HWND) {}, IDOK,
     [](SETTINGS& s) { s.outname = 0; }},
    {"OutNameNotOfferedKeptOnCancel", IDC_OUTNAME,
     [](SETTINGS& s) { s.outname = 3; },
     {}, "", [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO2, IDC_RADIO2); }, IDCANCEL,
     [](SETTINGS&) {}},
    {"OutNamePrefix", IDC_OUTNAME,
     [](SETTINGS& s) { s.outname = 0; },
     {IDC_RADIO1}, "", [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO2, IDC_RADIO2); }, IDOK,
     [](SETTINGS& s) { s.outname = 1; }},
    {"TracksFirstAndLast", IDC_TRACKENABLE,
     [](SETTINGS& s) { s.tracks = 0x5; },
     {IDC_TRACK1, IDC_TRACK1 + 2}, "",
     [](HWND d) {
         // Posted, so deselect-all and both check changes reach the dialog in order, before the
         // closing command posted after user returns. Tracks 1 and 24 give 0x800001.
         PostCommand(d, IDC_DESELECTALL);
         PostMessage(GetDlgItem(d, IDC_TRACK1), BM_SETCHECK, BST_CHECKED, 0);
         PostMessage(GetDlgItem(d, IDC_TRACK1 + 23), BM_SETCHECK, BST_CHECKED, 0);
     },
     IDOK, [](SETTINGS& s) { s.tracks = 0x800001; }},
    {"TracksSelectAll", IDC_TRACKENABLE,
     [](SETTINGS& s) { s.tracks = 0; },
     {}, "", [](HWND d) { PostCommand(d, IDC_SELECTALLTRACKS); }, IDOK,
     [](SETTINGS& s) { s.tracks = 0xFFFFFF; }},
    {"TracksHighBitsDropped", IDC_TRACKENABLE,
     [](SETTINGS& s) { s.tracks = (int32_t)0xFF800000; },
     {IDC_TRACK1 + 23}, "", [](HWND) {}, IDOK,
     [](SETTINGS& s) { s.tracks = 0x800000; }},
    {"Src", IDC_SRC,
     [](SETTINGS& s) { s.src = 3; },
     {IDC_RADIO4}, "", [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO4, IDC_RADIO2); }, IDOK,
     [](SETTINGS& s) { s.src = 1; }},
    {"SrcOutOfRange", IDC_SRC,
     [](SETTINGS& s) { s.src = 9; },
     {}, "", [](HWND) {}, IDOK,
     [](SETTINGS& s) { s.src = 0; }},
    {"FileSize", IDC_FILESIZE,
     [](SETTINGS& s) { s.filesize = 0; },
     {IDC_RADIO1}, "", [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO4, IDC_RADIO4); }, IDOK,
     [](SETTINGS& s) { s.filesize = 3; }},
    {"FileSizeCancel", IDC_FILESIZE,
     [](SETTINGS& s) { s.filesize = 2; },
     {IDC_RADIO3}, "", [](HWND d) { Radio(d, IDC_RADIO1, IDC_RADIO4, IDC_RADIO4); }, IDCANCEL,
     [](SETTINGS&) {}},
};

// Runs every OPTION_CASE through the same test on the main window fixture.
class OptionDialogs : public MainWindow, public ::testing::WithParamInterface<OPTION_CASE> {};

TEST_P(OptionDialogs, ValuesInAndOut)
{
    const OPTION_CASE& c = GetParam();
    Open();
    // Applied and then kept as in, so out can be applied to a copy to form the expected settings.
    c.in(dlg->m_settings);
    const SETTINGS in = dlg->m_settings;
    // Without this call the captions would still show the settings from before c.in.
    dlg->UpdateButtonTexts();
    const std::vector<std::string> captionsBefore = Captions();
    std::vector<int> checked;
    std::string offset;
    MODAL_ANSWERS answers(dlg->m_hWnd);
    // Runs inside the modal option dialog. It records which buttons from IDC_RADIO1 to
    // IDC_SELECTALLTRACKS exist and are checked, reads the timecode offset field, does the user's
    // part and posts the closing command.
    answers.Then([&](HWND d) {
        for (int id = IDC_RADIO1; id <= IDC_SELECTALLTRACKS; id++)
            if (GetDlgItem(d, id) && IsDlgButtonChecked(d, id) == BST_CHECKED)
                checked.push_back(id);
        if (c.button == IDC_TIMECODE)
            offset = UiText(GetDlgItem(d, IDC_TCOFFSET));
        c.user(d);
        PostCommand(d, c.close);
    });
    Click(c.button);
    ASSERT_EQ(answers.seen.size(), 1u);
    // For the timecode dialog only its three radio buttons count, and the offset text is compared
    // as shown at open.
    if (c.button == IDC_TIMECODE) {
        std::vector<int> radios;
        for (int id : checked)
            if (id <= IDC_RADIO3)
                radios.push_back(id);
        EXPECT_EQ(radios, c.checkedAtOpen);
        EXPECT_EQ(offset, c.offsetAtOpen);
    } else {
        EXPECT_EQ(checked, c.checkedAtOpen);
    }

    SETTINGS expected = in;
    c.out(expected);
    // The whole structure is compared, so a change to a field the case does not name also fails;
    // the message lists the fields to show which one.
    EXPECT_EQ(memcmp(&dlg->m_settings, &expected, sizeof expected), 0)
        << "outtype " << dlg->m_settings.outtype << " bitdepth " << dlg->m_settings.bitdepth << " force48k "
        << dlg->m_settings.force48k << " polylimit " << dlg->m_settings.polylimit << " timecode "
        << dlg->m_settings.timecode << " tcoffset " << dlg->m_settings.tcoffset << " outname "
        << dlg->m_settings.outname << " tracks " << dlg->m_settings.tracks << " src " << dlg->m_settings.src
        << " filesize " << dlg->m_settings.filesize;
    // On OK the captions follow the new settings; on Cancel they stay as they were.
    if (c.close == IDOK)
        EXPECT_EQ(Captions(), Captions(expected));
    else
        EXPECT_EQ(Captions(), captionsBefore);
}

// Each instance is named after its case, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Each, OptionDialogs, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OPTION_CASE>& info) { return std::string(info.param.name); });


// ---- With the real engine ----

// The Broadcast Wave files of an output sub-folder, sorted.
std::vector<std::string> WavFiles(const std::string& folder)
{
    // The error_code form gives an empty list for a missing folder instead of throwing. Both
    // upper- and lower-case extensions are taken.
    std::vector<std::string> wavs;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".WAV" || e.path().extension() == ".wav")
            wavs.push_back(e.path().string());
    std::sort(wavs.begin(), wavs.end());
    return wavs;
}

// Each run of the program lists its own files for the native tools.
struct TOOL_LIST_RESET : ::testing::Environment {
    // Deletes the list once before any test, so only this run's files are listed; ListForTheTools
    // only appends.
    void SetUp() override { std::remove("kivconvert_wav_check.txt"); }
};
::testing::Environment* const kToolListReset = ::testing::AddGlobalTestEnvironment(new TOOL_LIST_RESET);

// Lists a file for the native tools (wav_check.sh): its path from the working folder, the
// frames and the sample rate libsndfile must read ("-": any).
void ListForTheTools(const std::string& path, const std::string& frames, const std::string& rate)
{
    // Opens for appending, creating the file if needed. The path is written relative to the
    // working folder, with forward slashes.
    std::ofstream list("kivconvert_wav_check.txt", std::ios::app);
    list << std::filesystem::relative(path).generic_string() << " " << frames << " " << rate << "\n";
}

class RealEngine : public MainWindow {
protected:
    void SetUp() override
    {
        MainWindow::SetUp();
        // Set after the base SetUp has installed the fake, so the real engine runs.
        gEngineRun = KIVmain;
    }
};

TEST_F(RealEngine, AddSelectTranslate)
{
    const std::string card = JoinPath(dir, "card"), out = JoinPath(dir, "out");
    std::filesystem::create_directories(card);
    std::filesystem::create_directories(out);
    ASSERT_TRUE(CardWrite(card, MirrorCard()));
    // Output type 0, bit depth 1 and the output path, read by the window at Open.
    ASSERT_TRUE(WriteTextFile(SettingsPath(), "OutputType=0\nBitDepth=1\nOutputPath=" + out + "\n"));
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);

    gFolderAnswer = card;
    Click(IDC_ADDSOURCE);
    HWND list = Item(IDC_SEGMENTS);
    EXPECT_EQ(DiskSegmentCount(), 2);
    // While a recorder card is loaded, the sample rate conversion button is disabled.
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_SRC)));  // a recorder card is loaded

    // One row, the folder, with its segments not shown.
    ASSERT_EQ(ListView_GetItemCount(list), 1);  // the folder row, closed
    EXPECT_EQ(RowText(list, 0), "DAY1");

    // Space on the folder row checks or clears both segments through the window's callback.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(list);
    const std::string before = DiskSegmentProperty(0, "Selected");
    UiKey(list, VK_SPACE, dlg);
    // Space inverts the folder's selection, whatever it was, and both segments follow. The row
    // image shows 1 when they are selected.
    const std::string after = before == "1" ? "0" : "1";
    EXPECT_EQ(DiskSegmentProperty(0, "Selected"), after);
    EXPECT_EQ(DiskSegmentProperty(1, "Selected"), after);
    EXPECT_EQ(RowImage(list, 0), after == "1" ? 1 : 0);

    Click(IDC_CLEARALL);
    EXPECT_STREQ(DiskSegmentProperty(0, "Selected"), "0");
    EXPECT_EQ(RowImage(list, 0), 0);
    Click(IDC_SELECTALL);
    EXPECT_STREQ(DiskSegmentProperty(0, "Selected"), "1");
    EXPECT_STREQ(DiskSegmentProperty(1, "Selected"), "1");
    // Select all rebuilds the list, which shows the folder closed again.
    ASSERT_EQ(ListView_GetItemCount(list), 1);  // rebuilt, closed again
    EXPECT_EQ(RowImage(list, 0), 1);
    Click(IDC_TRANSLATE);
    // The failure message reads answers.seen[0] only when the expectation fails, that is, when a
    // box was seen.
    EXPECT_TRUE(answers.seen.empty()) << answers.seen[0].text;
    EXPECT_NE(Log().find("2 segments"), std::string::npos) << Log();
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_SRC)));  // every control is enabled after a run

    // Remove all empties the segments and the list, and sample rate conversion is offered again.
    Click(IDC_REMOVEALL);
    EXPECT_EQ(DiskSegmentCount(), 0);
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_SRC)));

    const std::string folder = JoinPath(out, MIRROR_CARD_FOLDER);
    const std::vector<std::string> wavs = WavFiles(folder);
    ASSERT_EQ(wavs.size(), 2u);
    const std::vector<uint8_t> pcm = CardExpectedPcm(0xF, MIRROR_CARD_SAMPLES, 3);
    for (const std::string& w : wavs) {
        ExpectMirrorWav(w, 4, 24, pcm);
        ListForTheTools(w, std::to_string(MIRROR_CARD_SAMPLES), "48000");
    }
    // Next to the WAV files, the engine writes a SoundReport_ CSV named after the folder.
    EXPECT_TRUE(FileExists(JoinPath(folder, std::string("SoundReport_") + MIRROR_CARD_FOLDER + ".csv")));
}

// A transmitter card: Sample Rate Conversion stays offered, and its segment is converted to
// the chosen rate.
TEST_F(RealEngine, TransmitterCardAtTheChosenRate)
{
    const std::string card = JoinPath(dir, "tx"), out = JoinPath(dir, "out");
    std::filesystem::create_directories(card);
    std::filesystem::create_directories(out);
    ULK_CARD_SPEC spec;
    ULK_CARD_RECORDING r;
    r.audioSectors = 300;
    // Nine hours at 32000 samples a second, 1,036,800,000, which still fits in 32 bits.
    r.timeCode = 32000u * 3600u * 9u;
    r.scene = "TX";
    spec.recordings.push_back(r);
    ASSERT_TRUE(UlkCardWrite(card, spec));
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    SettingsSetOutPath(&dlg->m_settings, out.c_str());
    dlg->m_settings.src = 1;  // 48000
    gFolderAnswer = card;
    Click(IDC_ADDSOURCE);
    ASSERT_EQ(DiskSegmentCount(), 1);
    // Unlike a recorder card, this card leaves the sample rate conversion button enabled.
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_SRC)));
    // The folder row's text is the segment's Folder property, which also names the output
    // sub-folder.
    EXPECT_EQ(RowText(Item(IDC_SEGMENTS), 0), DiskSegmentProperty(0, "Folder"));
    Click(IDC_SELECTALL);
    Click(IDC_TRANSLATE);
    EXPECT_TRUE(answers.seen.empty()) << answers.seen[0].text;
    const std::vector<std::string> wavs = WavFiles(JoinPath(out, DiskSegmentProperty(0, "Folder")));
    ASSERT_EQ(wavs.size(), 1u) << Log();
    const std::vector<uint8_t> f = ReadBinaryFile(wavs[0]);
    // Only a size above 4096 bytes and the RIFF tag are checked here; the frame count is left to
    // the tools ("-").
    ASSERT_GT(f.size(), 4096u);
    EXPECT_EQ(memcmp(f.data(), "RIFF", 4), 0);
    ListForTheTools(wavs[0], "-", "48000");  // resampled from 32000
}

TEST_F(RealEngine, FoldersThatDoNotLoadAreReported)
{
    const std::string empty = JoinPath(dir, "empty"), shortCard = JoinPath(dir, "short");
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(shortCard);
    CARD_SPEC card = MirrorCard();
    // Neither the empty folder nor the card with a short KDIR.KKK loads. Each gives one Error box
    // whose first line is also in the log, and nothing is added.
    card.kdirBytes = 100;  // less than one sector
    ASSERT_TRUE(CardWrite(shortCard, card));
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    for (const std::string& folder : {empty, shortCard}) {
        SCOPED_TRACE(folder);
        answers.seen.clear();
        gFolderAnswer = folder;
        Click(IDC_ADDSOURCE);
        ASSERT_EQ(answers.seen.size(), 1u);
        EXPECT_EQ(answers.seen[0].caption, "Error");
        EXPECT_FALSE(answers.seen[0].text.empty());
        // The box's text is in the log too.
        std::string logged = answers.seen[0].text;
        // Only the first line is searched for, because the log turns each \n into \r\n.
        EXPECT_NE(Log().find(logged.substr(0, logged.find('\n'))), std::string::npos) << Log();
    }
    EXPECT_EQ(DiskSegmentCount(), 0);
    EXPECT_EQ(ListView_GetItemCount(Item(IDC_SEGMENTS)), 0);
}

// The system's own pickers, answered through the hook: the folder browser cancelled, the
// save dialog given a name without extension.
TEST_F(MainWindow, SystemPickers)
{
    // The real system pickers are used, with MODAL_ANSWERS handling them as they open. The folder
    // browser is seen once and ends without a run.
    AtlSetPickers(nullptr, nullptr);
    CWD_GUARD cwd(".");  // the system's file dialogs move the working folder to the chosen one
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    Click(IDC_ADDSOURCE);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(gFake.calls, 0);

    const std::string base = JoinPath(dir, "picked");
    // Both the file name edit and its combo box are filled, so whichever one the save dialog shows
    // carries the name; IDOK then accepts it.
    answers.Then([&](HWND d) {
        SetDlgItemTextA(d, edt1, base.c_str());
        SetDlgItemTextA(d, cmb13, base.c_str());
        PostCommand(d, IDOK);
    });
    Click(IDC_SAVESETTINGS);
    ASSERT_EQ(answers.seen.size(), 2u);
    // The dialog added the default extension ini to a name given without one.
    EXPECT_TRUE(FileExists(base + ".ini")) << std::string(dlg->m_settingsFile);
}


// Not a test: the state of the window that scripts/screenshot photographs (a sample card
// loaded, converted once, its folder open). Runs only when the script asks for it, on a
// display, and holds the window until the script has taken its picture.
TEST_F(RealEngine, ScreenshotWindow)
{
    const char* card = getenv("KIV_SHOT_CARD");
    const char* out = getenv("KIV_SHOT_OUT");
    const char* ready = getenv("KIV_SHOT_READY");
    // Skipped unless all three environment variables are set.
    if (!card || !out || !ready)
        GTEST_SKIP() << "run by scripts/screenshot";
    Open();
    MODAL_ANSWERS answers(dlg->m_hWnd);
    SettingsSetOutPath(&dlg->m_settings, out);
    dlg->UpdateButtonTexts();
    gFolderAnswer = card;
    Click(IDC_ADDSOURCE);
    Click(IDC_SELECTALL);
    Click(IDC_TRANSLATE);
    HWND list = Item(IDC_SEGMENTS);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(list);
    UiKey(list, VK_RIGHT, dlg);  // open the folder
    // The ready file tells the script the window is set. The test then waits up to 600 rounds of
    // 100 ms, a minute, for ready.done, pumping so the window keeps painting.
    ASSERT_TRUE(WriteTextFile(ready, "ready\n"));
    const std::string done = std::string(ready) + ".done";
    for (int i = 0; i < 600 && !FileExists(done); i++) {
        UiPump(dlg);
        Sleep(100);
    }
}

}  // namespace
