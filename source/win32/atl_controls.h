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

// A window whose messages go straight to the given window procedure, past any subclass of
// it: for a control's own calls on the control it subclasses. (Wine keeps a subclassed
// window's subclass data on its server, so every message through the subclass costs a
// round trip; the direct call costs none.)
class CDirectWindow : public CWindow {
public:
    WNDPROC m_proc = nullptr;

    CDirectWindow(HWND hWnd = NULL, WNDPROC proc = nullptr) : CWindow(hWnd), m_proc(proc) {}
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return m_proc ? ::CallWindowProc(m_proc, m_hWnd, message, wParam, lParam)
                      : ::SendMessage(m_hWnd, message, wParam, lParam);
    }
};

// The report list view; TBase supplies the window and the way messages reach it.
template <class TBase>
class CListViewCtrlT : public TBase {
public:
    using TBase::TBase;
    CListViewCtrlT& operator=(HWND hWnd)
    {
        this->m_hWnd = hWnd;
        return *this;
    }

    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1)
    {
        LVCOLUMNA col = {};
        col.mask = LVCF_TEXT | LVCF_FMT;
        col.pszText = (LPSTR)heading;
        col.fmt = format;
        if (width != -1) {
            col.mask |= LVCF_WIDTH;
            col.cx = width;
        }
        if (subItem != -1) {
            col.mask |= LVCF_SUBITEM;
            col.iSubItem = subItem;
        }
        return (int)this->SendMessage(LVM_INSERTCOLUMNA, column, (LPARAM)&col);
    }
    BOOL SetColumnWidth(int column, int width) { return (BOOL)this->SendMessage(LVM_SETCOLUMNWIDTH, column, width); }
    int GetColumnCount() const
    {
        HWND header = (HWND)this->SendMessage(LVM_GETHEADER);
        return header ? (int)::SendMessage(header, HDM_GETITEMCOUNT, 0, 0) : 0;
    }

    int GetItemCount() const { return (int)this->SendMessage(LVM_GETITEMCOUNT); }
    // Inserts a row with its first-column text and image; its index, or -1.
    int InsertItem(int item, LPCSTR text, int image)
    {
        LVITEMA row = {};
        row.mask = LVIF_TEXT | LVIF_IMAGE;
        row.iItem = item;
        row.pszText = (LPSTR)text;
        row.iImage = image;
        return (int)this->SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&row);
    }
    BOOL SetItemText(int item, int subItem, LPCSTR text)
    {
        LVITEMA row = {};
        row.iSubItem = subItem;
        row.pszText = (LPSTR)text;
        return (BOOL)this->SendMessage(LVM_SETITEMTEXTA, item, (LPARAM)&row);
    }
    int GetItemText(int item, int subItem, LPSTR text, int capacity) const
    {
        if (capacity <= 0) return 0;
        text[0] = '\0';
        LVITEMA row = {};
        row.iSubItem = subItem;
        row.pszText = text;
        row.cchTextMax = capacity;
        return (int)this->SendMessage(LVM_GETITEMTEXTA, item, (LPARAM)&row);
    }
    BOOL SetItem(const LVITEMA* item) { return (BOOL)this->SendMessage(LVM_SETITEMA, 0, (LPARAM)item); }
    BOOL GetItem(LVITEMA* item) const { return (BOOL)this->SendMessage(LVM_GETITEMA, 0, (LPARAM)item); }
    BOOL SetItemData(int item, DWORD_PTR data)
    {
        LVITEMA row = {};
        row.mask = LVIF_PARAM;
        row.iItem = item;
        row.lParam = (LPARAM)data;
        return SetItem(&row);
    }
    DWORD_PTR GetItemData(int item) const
    {
        LVITEMA row = {};
        row.mask = LVIF_PARAM;
        row.iItem = item;
        return GetItem(&row) ? (DWORD_PTR)row.lParam : 0;
    }
    int GetItemImage(int item) const
    {
        LVITEMA row = {};
        row.mask = LVIF_IMAGE;
        row.iItem = item;
        return GetItem(&row) ? row.iImage : -1;
    }
    BOOL SetItemImage(int item, int image)
    {
        LVITEMA row = {};
        row.mask = LVIF_IMAGE;
        row.iItem = item;
        row.iImage = image;
        return SetItem(&row);
    }
    BOOL SetItemState(int item, UINT state, UINT mask)
    {
        LVITEMA row = {};
        row.state = state;
        row.stateMask = mask;
        return (BOOL)this->SendMessage(LVM_SETITEMSTATE, item, (LPARAM)&row);
    }
    UINT GetItemState(int item, UINT mask) const { return (UINT)this->SendMessage(LVM_GETITEMSTATE, item, mask); }
    BOOL DeleteItem(int item) { return (BOOL)this->SendMessage(LVM_DELETEITEM, item); }
    BOOL DeleteAllItems() { return (BOOL)this->SendMessage(LVM_DELETEALLITEMS); }
    // The first row after start (-1: from the top) whose item data is data, or -1.
    int FindItemData(int start, DWORD_PTR data) const
    {
        LVFINDINFOA find = {};
        find.flags = LVFI_PARAM;
        find.lParam = (LPARAM)data;
        return (int)this->SendMessage(LVM_FINDITEMA, (WPARAM)start, (LPARAM)&find);
    }

    int GetNextItem(int item, int flags) const
    {
        return (int)this->SendMessage(LVM_GETNEXTITEM, item, MAKELPARAM(flags, 0));
    }
    UINT GetSelectedCount() const { return (UINT)this->SendMessage(LVM_GETSELECTEDCOUNT); }
    // The row under a point of the client area, or -1.
    int HitTest(POINT point, UINT* flags = nullptr) const
    {
        LVHITTESTINFO info = {};
        info.pt = point;
        int row = (int)this->SendMessage(LVM_HITTEST, 0, (LPARAM)&info);
        if (flags) *flags = info.flags;
        return row;
    }
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const
    {
        rect->left = (LONG)code;
        return (BOOL)this->SendMessage(LVM_GETITEMRECT, item, (LPARAM)rect);
    }

    DWORD SetExtendedListViewStyle(DWORD style, DWORD mask = 0)
    {
        return (DWORD)this->SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style);
    }
    DWORD GetExtendedListViewStyle() const { return (DWORD)this->SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE); }
    HIMAGELIST SetImageList(HIMAGELIST list, int which)
    {
        return (HIMAGELIST)this->SendMessage(LVM_SETIMAGELIST, which, (LPARAM)list);
    }
    HIMAGELIST GetImageList(int which) const { return (HIMAGELIST)this->SendMessage(LVM_GETIMAGELIST, which); }
};

typedef CListViewCtrlT<CWindow> CListViewCtrl;

#endif
