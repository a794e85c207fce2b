// The shell's folder browser and the system's open and save dialogs, as the front end calls
// them. Tests answer them through the pickers: once set, DoModal asks the picker instead of
// showing the system's dialog.
#ifndef KIV_ATL_DIALOGS_H
#define KIV_ATL_DIALOGS_H

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

// Fills path (capacity characters) and returns IDOK, or returns IDCANCEL.
typedef INT_PTR (*ATL_FOLDER_PICKER)(const BROWSEINFOA* info, char* path, int capacity);
// Fills ofn->lpstrFile and returns IDOK, or returns IDCANCEL.
typedef INT_PTR (*ATL_FILE_PICKER)(OPENFILENAMEA* ofn, BOOL open);
void AtlSetPickers(ATL_FOLDER_PICKER folderPicker, ATL_FILE_PICKER filePicker);

class CFolderDialog {
public:
    BROWSEINFOA m_bi;
    char m_szFolderPath[MAX_PATH];

    CFolderDialog(HWND hWndParent = NULL, LPCSTR title = NULL, UINT flags = BIF_RETURNONLYFSDIRS);
    // IDOK with the full path of the chosen folder (at most MAX_PATH - 1 characters) in
    // m_szFolderPath, else IDCANCEL.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow());
    LPCSTR GetFolderPath() const { return m_szFolderPath; }
};

class CFileDialog {
public:
    OPENFILENAMEA m_ofn;
    BOOL m_bOpenFileDialog;
    char m_szFileName[MAX_PATH];
    char m_szFileTitle[MAX_PATH];

    // filter: pairs of display text and pattern, each ended by a NUL, the list by another.
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = NULL, LPCSTR fileName = NULL,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = NULL, HWND hWndParent = NULL);
    // IDOK with the chosen path in m_szFileName, else IDCANCEL.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow());
};

#endif
