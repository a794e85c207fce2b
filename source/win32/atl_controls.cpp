/*
 * Out-of-line list-view calls: each fills a zeroed column, item or hit-test record with only the
 * fields its message reads, then sends that ANSI message with the record's address as lParam.
 */
#include "atl_controls.h"

int CListViewCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem)
{
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.pszText = (LPSTR)heading;
    col.fmt = format;
    // A width or subitem of -1 stays out of the mask, so the control picks it; a width of 120 adds
    // LVCF_WIDTH with cx 120.
    if (width != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = width;
    }
    if (subItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = subItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMNA, column, (LPARAM)&col);
}

int CListViewCtrl::GetColumnCount() const
{
    // Columns are counted through the header control; without a header the count is 0.
    HWND header = (HWND)SendMessage(LVM_GETHEADER);
    return header ? (int)::SendMessage(header, HDM_GETITEMCOUNT, 0, 0) : 0;
}

int CListViewCtrl::InsertItem(int item, LPCSTR text, int image)
{
    LVITEMA row = {};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.iItem = item;
    row.pszText = (LPSTR)text;
    row.iImage = image;
    // The row index travels in iItem, not in wParam; the answer is the new row's index or -1.
    return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)&row);
}

BOOL CListViewCtrl::SetItemText(int item, int subItem, LPCSTR text)
{
    LVITEMA row = {};
    row.iSubItem = subItem;
    row.pszText = (LPSTR)text;
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, item, (LPARAM)&row);
}

int CListViewCtrl::GetItemText(int item, int subItem, LPSTR text, int capacity) const
{
    // A capacity of 0 or less returns 0 without touching the buffer; otherwise the buffer starts
    // empty, so a failed message leaves an empty string.
    if (capacity <= 0) return 0;
    text[0] = '\0';
    LVITEMA row = {};
    row.iSubItem = subItem;
    row.pszText = text;
    row.cchTextMax = capacity;
    return (int)SendMessage(LVM_GETITEMTEXTA, item, (LPARAM)&row);
}

BOOL CListViewCtrl::SetItemData(int item, DWORD_PTR data)
{
    LVITEMA row = {};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    row.lParam = (LPARAM)data;
    return SetItem(&row);
}

DWORD_PTR CListViewCtrl::GetItemData(int item) const
{
    LVITEMA row = {};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    // A failed get and stored data of 0 both give 0.
    return GetItem(&row) ? (DWORD_PTR)row.lParam : 0;
}

int CListViewCtrl::GetItemImage(int item) const
{
    LVITEMA row = {};
    row.mask = LVIF_IMAGE;
    row.iItem = item;
    return GetItem(&row) ? row.iImage : -1;
}

BOOL CListViewCtrl::SetItemImage(int item, int image)
{
    LVITEMA row = {};
    row.mask = LVIF_IMAGE;
    row.iItem = item;
    row.iImage = image;
    return SetItem(&row);
}

BOOL CListViewCtrl::SetItemState(int item, UINT state, UINT mask)
{
    LVITEMA row = {};
    row.state = state;
    row.stateMask = mask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, item, (LPARAM)&row);
}

int CListViewCtrl::HitTest(POINT point, UINT* flags) const
{
    LVHITTESTINFO info = {};
    info.pt = point;
    int row = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&info);
    // The flags are written even when no row is hit and -1 comes back.
    if (flags) *flags = info.flags;
    return row;
}

BOOL CListViewCtrl::GetItemRect(int item, LPRECT rect, UINT code) const
{
    // The message reads the portion code from left on input and overwrites the whole rectangle
    // with its answer.
    rect->left = (LONG)code;
    return (BOOL)SendMessage(LVM_GETITEMRECT, item, (LPARAM)rect);
}
