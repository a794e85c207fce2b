#include "treelist.h"

// Resource ids of the row images in image-list order (see res/treelist.rc).
static const int kTreeBitmaps[TREE_IMAGE_COUNT] = {204, 203, 205, 206, 207, 208, 209, 210, 211, 212};

CTreeList::~CTreeList()
{
    if (m_imagesShared) m_images.Destroy();
}

bool CTreeList::Init(HWND dialog, int controlId)
{
    bool subclassed = SubclassWindow(::GetDlgItem(dialog, controlId)) != FALSE;
    ATLASSERT(subclassed);
    if (!subclassed) return false;
    SetExtendedListViewStyle(LVS_EX_FULLROWSELECT, 0);
    m_imagesShared = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & LVS_SHAREIMAGELISTS) != 0;
    if (m_images.Create(32, 16, ILC_COLOR8, TREE_IMAGE_COUNT, 11)) {
        for (int id : kTreeBitmaps) {
            HBITMAP bitmap = (HBITMAP)::LoadImage(AtlResourceInstance(), MAKEINTRESOURCE(id), IMAGE_BITMAP, 0, 0,
                                                  LR_DEFAULTCOLOR);
            ATLASSERT(bitmap != NULL);
            m_images.Add(bitmap);
            if (bitmap) ::DeleteObject(bitmap);
        }
        SetImageList(m_images, LVSIL_SMALL);
    }
    return true;
}

// The client point of a mouse message; coordinates are signed.
static int32_t PointX(LPARAM lParam) { return (int16_t)LOWORD(lParam); }
static int32_t PointY(LPARAM lParam) { return (int16_t)HIWORD(lParam); }

LRESULT CTreeList::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    bHandled = TreeLeftButtonDown(m_tree, m_rows, PointX(lParam), PointY(lParam));
    return 0;
}

LRESULT CTreeList::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    bHandled = TreeLeftDoubleClick(m_tree, m_rows, PointX(lParam), PointY(lParam));
    return 0;
}

LRESULT CTreeList::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    bHandled = TreeKeyDown(m_tree, m_rows, (uint32_t)wParam);
    return 0;
}

int32_t CTreeList::ListRows::Count() { return List().GetItemCount(); }
int32_t CTreeList::ListRows::ColumnCount() { return List().GetColumnCount(); }
int64_t CTreeList::ListRows::Data(int32_t row) { return (int64_t)(INT_PTR)List().GetItemData(row); }
// Every item has at most one row, so the row found last time is the answer whenever it still
// holds the item: a refresh asks for the same folder row once per segment.
int32_t CTreeList::ListRows::Find(int64_t data)
{
    if (m_lastFound >= 0 && m_lastFound < Count() && Data(m_lastFound) == data) return m_lastFound;
    m_lastFound = List().FindItemData(-1, (DWORD_PTR)(INT_PTR)data);
    return m_lastFound;
}
int32_t CTreeList::ListRows::Insert(int32_t row, const char* text, int32_t image)
{
    return List().InsertItem(row, text, image);
}
void CTreeList::ListRows::SetText(int32_t row, int32_t column, const char* text)
{
    List().SetItemText(row, column, text);
}
void CTreeList::ListRows::SetData(int32_t row, int64_t data) { List().SetItemData(row, (DWORD_PTR)(INT_PTR)data); }
// Setting an image redraws the row even when it does not change: only changes are set.
void CTreeList::ListRows::SetImage(int32_t row, int32_t image)
{
    if (List().GetItemImage(row) != image) List().SetItemImage(row, image);
}
void CTreeList::ListRows::Delete(int32_t row) { List().DeleteItem(row); }
void CTreeList::ListRows::DeleteAll() { List().DeleteAllItems(); }
int32_t CTreeList::ListRows::SelectedCount() { return (int32_t)List().GetSelectedCount(); }
int32_t CTreeList::ListRows::NextSelected(int32_t after) { return List().GetNextItem(after, LVNI_SELECTED); }
int32_t CTreeList::ListRows::HitTest(int32_t x, int32_t y)
{
    POINT point = {x, y};
    return List().HitTest(point);
}
void CTreeList::ListRows::SetRedraw(bool redraw) { List().SetRedraw(redraw ? TRUE : FALSE); }
