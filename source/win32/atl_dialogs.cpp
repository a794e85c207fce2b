/*
 * Folder and file dialogs that ask a settable picker when one is installed, and the shell or
 * common dialog otherwise; the two pickers are process-wide and shared by every dialog object, and
 * DoModal reduces every answer to IDOK or IDCANCEL.
 */
#include "atl_dialogs.h"

#include <cstdio>
#include <cstring>

// Null means the system's dialog.
static ATL_FOLDER_PICKER gFolderPicker = nullptr;
static ATL_FILE_PICKER gFilePicker = nullptr;

void AtlSetPickers(ATL_FOLDER_PICKER folderPicker, ATL_FILE_PICKER filePicker)
{
    gFolderPicker = folderPicker;
    gFilePicker = filePicker;
}

CFolderDialog::CFolderDialog(HWND hWndParent, LPCSTR title, UINT flags)
{
    m_bi = {};
    m_bi.hwndOwner = hWndParent;
    m_bi.lpszTitle = title;
    m_bi.ulFlags = flags;
    m_szFolderPath[0] = '\0';
}

static INT_PTR ShellPickFolder(const BROWSEINFOA* info, char* path, int capacity)
{
    // A copy, so the display-name buffer is set without changing the caller's record.
    BROWSEINFOA bi = *info;
    char display[MAX_PATH] = "";
    bi.pszDisplayName = display;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    if (!chosen) return IDCANCEL;
    char full[MAX_PATH] = "";
    BOOL ok = SHGetPathFromIDListA(chosen, full);
    CoTaskMemFree(chosen);
    // A folder with no file-system path, or a path of capacity characters or more (260 with
    // capacity 260), counts as cancelled.
    if (!ok || (int)strlen(full) >= capacity) return IDCANCEL;
    snprintf(path, (size_t)capacity, "%s", full);
    return IDOK;
}

INT_PTR CFolderDialog::DoModal(HWND hWndParent)
{
    if (!m_bi.hwndOwner) m_bi.hwndOwner = hWndParent;
    // Cleared before and after, so a picker that writes part of a path and then cancels leaves no
    // text behind.
    m_szFolderPath[0] = '\0';
    INT_PTR answer = (gFolderPicker ? gFolderPicker : ShellPickFolder)(&m_bi, m_szFolderPath, MAX_PATH);
    if (answer != IDOK) m_szFolderPath[0] = '\0';
    return answer == IDOK ? IDOK : IDCANCEL;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         HWND hWndParent)
{
    m_bOpenFileDialog = openFileDialog;
    m_szFileName[0] = '\0';
    m_szFileTitle[0] = '\0';
    if (fileName) snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName);
    m_ofn = {};
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = hWndParent;
    m_ofn.lpstrFilter = filter;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.lpstrDefExt = defaultExtension;
    // OFN_EXPLORER is always added to the caller's flags.
    m_ofn.Flags = flags | OFN_EXPLORER;
}

static INT_PTR SystemPickFile(OPENFILENAMEA* ofn, BOOL open)
{
    BOOL ok = open ? GetOpenFileNameA(ofn) : GetSaveFileNameA(ofn);
    return ok ? IDOK : IDCANCEL;
}

INT_PTR CFileDialog::DoModal(HWND hWndParent)
{
    if (!m_ofn.hwndOwner) m_ofn.hwndOwner = hWndParent;
    INT_PTR answer = (gFilePicker ? gFilePicker : SystemPickFile)(&m_ofn, m_bOpenFileDialog);
    // Forces a terminator in case a picker filled the whole buffer.
    m_szFileName[MAX_PATH - 1] = '\0';
    return answer == IDOK ? IDOK : IDCANCEL;
}
