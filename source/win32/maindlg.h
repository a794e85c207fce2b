// The main window of kivconvert: a modeless dialog (resource 129) with the option buttons,
// the segment list, the timecode range, the status box and the progress display. Its
// command handlers call the engine directly on the window thread; the engine answers
// through the six callbacks, which reach the window through g_pMainDlg.
#ifndef KIV_MAINDLG_H
#define KIV_MAINDLG_H

#include <cstdint>

#include "atl_standin.h"
#include "resource.h"
#include "settings.h"
#include "tcedit.h"
#include "treelist.h"

class CMainDlg : public CDialogImpl<CMainDlg>,
                 public CUpdateUI<CMainDlg>,
                 public CMessageFilter,
                 public CIdleHandler {
public:
    enum { IDD = IDD_MAINDLG };

    CButton m_optionButtons[6];  // 1000 to 1005
    CButton m_translate;
    CEdit m_status;
    CProgressBarCtrl m_progress;
    CStatic m_progressText;
    CStatic m_outputLabel;
    CTimecodeEdit m_startTimecode;
    CTimecodeEdit m_endTimecode;
    SETTINGS m_settings;
    CString m_settingsFile;
    CTreeList m_segments;
    bool m_converting;
    bool m_aborting;
    uint32_t m_progressMax;

    CMainDlg();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle() override;

    BEGIN_UPDATE_UI_MAP(CMainDlg)
    END_UPDATE_UI_MAP()

    BEGIN_MSG_MAP(CMainDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(ID_APP_ABOUT, OnAppAbout)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        COMMAND_ID_HANDLER(IDC_OUTTYPE, OnOutType)
        COMMAND_ID_HANDLER(IDC_TIMECODE, OnTimecode)
        COMMAND_ID_HANDLER(IDC_OUTNAME, OnOutName)
        COMMAND_ID_HANDLER(IDC_TRACKENABLE, OnTrackEnable)
        COMMAND_ID_HANDLER(IDC_SRC, OnSrc)
        COMMAND_ID_HANDLER(IDC_FILESIZE, OnFileSize)
        COMMAND_ID_HANDLER(IDC_ADDSOURCE, OnAddSource)
        COMMAND_ID_HANDLER(IDC_OUTPUTFOLDER, OnOutputFolder)
        COMMAND_ID_HANDLER(IDC_LOADSETTINGS, OnLoadSettings)
        COMMAND_ID_HANDLER(IDC_SAVESETTINGS, OnSaveSettings)
        COMMAND_ID_HANDLER(IDC_TRANSLATE, OnTranslate)
        COMMAND_ID_HANDLER(IDC_CLEARALL, OnClearAll)
        COMMAND_ID_HANDLER(IDC_REMOVEALL, OnRemoveAll)
        COMMAND_ID_HANDLER(IDC_SELECTALL, OnSelectAll)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnOK(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnCancel(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);

    // Option dialogs (optiondlg.cpp).
    LRESULT OnAppAbout(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnOutType(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnTimecode(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnOutName(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnTrackEnable(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnSrc(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnFileSize(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);

    // Sources, selection, settings files and the run.
    LRESULT OnAddSource(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnOutputFolder(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnLoadSettings(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnSaveSettings(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnTranslate(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnClearAll(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnRemoveAll(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnSelectAll(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);

    void CloseDialog(int nVal);
    void UpdateButtonTexts();
    void UpdateSegmentList();
    void UpdateAll();

    // What the engine's callbacks do to the window.
    void LogClear();
    void LogAppend(const char* text);
    int ShowMessageBox(const char* text);
    void ShowErrorBox(const char* text);
    void SetProgressMax(uint32_t maximum);
    int ProgressUpdate(uint32_t position, const char* text);

private:
    int m_errorBoxes;  // error boxes shown, to tell whether a failed load was reported

    void EnableChildren(BOOL enable);
    // A settings file that could not be read or written: said in the log and a box.
    void ReportSettingsFile(const char* what, const char* path);
};

// The one main window, while it exists; null before its initialisation and after it is
// destroyed (the callbacks then write to standard error).
extern CMainDlg* g_pMainDlg;

// The list's check callback: a segment row's check is the segment's "Selected" property.
int32_t SegmentCheckCallback(TreeItem& tli, int32_t state);

// Enables or disables one child of the main window during a run; the status box, the
// Translate/Stop button, the progress display and the unnamed statics are left alone.
BOOL CALLBACK EnableChildProc(HWND hwnd, LPARAM lParam);

// The engine run behind Add Source and Translate: KIVmain, unless a test puts a recording
// stand-in here.
extern int (*gEngineRun)();

#endif
