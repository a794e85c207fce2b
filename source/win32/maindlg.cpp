/*
 * Runs the main window. OnInitDialog binds the controls and sets g_pMainDlg. The command handlers
 * change m_settings or the engine's disk table, then rebuild the segment list from that table. Add
 * Source and Translate fill the flags from CommandFlagsReset and call gEngineRun synchronously on
 * the window thread. The engine answers through the GUI callbacks at the end, which go to the
 * window while g_pMainDlg is set and to standard error otherwise. During a run ProgressUpdate
 * pumps waiting messages, so a second Translate click re-enters OnTranslate and sets m_aborting.
 */
#include "maindlg.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "diag.h"
#include "disk.h"
#include "frontend.h"
#include "guicallbacks.h"
#include "kivconvert.h"
#include "kivmain.h"

CMainDlg* g_pMainDlg = NULL;
int (*gEngineRun)() = KIVmain;

CMainDlg::CMainDlg() : m_converting(false), m_aborting(false), m_progressMax(0), m_errorBoxes(0)
{
    // Settings start from the stored default, and CloseDialog writes them back.
    SettingsLoadDefault(&m_settings);
}

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg)
{
    // Gives the modeless dialog keyboard navigation. A TRUE result tells the loop the message is
    // handled, so it is not translated or dispatched again.
    return CWindow::IsDialogMessage(pMsg);
}

BOOL CMainDlg::OnIdle()
{
    return FALSE;
}

static HICON LoadProgramIcon(int cxMetric, int cyMetric)
{
    return (HICON)::LoadImage(AtlResourceInstance(), MAKEINTRESOURCE(IDR_MAINFRAME), IMAGE_ICON,
                              ::GetSystemMetrics(cxMetric), ::GetSystemMetrics(cyMetric), LR_DEFAULTCOLOR);
}

LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // From here on the callbacks reach this window instead of standard error.
    g_pMainDlg = this;
    CenterWindow();
    SetIcon(LoadProgramIcon(SM_CXICON, SM_CYICON), TRUE);
    SetIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON), FALSE);

    CMessageLoop* pLoop = _Module.GetMessageLoop();
    ATLASSERT(pLoop != 0);
    if (pLoop) {
        // Registering routes each message of the program's loop through PreTranslateMessage.
        // OnDestroy undoes both registrations.
        pLoop->AddMessageFilter(this);
        pLoop->AddIdleHandler(this);
    }
    UIAddChildWindowContainer(m_hWnd);

    for (int i = 0; i < 6; i++)
        m_optionButtons[i] = GetDlgItem(IDC_OUTTYPE + i);
    m_translate = GetDlgItem(IDC_TRANSLATE);
    m_status = GetDlgItem(IDC_STATUS);
    m_progress = GetDlgItem(IDC_PROGRESS);
    m_progressText = GetDlgItem(IDC_PROGRESSTEXT);
    m_outputLabel = GetDlgItem(IDC_OUTPUTLABEL);

    m_startTimecode.Init(m_hWnd, IDC_TC_START);
    m_endTimecode.Init(m_hWnd, IDC_TC_END);
    m_segments.Init(m_hWnd, IDC_SEGMENTS);
    m_segments.SetCheckCallback(SegmentCheckCallback);

    // Columns go on the list control behind the tree list, in the same order as
    // gSegmentColumnProperties, so each row text lands under its title.
    CListViewCtrl list = GetDlgItem(IDC_SEGMENTS);
    for (int c = 0; c < SEGMENT_COLUMNS; c++)
        list.InsertColumn(c, gSegmentColumnTitles[c], LVCFMT_LEFT);
    for (int c = 0; c < SEGMENT_COLUMNS; c++)
        list.SetColumnWidth(c, gSegmentColumnWidths[c]);

    UpdateButtonTexts();
    // Zero lifts the edit's default text limit, so a long log keeps growing.
    m_status.SetLimitText(0);
    m_progress.ShowWindow(SW_HIDE);
    m_progressText.ShowWindow(SW_HIDE);
    return TRUE;
}

LRESULT CMainDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // During a run the progress pump still dispatches a close request. The window must not be
    // destroyed while the engine runs beneath OnTranslate, so the request is dropped.
    if (!m_converting)
        CloseDialog(1);
    return 0;
}

LRESULT CMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The engine may still print after the window is gone (a run is never cut short by
    // it, but the process's last messages are): the callbacks must not reach a dead window.
    if (g_pMainDlg == this)
        g_pMainDlg = NULL;
    CMessageLoop* pLoop = _Module.GetMessageLoop();
    if (pLoop) {
        pLoop->RemoveMessageFilter(this);
        pLoop->RemoveIdleHandler(this);
    }
    // Lets default processing of WM_DESTROY go on.
    bHandled = FALSE;
    return 0;
}

LRESULT CMainDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    if (!m_converting)
        CloseDialog(wID);
    return 0;
}

LRESULT CMainDlg::OnCancel(WORD, WORD wID, HWND, BOOL&)
{
    if (!m_converting)
        CloseDialog(wID);
    return 0;
}

void CMainDlg::CloseDialog(int nVal)
{
    // Saved before DestroyWindow, since destroying clears g_pMainDlg. The quit code becomes Run's
    // return value.
    SettingsSaveDefault(&m_settings);
    DestroyWindow();
    ::PostQuitMessage(nVal);
}

void CMainDlg::UpdateButtonTexts()
{
    char text[512];
    for (int i = 0; i < 6; i++)
        m_optionButtons[i].SetWindowText(SettingsButtonText(&m_settings, i, text, sizeof text));
    m_outputLabel.SetWindowText(m_settings.outpath);
}

void CMainDlg::UpdateSegmentList()
{
    // Each new item's State is 0. A segment's check lives in its "Selected" property, which the
    // check callback reads and writes.
    m_segments.DeleteAllItems();
    std::vector<SEGMENT_ROW> rows;
    SegmentListRows(&rows);
    for (const SEGMENT_ROW& row : rows) {
        TreeItem item;
        item.Level = row.level;
        item.Leaf = row.leaf;
        item.Data = row.data;
        item.State = 0;
        item.Columns = row.columns;
        m_segments.AddItem(item);
    }
    ::EnableWindow(GetDlgItem(IDC_SRC), DiskSarnCount() == 0);
}

void CMainDlg::UpdateAll()
{
    UpdateButtonTexts();
    UpdateSegmentList();
}

int32_t SegmentCheckCallback(TreeItem& tli, int32_t state)
{
    ATLASSERT(tli.Leaf);
    ATLASSERT(state <= 2);
    // Folder rows get -1 from SegmentCheckAnswer even where the assertions are compiled out.
    return SegmentCheckAnswer(tli.Leaf, tli.Data, state);
}

// ---- Sources, selection, settings files ----

LRESULT CMainDlg::OnAddSource(WORD, WORD, HWND, BOOL&)
{
    CFolderDialog dlg(NULL, NULL, BIF_RETURNONLYFSDIRS);
    if (dlg.DoModal(::GetActiveWindow()) != IDOK)
        return 0;
    // The engine takes its request from these flags: the window's settings, listing set, and the
    // chosen folder as inputPath.
    CMD_FLAGS* flags = CommandFlagsReset();
    flags->settings = m_settings;
    flags->listing = 1;
    KivStrCopy(flags->inputPath, sizeof flags->inputPath, dlg.GetFolderPath());
    // ShowErrorBox counts every error box. An unchanged count after a negative return means no box
    // was shown.
    const int boxes = m_errorBoxes;
    // Failures are the engine's to report; one it let pass silently is reported here, so
    // that a folder that did not load never looks as if it held nothing.
    if (gEngineRun() < 0 && m_errorBoxes == boxes) {
        char text[KIV_MSG_MAX];
        snprintf(text, sizeof text, "Unable to load source folder <%s>\n", dlg.GetFolderPath());
        LogAppend(text);
        ShowErrorBox(text);
    }
    // Rebuilt whether the load succeeded or not.
    UpdateSegmentList();
    return 0;
}

LRESULT CMainDlg::OnOutputFolder(WORD, WORD, HWND, BOOL&)
{
    CFolderDialog dlg(NULL, NULL, BIF_RETURNONLYFSDIRS);
    if (dlg.DoModal(::GetActiveWindow()) != IDOK)
        return 0;
    SettingsSetOutPath(&m_settings, dlg.GetFolderPath());
    UpdateButtonTexts();
    UpdateSegmentList();
    return 0;
}

LRESULT CMainDlg::OnRemoveAll(WORD, WORD, HWND, BOOL&)
{
    // Each selection command changes the disk table and then redraws the list from it.
    DiskResetAll();
    UpdateSegmentList();
    return 0;
}

LRESULT CMainDlg::OnSelectAll(WORD, WORD, HWND, BOOL&)
{
    DiskSegmentSelectAll();
    UpdateSegmentList();
    return 0;
}

LRESULT CMainDlg::OnClearAll(WORD, WORD, HWND, BOOL&)
{
    DiskSegmentUnselectAll();
    UpdateSegmentList();
    return 0;
}

// Both settings dialogs: one filter entry; the default extension is given without a
// pattern, so that a typed name without one gets ".ini".
static const char kSettingsFilter[] = "Settings File (*.ini)\0*.ini\0";

void CMainDlg::ReportSettingsFile(const char* what, const char* path)
{
    char text[KIV_MSG_MAX];
    snprintf(text, sizeof text, "%s <%s>\n", what, path);
    LogAppend(text);
    ShowErrorBox(text);
}

LRESULT CMainDlg::OnLoadSettings(WORD, WORD, HWND, BOOL&)
{
    CFileDialog dlg(TRUE, "ini", NULL, 0, kSettingsFilter);
    if (dlg.DoModal(::GetActiveWindow()) != IDOK)
        return 0;
    // The path is kept even when reading fails. UpdateAll redraws in both cases.
    m_settingsFile = dlg.m_szFileName;
    if (SettingsLoad(&m_settings, m_settingsFile) != 0)
        ReportSettingsFile("Unable to read settings file", m_settingsFile);
    UpdateAll();
    return 0;
}

LRESULT CMainDlg::OnSaveSettings(WORD, WORD, HWND, BOOL&)
{
    // Saving leaves m_settings unchanged, so nothing is redrawn.
    CFileDialog dlg(FALSE, "ini", NULL, OFN_OVERWRITEPROMPT, kSettingsFilter);
    if (dlg.DoModal(::GetActiveWindow()) != IDOK)
        return 0;
    m_settingsFile = dlg.m_szFileName;
    if (SettingsSave(&m_settings, m_settingsFile) != 0)
        ReportSettingsFile("Unable to write settings file", m_settingsFile);
    return 0;
}

// ---- The run ----

static const int kRunControls[] = {IDC_STATUS, IDC_TRANSLATE, IDC_PROGRESS, IDC_PROGRESSTEXT, IDC_STATIC};

BOOL CALLBACK EnableChildProc(HWND hwnd, LPARAM lParam)
{
    const int id = ::GetDlgCtrlID(hwnd);
    // Every unnamed static shares IDC_STATIC, so all of them are kept. Returning TRUE continues
    // the enumeration over all descendants.
    for (int keep : kRunControls)
        if (id == keep)
            return TRUE;
    ::EnableWindow(hwnd, (BOOL)lParam);
    return TRUE;
}

void CMainDlg::EnableChildren(BOOL enable)
{
    ::EnumChildWindows(m_hWnd, EnableChildProc, (LPARAM)enable);
}

LRESULT CMainDlg::OnTranslate(WORD, WORD, HWND, BOOL&)
{
    if (m_converting) {
        // Reached from the progress pump: the engine hears it at its next update.
        m_aborting = true;
        return 0;
    }
    // m_converting is set before anything else, so a Translate click arriving through the progress
    // pump takes the stop branch above.
    m_converting = true;
    m_aborting = false;
    // Until the engine calls GUIProgressMax, the maximum stays 0, updates give -1, and the bar
    // stays at 0.
    m_progressMax = 0;
    EnableChildren(FALSE);
    // The range 0..100 matches FrontProgressPercent's result.
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    m_progress.ShowWindow(SW_SHOW);
    m_progressText.SetWindowText("");
    m_progressText.ShowWindow(SW_SHOW);
    m_translate.SetWindowText("Stop");

    CMD_FLAGS* flags = CommandFlagsReset();
    flags->settings = m_settings;
    flags->convert = 1;
    flags->listing = 0;
    char text[KIV_PATH_MAX];
    m_startTimecode.GetWindowText(text, sizeof text);
    KivStrCopy(flags->startTimecode, sizeof flags->startTimecode, text);
    m_endTimecode.GetWindowText(text, sizeof text);
    KivStrCopy(flags->endTimecode, sizeof flags->endTimecode, text);
    // Runs to completion on this thread; the engine reports its own failures through the
    // callbacks.
    gEngineRun();

    // Undoes the run's setup, clearing m_converting last so close and Translate work normally
    // again.
    m_progress.ShowWindow(SW_HIDE);
    m_progressText.ShowWindow(SW_HIDE);
    m_translate.SetWindowText("Translate");
    EnableChildren(TRUE);
    m_converting = false;
    return 0;
}

// ---- What the callbacks do to the window ----

void CMainDlg::LogClear()
{
    m_status.SetWindowText("");
}

void CMainDlg::LogAppend(const char* text)
{
    std::string converted;
    FrontLogLineEnds(text, &converted);
    // The caret moves to the end, so ReplaceSel appends rather than replacing the user's
    // selection. FALSE keeps the insertion out of the undo buffer.
    const int length = m_status.GetWindowTextLength();
    m_status.SetSel(length, length, TRUE);
    m_status.ScrollCaret();
    m_status.ReplaceSel(converted.c_str(), FALSE);
}

int CMainDlg::ShowMessageBox(const char* text)
{
    return MessageBox(text, "KivConvert", MB_OK);
}

void CMainDlg::ShowErrorBox(const char* text)
{
    // Counted before the box is shown; OnAddSource compares this count.
    m_errorBoxes++;
    MessageBox(text, "Error", MB_OK | MB_ICONSTOP);
}

void CMainDlg::SetProgressMax(uint32_t maximum)
{
    m_progressMax = maximum;
}

int CMainDlg::ProgressUpdate(uint32_t position, const char* text)
{
    const int percent = FrontProgressPercent(position, m_progressMax);
    // With no maximum the bar keeps its position, but the text is still shown.
    if (percent >= 0)
        m_progress.SetPos(percent);
    m_progressText.SetWindowText(text);
    ATLASSERT(m_converting);

    // Only what is waiting now: the run goes on at full speed between updates.
    MSG msg;
    // PM_NOREMOVE only tests the queue; GetMessage then takes the message. The loop ends when the
    // queue is empty, so it never waits.
    while (::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE)) {
        const BOOL got = ::GetMessage(&msg, NULL, 0, 0);
        if (got == -1) {
            ATLTRACE("::GetMessage returned -1 (error)\n");
            continue;
        }
        if (!got) {
            // The program's own loop must still see it once the run is over.
            ATLTRACE("CMessageLoop::Run - exiting\n");
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        // The same filtering as the program's own loop, so dialog keys behave the same during a
        // run.
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    // 0 asks the engine to stop, once a Stop click has been dispatched above.
    return m_aborting ? 0 : 1;
}

// ---- The engine's callbacks ----

// Formats a callback's text: 512 bytes, cut at 511 characters.
#define KIV_FORMAT_ARGS(text, format)                     \
    char text[KIV_MSG_MAX];                               \
    do {                                                  \
        va_list args;                                     \
        va_start(args, format);                           \
        FrontFormat(text, sizeof text, format, args);     \
        va_end(args);                                     \
    } while (0)

void GUILogClear()
{
    if (g_pMainDlg)
        g_pMainDlg->LogClear();
}

void GUILog(const char* format, ...)
{
    KIV_FORMAT_ARGS(text, format);
    // Before initialisation and after destruction, text goes to standard error.
    if (g_pMainDlg)
        g_pMainDlg->LogAppend(text);
    else
        fputs(text, stderr);
}

int GUIMessageBox(const char* format, ...)
{
    KIV_FORMAT_ARGS(text, format);
    if (g_pMainDlg)
        return g_pMainDlg->ShowMessageBox(text);
    // Without a window the engine sees OK.
    fputs(text, stderr);
    return IDOK;
}

void GUIErrorBox(const char* format, ...)
{
    KIV_FORMAT_ARGS(text, format);
    if (g_pMainDlg)
        g_pMainDlg->ShowErrorBox(text);
    else
        fputs(text, stderr);
}

void GUIProgressMax(KIV_PROGRESS_T maximum)
{
    // Without a window the maximum is dropped.
    if (g_pMainDlg)
        g_pMainDlg->SetProgressMax(maximum);
}

int GUIProgressUpdate(KIV_PROGRESS_T position, const char* format, ...)
{
    KIV_FORMAT_ARGS(text, format);
    if (!g_pMainDlg) {
        fputs(text, stderr);
        // Without a window the run always continues.
        return 1;
    }
    return g_pMainDlg->ProgressUpdate(position, text);
}
