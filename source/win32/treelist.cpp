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

int32_t CTreeList::ListRows::Count() { return m_list.GetItemCount(); }
int32_t CTreeList::ListRows::ColumnCount() { return m_list.GetColumnCount(); }
int64_t CTreeList::ListRows::Data(int32_t row) { return (int64_t)(INT_PTR)m_list.GetItemData(row); }
int32_t CTreeList::ListRows::Insert(int32_t row, const char* text, int32_t image)
{
    return m_list.InsertItem(row, text, image);
}
void CTreeList::ListRows::SetText(int32_t row, int32_t column, const char* text)
{
    m_list.SetItemText(row, column, text);
}
void CTreeList::ListRows::SetData(int32_t row, int64_t data) { m_list.SetItemData(row, (DWORD_PTR)(INT_PTR)data); }
void CTreeList::ListRows::SetImage(int32_t row, int32_t image) { m_list.SetItemImage(row, image); }
void CTreeList::ListRows::Delete(int32_t row) { m_list.DeleteItem(row); }
void CTreeList::ListRows::DeleteAll() { m_list.CListViewCtrl::DeleteAllItems(); }
int32_t CTreeList::ListRows::SelectedCount() { return (int32_t)m_list.GetSelectedCount(); }
int32_t CTreeList::ListRows::NextSelected(int32_t after) { return m_list.GetNextItem(after, LVNI_SELECTED); }
int32_t CTreeList::ListRows::HitTest(int32_t x, int32_t y)
{
    POINT point = {x, y};
    return m_list.HitTest(point);
}
void CTreeList::ListRows::SetRedraw(bool redraw) { m_list.SetRedraw(redraw ? TRUE : FALSE); }
