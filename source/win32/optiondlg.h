// The six option dialogs behind the main window's option buttons. Each holds the values of
// the settings it edits; the main window fills them before the dialog opens and takes them
// back after OK. Radio values are the positions of the buttons in their group.
#ifndef KIV_OPTIONDLG_H
#define KIV_OPTIONDLG_H

#include <cstdint>

#include "atl_standin.h"
#include "numedit.h"
#include "resource.h"

// The message map every option dialog shares: init, OK and Cancel.
#define OPTION_DIALOG_MAP_ENTRIES                         \
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)          \
    COMMAND_ID_HANDLER(IDOK, OnOK)                        \
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)

// Cancel ends the dialog and changes nothing; init and OK are each dialog's own.
#define OPTION_DIALOG_HANDLERS                                                     \
    LRESULT OnInitDialog(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled); \
    LRESULT OnOK(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);        \
    LRESULT OnCancel(WORD, WORD wID, HWND, BOOL&)                                  \
    {                                                                              \
        EndDialog(wID);                                                            \
        return 0;                                                                  \
    }

class COutTypeDlg : public CDialogImpl<COutTypeDlg> {
public:
    enum { IDD = IDD_OUTTYPE };
    int32_t m_outtype = 0;
    int32_t m_bitdepth = 0;
    int32_t m_force48k = 0;
    int32_t m_polylimit = 0;

    BEGIN_MSG_MAP(COutTypeDlg)
        OPTION_DIALOG_MAP_ENTRIES
    END_MSG_MAP()
    OPTION_DIALOG_HANDLERS
};

class CTimecodeDlg : public CDialogImpl<CTimecodeDlg> {
public:
    enum { IDD = IDD_TIMECODE };
    int32_t m_timecode = 0;
    int32_t m_tcoffset = 0;
    CNumEdit m_offset;

    BEGIN_MSG_MAP(CTimecodeDlg)
        OPTION_DIALOG_MAP_ENTRIES
    END_MSG_MAP()
    OPTION_DIALOG_HANDLERS
};

class COutNameDlg : public CDialogImpl<COutNameDlg> {
public:
    enum { IDD = IDD_OUTNAME };
    int32_t m_outname = 0;

    BEGIN_MSG_MAP(COutNameDlg)
        OPTION_DIALOG_MAP_ENTRIES
    END_MSG_MAP()
    OPTION_DIALOG_HANDLERS
};

class CTrackEnableDlg : public CDialogImpl<CTrackEnableDlg> {
public:
    enum { IDD = IDD_TRACKENABLE };
    int32_t m_tracks = 0;

    BEGIN_MSG_MAP(CTrackEnableDlg)
        OPTION_DIALOG_MAP_ENTRIES
        COMMAND_ID_HANDLER(IDC_DESELECTALL, OnDeselectAll)
        COMMAND_ID_HANDLER(IDC_SELECTALLTRACKS, OnSelectAll)
    END_MSG_MAP()
    OPTION_DIALOG_HANDLERS
    LRESULT OnDeselectAll(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnSelectAll(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);

private:
    void CheckAll(UINT check);
};

class CSrcDlg : public CDialogImpl<CSrcDlg> {
public:
    enum { IDD = IDD_SRC };
    int32_t m_src = 0;

    BEGIN_MSG_MAP(CSrcDlg)
        OPTION_DIALOG_MAP_ENTRIES
    END_MSG_MAP()
    OPTION_DIALOG_HANDLERS
};

class CFileSizeDlg : public CDialogImpl<CFileSizeDlg> {
public:
    enum { IDD = IDD_FILESIZE };
    int32_t m_fileSize = 0;

    BEGIN_MSG_MAP(CFileSizeDlg)
        OPTION_DIALOG_MAP_ENTRIES
    END_MSG_MAP()
    OPTION_DIALOG_HANDLERS
};

#endif
