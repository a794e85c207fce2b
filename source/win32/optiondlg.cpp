/*
 * Implements the option dialogs' init and OK handlers and the main window's handlers that run
 * them. Each main-window handler copies its settings into a dialog object and runs it modally over
 * the active window. It copies the values back and calls UpdateAll only when the dialog returns
 * IDOK. Init sets the controls from the dialog's values and OK reads them back before EndDialog.
 * Radio groups go through CheckRadio and ReadRadio, so a value is its button's position.
 */
#include "optiondlg.h"

#include "aboutdlg.h"
#include "frontend.h"
#include "maindlg.h"

// Radio groups: the buttons first .. first + count - 1 stand for the values 0 .. count - 1.
static void CheckRadio(CWindow& dlg, int first, int count, int32_t value)
{
    // OptionRadioToCheck picks the button id from the value, the first id and the count;
    // CheckRadioButton then clears the group's other buttons.
    dlg.CheckRadioButton(first, first + count - 1, OptionRadioToCheck(value, first, count));
}

static int32_t ReadRadio(const CWindow& dlg, int first, int count)
{
    // The array holds eight buttons, and only the first count of them, at most eight, are read.
    bool checked[8] = {};
    for (int i = 0; i < count && i < 8; i++)
        checked[i] = dlg.IsDlgButtonChecked(first + i) == BST_CHECKED;
    return OptionRadioFromChecks(checked, count);
}

// ---- Output File Type ----

LRESULT COutTypeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CheckRadio(*this, IDC_RADIO1, 4, m_outtype);
    CheckRadio(*this, IDC_BITS16, 2, m_bitdepth);
    // The 48 kHz box is a plain check box, stored as 1 or 0.
    CheckDlgButton(IDC_FORCE48K, m_force48k ? BST_CHECKED : BST_UNCHECKED);
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT COutTypeDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    m_outtype = ReadRadio(*this, IDC_RADIO1, 4);
    ATLASSERT(m_outtype >= 0 && m_outtype <= 3);
    // Only the second button is read: 1 when IDC_BITS24 is checked and 0 otherwise, so a group
    // with neither checked reads as 0.
    m_bitdepth = IsDlgButtonChecked(IDC_BITS24) == BST_CHECKED ? 1 : 0;
    ATLASSERT(m_bitdepth >= 0 && m_bitdepth <= 1);
    m_polylimit = 0;  // this dialog offers no poly limit
    ATLASSERT(m_polylimit >= 0 && m_polylimit <= 4);
    m_force48k = IsDlgButtonChecked(IDC_FORCE48K) == BST_CHECKED ? 1 : 0;
    EndDialog(wID);
    return 0;
}

// ---- Timecode ----

LRESULT CTimecodeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CheckRadio(*this, IDC_RADIO1, 3, m_timecode);
    // The field is attached to its control before SetRange and SetValue. The range is set first
    // because SetValue clamps with it: under the default 0..100 an offset of -200 would be shown
    // as 0.
    m_offset.Init(m_hWnd, IDC_TCOFFSET);
    m_offset.SetRange(-500, 500);
    m_offset.SetValue(m_tcoffset);
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT CTimecodeDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    m_timecode = ReadRadio(*this, IDC_RADIO1, 3);
    ATLASSERT(m_timecode >= 0 && m_timecode <= 2);
    // GetValue reads the text again and clamps it, so an offset typed without Enter or leaving the
    // field still ends in -500..500: "900" gives 500.
    m_tcoffset = m_offset.GetValue();
    EndDialog(wID);
    return 0;
}

// ---- Output File Name ----

// The engine knows six name styles; the dialog offers the first two, and a stored style
// it does not offer checks no button.
static const int kNameStyles = 6;

LRESULT COutNameDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CheckRadio(*this, IDC_RADIO1, kNameStyles, m_outname);
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT COutNameDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    m_outname = ReadRadio(*this, IDC_RADIO1, kNameStyles);
    ATLASSERT(m_outname >= 0 && m_outname <= 6);
    EndDialog(wID);
    return 0;
}

// ---- Track Enable ----

LRESULT CTrackEnableDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Each track has a check box at IDC_TRACK1 + i, set from what OptionTrackChecked reads for
    // track i in m_tracks.
    for (int i = 0; i < OPTION_TRACKS; i++)
        CheckDlgButton(IDC_TRACK1 + i, OptionTrackChecked(m_tracks, i) ? BST_CHECKED : BST_UNCHECKED);
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT CTrackEnableDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    bool checked[OPTION_TRACKS];
    for (int i = 0; i < OPTION_TRACKS; i++)
        checked[i] = IsDlgButtonChecked(IDC_TRACK1 + i) == BST_CHECKED;
    // m_tracks is rebuilt from every one of the OPTION_TRACKS boxes, not merged with its old
    // value.
    m_tracks = (int32_t)OptionTracksFromChecks(checked);
    EndDialog(wID);
    return 0;
}

void CTrackEnableDlg::CheckAll(UINT check)
{
    // Select All and Deselect All only change the boxes; m_tracks changes on OK, so Cancel
    // discards them.
    for (int i = 0; i < OPTION_TRACKS; i++)
        CheckDlgButton(IDC_TRACK1 + i, check);
}

LRESULT CTrackEnableDlg::OnDeselectAll(WORD, WORD, HWND, BOOL&)
{
    CheckAll(BST_UNCHECKED);
    return 0;
}

LRESULT CTrackEnableDlg::OnSelectAll(WORD, WORD, HWND, BOOL&)
{
    CheckAll(BST_CHECKED);
    return 0;
}

// ---- Sample Rate Conversion and File Size ----

LRESULT CSrcDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CheckRadio(*this, IDC_RADIO1, 4, m_src);
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT CSrcDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    m_src = ReadRadio(*this, IDC_RADIO1, 4);
    ATLASSERT(m_src >= 0 && m_src <= 3);
    EndDialog(wID);
    return 0;
}

LRESULT CFileSizeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CheckRadio(*this, IDC_RADIO1, 4, m_fileSize);
    CenterWindow(GetParent());
    return TRUE;
}

LRESULT CFileSizeDlg::OnOK(WORD, WORD wID, HWND, BOOL&)
{
    m_fileSize = ReadRadio(*this, IDC_RADIO1, 4);
    ATLASSERT(m_fileSize >= 0 && m_fileSize <= 3);
    EndDialog(wID);
    return 0;
}

// ---- The main window's option handlers ----

LRESULT CMainDlg::OnOutType(WORD, WORD, HWND, BOOL&)
{
    COutTypeDlg dlg;
    dlg.m_outtype = m_settings.outtype;
    dlg.m_bitdepth = m_settings.bitdepth;
    dlg.m_polylimit = m_settings.polylimit;
    dlg.m_force48k = m_settings.force48k;
    if (dlg.DoModal(::GetActiveWindow()) == IDOK) {
        m_settings.outtype = dlg.m_outtype;
        m_settings.bitdepth = dlg.m_bitdepth;
        // polylimit comes back as the 0 that COutTypeDlg::OnOK always stores, so accepting this
        // dialog sets the poly limit setting to 0.
        m_settings.polylimit = dlg.m_polylimit;
        m_settings.force48k = dlg.m_force48k;
        UpdateAll();
    }
    return 0;
}

LRESULT CMainDlg::OnTimecode(WORD, WORD, HWND, BOOL&)
{
    CTimecodeDlg dlg;
    dlg.m_timecode = m_settings.timecode;
    dlg.m_tcoffset = m_settings.tcoffset;
    if (dlg.DoModal(::GetActiveWindow()) == IDOK) {
        m_settings.timecode = dlg.m_timecode;
        // The offset is already clamped to -500..500 by the dialog's GetValue.
        m_settings.tcoffset = dlg.m_tcoffset;
        UpdateAll();
    }
    return 0;
}

LRESULT CMainDlg::OnOutName(WORD, WORD, HWND, BOOL&)
{
    COutNameDlg dlg;
    dlg.m_outname = m_settings.outname;
    if (dlg.DoModal(::GetActiveWindow()) == IDOK) {
        m_settings.outname = dlg.m_outname;
        UpdateAll();
    }
    return 0;
}

LRESULT CMainDlg::OnTrackEnable(WORD, WORD, HWND, BOOL&)
{
    CTrackEnableDlg dlg;
    dlg.m_tracks = m_settings.tracks;
    if (dlg.DoModal(::GetActiveWindow()) == IDOK) {
        m_settings.tracks = dlg.m_tracks;
        UpdateAll();
    }
    return 0;
}

LRESULT CMainDlg::OnSrc(WORD, WORD, HWND, BOOL&)
{
    CSrcDlg dlg;
    dlg.m_src = m_settings.src;
    if (dlg.DoModal(::GetActiveWindow()) == IDOK) {
        m_settings.src = dlg.m_src;
        UpdateAll();
    }
    return 0;
}

LRESULT CMainDlg::OnFileSize(WORD, WORD, HWND, BOOL&)
{
    CFileSizeDlg dlg;
    dlg.m_fileSize = m_settings.filesize;
    if (dlg.DoModal(::GetActiveWindow()) == IDOK) {
        m_settings.filesize = dlg.m_fileSize;
        UpdateAll();
    }
    return 0;
}

LRESULT CMainDlg::OnAppAbout(WORD, WORD, HWND, BOOL&)
{
    CAboutDlg dlg;
    // The About box edits no settings, so its result is ignored and nothing is refreshed.
    dlg.DoModal(::GetActiveWindow());
    return 0;
}
