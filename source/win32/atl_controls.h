// Wrappers of the common controls the front end drives: each is a window handle with the
// control's messages as calls. They own nothing; the control belongs to its dialog (the
// image list excepted, which its creator destroys).
#ifndef KIV_ATL_CONTROLS_H
#define KIV_ATL_CONTROLS_H

#include "atl_window.h"

class CButton : public CWindow {
public:
    CButton(HWND hWnd = NULL) : CWindow(hWnd) {}
    CButton& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }
    void Click() { SendMessage(BM_CLICK); }
};

class CStatic : public CWindow {
public:
    CStatic(HWND hWnd = NULL) : CWindow(hWnd) {}
    CStatic& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }
};

class CEdit : public CWindow {
public:
    CEdit(HWND hWnd = NULL) : CWindow(hWnd) {}
    CEdit& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }
    // 0 lifts the limit to the system's maximum.
    void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, (WPARAM)start, (LPARAM)end);
        if (!noScroll) ScrollCaret();
    }
    void ScrollCaret() { SendMessage(EM_SCROLLCARET); }
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, (WPARAM)canUndo, (LPARAM)text); }
    // The text goes after the last character, the caret with it.
    void AppendText(LPCSTR text, BOOL noScroll = FALSE, BOOL canUndo = FALSE)
    {
        int length = GetWindowTextLength();
        SetSel(length, length, noScroll);
        ReplaceSel(text, canUndo);
    }
};

class CProgressBarCtrl : public CWindow {
public:
    CProgressBarCtrl(HWND hWnd = NULL) : CWindow(hWnd) {}
    CProgressBarCtrl& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }
    void SetRange(int lower, int upper) { SendMessage(PBM_SETRANGE32, (WPARAM)lower, (LPARAM)upper); }
    int SetPos(int position) { return (int)SendMessage(PBM_SETPOS, (WPARAM)position); }
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
};

class CImageList {
public:
    HIMAGELIST m_hImageList = NULL;

    operator HIMAGELIST() const { return m_hImageList; }
    bool IsNull() const { return m_hImageList == NULL; }
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow)
    {
        m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
        return m_hImageList != NULL;
    }
    // The index of the first added image, or -1.
    int Add(HBITMAP bitmap, HBITMAP mask = NULL) { return ImageList_Add(m_hImageList, bitmap, mask); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL Destroy()
    {
        BOOL done = m_hImageList ? ImageList_Destroy(m_hImageList) : FALSE;
        m_hImageList = NULL;
        return done;
    }
};

class CListViewCtrl : public CWindow {
public:
    CListViewCtrl(HWND hWnd = NULL) : CWindow(hWnd) {}
    CListViewCtrl& operator=(HWND hWnd) { m_hWnd = hWnd; return *this; }

    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL SetColumnWidth(int column, int width) { return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, column, width); }
    int GetColumnCount() const;

    int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
    // Inserts a row with its first-column text and image; its index, or -1.
    int InsertItem(int item, LPCSTR text, int image);
    BOOL SetItemText(int item, int subItem, LPCSTR text);
    int GetItemText(int item, int subItem, LPSTR text, int capacity) const;
    BOOL SetItem(const LVITEMA* item) { return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)item); }
    BOOL GetItem(LVITEMA* item) const { return (BOOL)SendMessage(LVM_GETITEMA, 0, (LPARAM)item); }
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    int GetItemImage(int item) const;
    BOOL SetItemImage(int item, int image);
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const { return (UINT)SendMessage(LVM_GETITEMSTATE, item, mask); }
    BOOL DeleteItem(int item) { return (BOOL)SendMessage(LVM_DELETEITEM, item); }
    BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }

    int GetNextItem(int item, int flags) const { return (int)SendMessage(LVM_GETNEXTITEM, item, MAKELPARAM(flags, 0)); }
    UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
    // The row under a point of the client area, or -1.
    int HitTest(POINT point, UINT* flags = nullptr) const;
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;

    DWORD SetExtendedListViewStyle(DWORD style, DWORD mask = 0)
    {
        return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style);
    }
    DWORD GetExtendedListViewStyle() const { return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    HIMAGELIST SetImageList(HIMAGELIST list, int which)
    {
        return (HIMAGELIST)SendMessage(LVM_SETIMAGELIST, which, (LPARAM)list);
    }
    HIMAGELIST GetImageList(int which) const { return (HIMAGELIST)SendMessage(LVM_GETIMAGELIST, which); }
};

#endif
