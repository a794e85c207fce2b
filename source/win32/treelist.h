// The segment list of the main window: a report list view made into a two-level tree of
// folder rows that open and close and segment rows under them, with a tri-state check box in
// each row's first-column image. The rules live in treemodel; this class puts them on the
// list view's rows and answers its clicks and keys. The segments' checks belong to the owner,
// reached through the check callback.
#ifndef KIV_TREELIST_H
#define KIV_TREELIST_H

#include "atl_standin.h"
#include "treemodel.h"

class CTreeList : public CWindowImpl<CTreeList, CListViewCtrl> {
public:
    CTreeList() : m_rows(*this) {}
    ~CTreeList();

    // Subclasses the dialog's list view, sets full-row select as its only extended style and
    // gives it the row images. False when the list view could not be subclassed.
    bool Init(HWND dialog, int controlId);
    void SetCheckCallback(TREE_CHECK_CALLBACK callback) { m_tree.CheckCallback = callback; }
    // Appends a copy of the item (closed, MasterIndex set); a Level-0 item gets a row at the end.
    void AddItem(const TreeItem& item) { TreeAddItem(m_tree, m_rows, item); }
    void DeleteAllItems() { TreeDeleteAllItems(m_tree, m_rows); }
    const std::vector<TreeItem>& Items() const { return m_tree.m_Items; }

    BEGIN_MSG_MAP(CTreeList)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    END_MSG_MAP()

private:
    LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLButtonDblClk(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    // The list view's rows as the tree's rules see them. Its calls go straight to the list
    // view's own procedure: the map handles none of them.
    class ListRows : public TREE_ROWS {
    public:
        explicit ListRows(CTreeList& owner) : m_owner(owner) {}
        int32_t Count() override;
        int32_t ColumnCount() override;
        int64_t Data(int32_t row) override;
        int32_t Find(int64_t data) override;
        int32_t Insert(int32_t row, const char* text, int32_t image) override;
        void SetText(int32_t row, int32_t column, const char* text) override;
        void SetData(int32_t row, int64_t data) override;
        void SetImage(int32_t row, int32_t image) override;
        void Delete(int32_t row) override;
        void DeleteAll() override;
        int32_t SelectedCount() override;
        int32_t NextSelected(int32_t after) override;
        int32_t HitTest(int32_t x, int32_t y) override;
        void SetRedraw(bool redraw) override;

    private:
        CListViewCtrlT<CDirectWindow> List() const
        {
            return CListViewCtrlT<CDirectWindow>(m_owner.m_hWnd, m_owner.m_pfnSuperWindowProc);
        }
        CTreeList& m_owner;
        int32_t m_lastFound = -1;
    };

    CImageList m_images;
    bool m_imagesShared = false;    // the list view leaves its image lists to their owner
    TREE_MODEL m_tree;
    ListRows m_rows;
};

#endif
