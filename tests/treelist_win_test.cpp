// The tree list inside a real dialog under Wine: rows, images and item data as the list view
// holds them, driven by clicks and keys as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testdlg_ids.h"
#include "tree_selected.h"
#include "treelist.h"
#include "uidrive.h"

namespace {

// Dialog hosting the list under test in control IDC_SEGMENTS with six columns. Its checks are
// reported through TreeSelectedCallback, which the tests observe via gTreeSelected.
class CTreeDlg : public CTestDialog<CTreeDlg> {
public:
    enum { IDD = IDD_TREE_TEST };
    CTreeList list;

    BEGIN_MSG_MAP(CTreeDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(CTestDialog<CTreeDlg>)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        list.Init(m_hWnd, IDC_SEGMENTS);
        list.SetCheckCallback(TreeSelectedCallback);
        const char* titles[] = {"Segment", "Transmitter", "Start", "End", "Length", "Location"};
        const int widths[] = {140, 70, 80, 80, 60, 220};
        for (int c = 0; c < 6; c++) list.InsertColumn(c, titles[c], LVCFMT_LEFT);
        for (int c = 0; c < 6; c++) list.SetColumnWidth(c, widths[c]);
        return TRUE;
    }
};

struct TreeListTest : UiDialogTest<CTreeDlg> {
    // Folders with the given segment counts, as the main window's refresh fills the list: a
    // folder named "" holds segments of no folder.
    void Fill(const std::vector<std::string>& names, const std::vector<int>& counts)
    {
        // Clearing first makes a repeated Fill act as a refresh.
        dlg.list.DeleteAllItems();
        int32_t index = 0;
        for (size_t f = 0; f < names.size(); f++) {
            // A folder row carries only its name and is not a leaf.
            TreeItem folder;
            folder.Columns = {names[f]};
            dlg.list.AddItem(folder);
            for (int s = 0; s < counts[f]; s++, index++) {
                TreeItem segment;
                segment.Leaf = true;
                // Segments of the folder named "" are level 0; the expectations show them visible
                // and unindented while folders are closed.
                segment.Level = names[f].empty() ? 0 : 1;
                // Data counts segments across all folders and indexes gTreeSelected. The list
                // view's own item data, read by Data(), is instead the row's position among all
                // added items, folders included.
                segment.Data = index;
                segment.Columns = {"T" + std::to_string(index), "TX2", "10:00:00:00", "10:00:30:00", "00:00:30:00",
                                   "E:\\" + names[f]};
                dlg.list.AddItem(segment);
            }
        }
    }
    void TwoByThree()
    {
        // One "0" per segment of both folders, sized before Fill.
        gTreeSelected.assign(6, "0");
        Fill({"SCENE1", "SCENE2"}, {3, 3});
    }

    std::vector<int64_t> Data()
    {
        std::vector<int64_t> data;
        for (int r = 0; r < dlg.list.GetItemCount(); r++) data.push_back((int64_t)dlg.list.GetItemData(r));
        return data;
    }
    std::vector<int> Images()
    {
        std::vector<int> images;
        for (int r = 0; r < dlg.list.GetItemCount(); r++) images.push_back(dlg.list.GetItemImage(r));
        return images;
    }
    std::string Text(int row, int column)
    {
        char text[256];
        dlg.list.GetItemText(row, column, text, sizeof text);
        return text;
    }
    int RowY(int row)
    {
        RECT rect;
        dlg.list.GetItemRect(row, &rect, LVIR_BOUNDS);
        // Clicks land on the row's vertical middle.
        return (rect.top + rect.bottom) / 2;
    }
    void Click(int row, int x) { UiClick(dlg.list, x, RowY(row)); }
    void Select(int row)
    {
        // Clears the selection on every item first, so at most one row is selected and -1 leaves
        // none.
        dlg.list.SetItemState(-1, 0, LVIS_SELECTED);
        if (row >= 0) dlg.list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
};

TEST_F(TreeListTest, InitGivesFullRowSelectAndTheTenRowImages)
{
    EXPECT_EQ(dlg.list.GetExtendedListViewStyle(), (DWORD)LVS_EX_FULLROWSELECT);
    HIMAGELIST images = dlg.list.GetImageList(LVSIL_SMALL);
    ASSERT_TRUE(images);
    // The expectations use these images: 0 and 3 for a closed and an open unchecked folder, 1 and
    // 4 for checked ones, 2 and 5 for mixed ones, 6 and 7 for an unchecked and a checked child,
    // and 8 and 9 for unchecked and checked level-0 segments.
    EXPECT_EQ(ImageList_GetImageCount(images), 10);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 16);
}

TEST_F(TreeListTest, InitOfAMissingControlFailsAndASecondObjectTakesNothingAway)
{
    {
        CTreeList other;
        UI_TRACE_CAPTURE trace;
        // A missing control id fails, leaves no window and traces exactly one assertion.
        EXPECT_FALSE(other.Init(dlg, 4321));
        EXPECT_FALSE(other.m_hWnd);
        EXPECT_EQ(trace.assertions.size(), 1u);
        // A second object on the dialog's tree list chains behind it; once gone, it leaves
        // the dialog's own object its messages.
        EXPECT_TRUE(other.Init(dlg, IDC_SEGMENTS));
    }
    TwoByThree();
    Click(0, 20);
    // Two folder rows plus SCENE1's three children show that the dialog's own object still handles
    // the click after the second object goes.
    EXPECT_EQ(dlg.list.GetItemCount(), 5);
}

TEST_F(TreeListTest, FoldersOpenAndCloseWithTheirRowsImagesAndItemData)
{
    TwoByThree();
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 0}));
    EXPECT_EQ(Text(0, 0), "SCENE1");
    EXPECT_EQ(Text(0, 1), "");

    Click(1, 20);    // the open mark of SCENE2
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 4, 5, 6, 7}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 3, 6, 6, 6}));
    // Children are indented by two spaces in the first column, and level-0 segments are not.
    EXPECT_EQ(Text(2, 0), "  T3");
    EXPECT_EQ(Text(2, 1), "TX2");
    EXPECT_EQ(Text(4, 5), "E:\\SCENE2");

    Click(1, 20);
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 0}));

    // Double clicks toggle only to the right of the images.
    UiDoubleClick(dlg.list, 34, RowY(0));
    EXPECT_EQ(dlg.list.GetItemCount(), 2);
    UiDoubleClick(dlg.list, 35, RowY(0));
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

TEST_F(TreeListTest, ChildCheckSetsSelectedAndMixesTheFolder)
{
    TwoByThree();
    Click(0, 20);
    Click(2, 20);    // the check box of T1
    // T1's Data is 1, so only that entry changes.
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "1", "0", "0", "0", "0"}));
    EXPECT_EQ(Images(), (std::vector<int>{5, 6, 7, 6, 0}));
    Click(2, 16);    // left of a child's check box: nothing
    EXPECT_EQ(gTreeSelected[1], "1");
}

TEST_F(TreeListTest, FolderCheckSetsAllItsChildrenAndNoOtherFolders)
{
    TwoByThree();
    // x 5 hits a folder's check box, which checks its three children and leaves SCENE2 alone.
    Click(0, 5);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"1", "1", "1", "0", "0", "0"}));
    EXPECT_EQ(Images(), (std::vector<int>{1, 0}));
    Click(0, 15);    // between check box and open mark: nothing
    EXPECT_EQ(Images(), (std::vector<int>{1, 0}));
    Click(1, 20);
    EXPECT_EQ(Images(), (std::vector<int>{1, 3, 6, 6, 6}));
}

TEST_F(TreeListTest, EmptyFolderNameFirstLeavesTheNextFolderAlone)
{
    gTreeSelected.assign(4, "0");
    Fill({"", "SCENE2"}, {2, 2});
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 8, 8, 0}));
    EXPECT_EQ(Text(1, 0), "T0");
    // Checking the folder named "" changes no segment, although its image becomes checked.
    Click(0, 5);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(Images(), (std::vector<int>{1, 8, 8, 0}));
    Click(2, 5);     // a segment of no folder checks itself alone
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "1", "0", "0"}));
    EXPECT_EQ(Images(), (std::vector<int>{1, 8, 9, 0}));
}

TEST_F(TreeListTest, ClickBelowTheRowsAndArrowsWithoutSelectionChangeNothing)
{
    TwoByThree();
    Select(-1);
    // 60 pixels under the last visible row, where no row is hit.
    int below = RowY(1) + 60;
    UiClick(dlg.list, 5, below);
    UiClick(dlg.list, 20, below);
    UiKey(dlg.list, VK_RIGHT, &dlg);
    UiKey(dlg.list, VK_LEFT, &dlg);
    UiKey(dlg.list, VK_SPACE, &dlg);
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 0}));
    EXPECT_EQ(gTreeSelected, std::vector<std::string>(6, "0"));
}

TEST_F(TreeListTest, KeysOpenCloseAndCheckTheSelectedRow)
{
    TwoByThree();
    Select(1);
    UiKey(dlg.list, VK_RIGHT, &dlg);
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 4, 5, 6, 7}));
    UiKey(dlg.list, VK_SPACE, &dlg);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "0", "0", "1", "1", "1"}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 4, 7, 7, 7}));
    Select(3);
    UiKey(dlg.list, VK_SPACE, &dlg);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "0", "0", "1", "0", "1"}));
    EXPECT_EQ(Images(), (std::vector<int>{0, 5, 7, 6, 7}));
    Select(1);
    UiKey(dlg.list, VK_LEFT, &dlg);
    EXPECT_EQ(Data(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(dlg.translatePresses, 0);

    // A refresh closes every folder again; each shows its children's state.
    TwoByThree();
    // The state is set directly before the refresh, so the closed folders show all-checked (1) and
    // mixed (2) images.
    gTreeSelected = {"1", "1", "1", "1", "0", "0"};
    Fill({"SCENE1", "SCENE2"}, {3, 3});
    EXPECT_EQ(Images(), (std::vector<int>{1, 2}));
}

}  // namespace
