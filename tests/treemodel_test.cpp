// The tree list's rules against a plain table of rows: rows of folders and segments, opening
// and closing, the tri-state checks through the owner's callback, the click zones and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_selected.h"
#include "treemodel.h"

namespace {

// One row of the fake list: its column texts, image index and data value, plus a selection flag
// that tests set directly to drive the key handling.
struct TABLE_ROW {
    std::vector<std::string> texts;
    int32_t image = -1;
    int64_t data = 0;
    bool selected = false;
};

// Rows of fixed height 10: a point's row is y / 10.
class TableRows : public TREE_ROWS {
public:
    // Display order is vector order, and each row's data holds the index into tree.m_Items of the
    // item it shows. For example, TwoByThree's two folder rows carry 0 and 4.
    std::vector<TABLE_ROW> rows;
    // Header count: Insert gives every row exactly this many texts. SetText writes through at(),
    // so a column at or past it throws, and the model must stop at ColumnCount.
    int32_t columns = 6;
    // Each SetRedraw argument in call order, so a test can see the model switch drawing off and
    // back on around its changes.
    std::vector<bool> redraws;

    int32_t Count() override { return (int32_t)rows.size(); }
    int32_t ColumnCount() override { return columns; }
    int64_t Data(int32_t row) override { return rows.at((size_t)row).data; }
    // Linear search that returns the first row with that data, or -1 when none matches; a row
    // whose data names no item is never found by its item.
    int32_t Find(int64_t data) override
    {
        for (int32_t row = 0; row < Count(); row++)
            if (rows[(size_t)row].data == data) return row;
        return -1;
    }
    // A row past the end is clamped to an append, and the row actually used is returned. For
    // example, Insert(9, ...) on two rows inserts at 2 and returns 2.
    int32_t Insert(int32_t row, const char* text, int32_t image) override
    {
        if (row > Count()) row = Count();
        TABLE_ROW added;
        // Each column starts empty and only column 0 gets the text, so the model must fill the
        // other columns with SetText.
        added.texts.assign((size_t)columns, "");
        added.texts[0] = text;
        added.image = image;
        rows.insert(rows.begin() + row, added);
        return row;
    }
    void SetText(int32_t row, int32_t column, const char* text) override
    {
        rows.at((size_t)row).texts.at((size_t)column) = text;
    }
    void SetData(int32_t row, int64_t data) override { rows.at((size_t)row).data = data; }
    void SetImage(int32_t row, int32_t image) override { rows.at((size_t)row).image = image; }
    void Delete(int32_t row) override { rows.erase(rows.begin() + row); }
    void DeleteAll() override { rows.clear(); }
    int32_t SelectedCount() override
    {
        int32_t n = 0;
        for (const TABLE_ROW& r : rows) n += r.selected;
        return n;
    }
    // Scans from after + 1, so passing -1 yields the first selected row; returns -1 once no
    // selected row follows.
    int32_t NextSelected(int32_t after) override
    {
        for (int32_t row = after + 1; row < Count(); row++)
            if (rows[(size_t)row].selected) return row;
        return -1;
    }
    // Ignores x: y 15 is row 1, y 95 over two rows is -1, and a negative y is -1.
    int32_t HitTest(int32_t, int32_t y) override { return y >= 0 && y / 10 < Count() ? y / 10 : -1; }
    void SetRedraw(bool redraw) override { redraws.push_back(redraw); }

    // Each row's data in display order, compared with the items' master indices.
    std::vector<int64_t> DataList() const
    {
        std::vector<int64_t> list;
        for (const TABLE_ROW& r : rows) list.push_back(r.data);
        return list;
    }
    std::vector<int32_t> Images() const
    {
        std::vector<int32_t> list;
        for (const TABLE_ROW& r : rows) list.push_back(r.image);
        return list;
    }
};

// A non-leaf item whose only column is the name; Leaf, Level and Data keep TreeItem's defaults.
TreeItem Folder(const char* name)
{
    TreeItem folder;
    folder.Columns = {name};
    return folder;
}

// Leaf at Level 1 under a named folder, or Level 0 otherwise. Data is the running index, which is
// also the position of its "Selected" text in gTreeSelected, so index 3 is "T3" and
// gTreeSelected[3]. The remaining five columns are fixed texts.
TreeItem Segment(int32_t index, bool inFolder)
{
    TreeItem segment;
    segment.Leaf = true;
    segment.Level = inFolder ? 1 : 0;
    segment.Data = index;
    std::string name = "T" + std::to_string(index);
    segment.Columns = {name, "TX1", "10:00:00:00", "10:01:00:00", "00:01:00:00", "D:\\FOLDER"};
    return segment;
}

struct TreeModelTest : ::testing::Test {
    TREE_MODEL tree;
    TableRows rows;

    // Folders of the given segment counts, the segments' "Selected" texts in order; a folder
    // named "" holds segments of no folder, as the window's refresh builds them.
    void Build(const std::vector<std::string>& names, const std::vector<int>& counts,
               const std::vector<std::string>& selected)
    {
        // The global must hold the ticks before any item is added, because folder states and
        // images are already set by the time Build returns.
        gTreeSelected = selected;
        tree.CheckCallback = TreeSelectedCallback;
        // One counter across all folders. TwoByThree makes items SCENE1, T0..T2, SCENE2, T3..T5,
        // with the folders at master indices 0 and 4.
        int32_t index = 0;
        for (size_t f = 0; f < names.size(); f++) {
            TreeAddItem(tree, rows, Folder(names[f].c_str()));
            for (int s = 0; s < counts[f]; s++) TreeAddItem(tree, rows, Segment(index++, !names[f].empty()));
        }
    }
    void TwoByThree(const std::vector<std::string>& selected = std::vector<std::string>(6, "0"))
    {
        Build({"SCENE1", "SCENE2"}, {3, 3}, selected);
    }
    int32_t RowOf(int32_t master) { return TreeFindRow(rows, master); }
};

// All eight items are kept in order and start collapsed, but only the two folder rows reach the
// table, each at image 0 (closed and unchecked) with just the first text set.
TEST_F(TreeModelTest, FoldersGetClosedRowsWithTheirOwnTextOnly)
{
    TwoByThree();
    ASSERT_EQ(tree.m_Items.size(), 8u);
    for (size_t i = 0; i < tree.m_Items.size(); i++) {
        EXPECT_EQ(tree.m_Items[i].MasterIndex, (int32_t)i);
        EXPECT_TRUE(tree.m_Items[i].Collapsed);
    }
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(rows.rows[0].texts, (std::vector<std::string>{"SCENE1", "", "", "", "", ""}));
}

TEST_F(TreeModelTest, ExpandAndCollapseShowAndHideTheChildren)
{
    TwoByThree({"1", "0", "0", "0", "0", "0"});
    TreeExpand(tree, rows, 1);    // the second folder
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4, 5, 6, 7}));
    // Images follow from these tests: closed folder 0 to 2 and open folder 3 to 5 (unchecked,
    // checked, mixed), nested segment 6 or 7, Level-0 segment 8 or 9. Here SCENE1 is closed and
    // mixed because T0 is ticked.
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{2, 3, 6, 6, 6}));
    // A nested segment's first text is indented by two spaces; the other columns are copied as
    // they are.
    EXPECT_EQ(rows.rows[2].texts, (std::vector<std::string>{"  T3", "TX1", "10:00:00:00", "10:01:00:00",
                                                            "00:01:00:00", "D:\\FOLDER"}));
    TreeExpand(tree, rows, 1);    // already open: nothing more
    TreeExpand(tree, rows, 2);    // a segment row: nothing
    // The row argument is a table row, not an item index. Opening SCENE1 inserts its children
    // directly below it, ahead of SCENE2, and T0 shows its tick as 7.
    TreeToggleExpand(tree, rows, 0);
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{5, 7, 6, 6, 3, 6, 6, 6}));

    TreeCollapse(tree, rows, 0);
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4, 5, 6, 7}));
    // After the collapse, row 1 is SCENE2 again, which is open, so the toggle closes it.
    TreeToggleExpand(tree, rows, 1);
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{2, 0}));
}

// State 1 means all children ticked, 0 none and 2 a mix. A folder with no children reads 0, and
// the image is the closed base plus the state.
TEST_F(TreeModelTest, FolderStateFollowsItsChildren)
{
    struct CASE {
        std::vector<int> counts;
        std::vector<std::string> selected;
        int32_t state;
    } cases[] = {
        {{3}, {"1", "1", "1"}, 1},
        {{3}, {"0", "0", "0"}, 0},
        {{3}, {"1", "0", "1"}, 2},
        {{3}, {"0", "0", "1"}, 2},
        {{2}, {"", "1"}, 2},       // an empty property is no tick
        {{0}, {}, 0},              // no children
    };
    for (const CASE& c : cases) {
        // Model and table are replaced for each case; Build replaces gTreeSelected.
        tree = TREE_MODEL();
        rows = TableRows();
        Build({"A"}, c.counts, c.selected);
        EXPECT_EQ(tree.m_Items[0].State, c.state) << ::testing::PrintToString(c.selected);
        EXPECT_EQ(rows.rows[0].image, TREE_IMAGE_FOLDER_CLOSED + c.state);
    }
}

TEST_F(TreeModelTest, ChildCheckGoesThroughTheCallbackAndMixesItsFolder)
{
    TwoByThree();
    TreeExpand(tree, rows, 0);
    // The return is the new check. The callback writes it as "1" into gTreeSelected[1], while the
    // item's own State stays 0 and the folder turns mixed.
    EXPECT_EQ(TreeToggleCheck(tree, rows, 2, -1), 1);    // T1
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "1", "0", "0", "0", "0"}));
    EXPECT_EQ(tree.m_Items[2].State, 0);                 // the callback keeps a segment's check
    EXPECT_EQ(tree.m_Items[0].State, 2);
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{5, 6, 7, 6, 0}));

    // A mixed folder toggles to unchecked, with all its children.
    EXPECT_EQ(TreeToggleCheck(tree, rows, 0, -1), 0);
    EXPECT_EQ(gTreeSelected, std::vector<std::string>(6, "0"));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{3, 6, 6, 6, 0}));
}

TEST_F(TreeModelTest, FolderCheckSetsOnlyItsOwnChildren)
{
    TwoByThree();
    // Checking the closed SCENE1 writes "1" for its three segments only, and its image becomes
    // closed-checked without any rows being inserted.
    TreeToggleCheck(tree, rows, 0, -1);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"1", "1", "1", "0", "0", "0"}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{1, 0}));
    TreeExpand(tree, rows, 0);
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{4, 7, 7, 7, 0}));
}

TEST_F(TreeModelTest, FolderWithAnEmptyNameLeavesTheNextFolderAlone)
{
    // The unnamed folder still gets row 0 (data 0), its segments follow as rows 1 and 2 with image
    // 8, and SCENE2 (item 3) stays closed below them.
    Build({"", "SCENE2"}, {2, 2}, {"0", "0", "0", "0"});
    // The unnamed folder's segments stand at Level 0, as rows of their own.
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{0, 8, 8, 0}));
    EXPECT_EQ(rows.rows[1].texts[0], "T0");

    EXPECT_EQ(TreeToggleCheck(tree, rows, 0, -1), 1);
    EXPECT_EQ(tree.m_Items[0].State, 1);                 // a childless folder stores its check
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{1, 8, 8, 0}));

    TreeToggleCheck(tree, rows, 1, -1);                  // a Level-0 segment: no folder to update
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"1", "0", "0", "0"}));
    EXPECT_EQ(rows.Images(), (std::vector<int32_t>{1, 9, 8, 0}));
    // Item 3 is SCENE2, which stays unchecked: ticking the unnamed folder's segment reaches no
    // other folder.
    EXPECT_EQ(tree.m_Items[3].State, 0);
}

// With no callback, the segment stores its own State, the folder still turns mixed, and the global
// ticks are untouched.
TEST_F(TreeModelTest, ItemsWithoutACallbackKeepTheirOwnState)
{
    TwoByThree();
    tree.CheckCallback = nullptr;
    TreeExpand(tree, rows, 0);
    TreeToggleCheck(tree, rows, 1, -1);
    EXPECT_EQ(tree.m_Items[1].State, 1);
    EXPECT_EQ(tree.m_Items[0].State, 2);
    EXPECT_EQ(gTreeSelected, std::vector<std::string>(6, "0"));
}

// The cases show that a Level-1 row's check zone (17 to 32) sits where a Level-0 row's expand zone
// is, and that a Level-0 check spans 0 to 13.
TEST_F(TreeModelTest, ClickZonesOfBothLevels)
{
    struct CASE {
        int32_t level, x;
        TREE_ZONE zone;
    } cases[] = {
        {0, 0, TREE_ZONE_CHECK},   {0, 13, TREE_ZONE_CHECK}, {0, 14, TREE_ZONE_NONE},
        {0, 16, TREE_ZONE_NONE},   {0, 17, TREE_ZONE_EXPAND}, {0, 32, TREE_ZONE_EXPAND},
        {0, 33, TREE_ZONE_NONE},   {1, 16, TREE_ZONE_NONE},  {1, 17, TREE_ZONE_CHECK},
        {1, 32, TREE_ZONE_CHECK},  {1, 33, TREE_ZONE_NONE},
    };
    for (const CASE& c : cases) EXPECT_EQ(TreeClickZone(c.level, c.x), c.zone) << c.level << " " << c.x;
}

TEST_F(TreeModelTest, ClicksAndDoubleClicksActOnTheRowUnderThePoint)
{
    TwoByThree();
    // Row 0 at x 20 is SCENE1's expand zone, which opens it. Row 1 at x 20 is then T0's Level-1
    // check zone.
    EXPECT_FALSE(TreeLeftButtonDown(tree, rows, 20, 5));       // open mark of the first folder
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    TreeLeftButtonDown(tree, rows, 20, 15);                    // check zone of T0
    EXPECT_EQ(gTreeSelected[0], "1");
    TreeLeftButtonDown(tree, rows, 15, 5);                     // between the zones
    TreeLeftButtonDown(tree, rows, 33, 5);
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tree.m_Items[0].State, 2);

    // On the open folder a double click at x 34 leaves it open, while one at x 35 closes it.
    TreeLeftDoubleClick(tree, rows, 34, 5);
    EXPECT_EQ(rows.Count(), 5);
    TreeLeftDoubleClick(tree, rows, 35, 5);
    EXPECT_EQ(rows.Count(), 2);

    // Below the rows, and a row whose data names no item: nothing changes.
    TreeLeftButtonDown(tree, rows, 5, 95);
    TreeLeftDoubleClick(tree, rows, 40, 95);
    // After this no item has data 99, so neither the expand point nor the check point on row 1 has
    // any effect.
    rows.rows[1].data = 99;
    TreeLeftButtonDown(tree, rows, 5, 15);
    TreeLeftButtonDown(tree, rows, 20, 15);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(rows.Count(), 2);
}

TEST_F(TreeModelTest, KeysActOnTheSelection)
{
    TwoByThree();
    // Nothing selected: Left, Right and Space change nothing but are consumed.
    EXPECT_TRUE(TreeKeyDown(tree, rows, TREE_KEY_RIGHT));
    EXPECT_TRUE(TreeKeyDown(tree, rows, TREE_KEY_LEFT));
    EXPECT_TRUE(TreeKeyDown(tree, rows, TREE_KEY_SPACE));
    EXPECT_EQ(rows.Count(), 2);
    EXPECT_EQ(gTreeSelected, std::vector<std::string>(6, "0"));
    // With nothing selected, the three handled keys still return true, while any other key returns
    // false.
    EXPECT_FALSE(TreeKeyDown(tree, rows, 0x28));               // Down goes on to the list view

    rows.rows[1].selected = true;
    // Row 1 is SCENE2, so Right opens it.
    TreeKeyDown(tree, rows, TREE_KEY_RIGHT);
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4, 5, 6, 7}));
    // Every SetRedraw call made so far in this test, in order: three pairs of off then on.
    EXPECT_EQ(rows.redraws, (std::vector<bool>{false, true, false, true, false, true}));
    // Space toggles the selected SCENE2 folder, which ticks T3 to T5.
    TreeKeyDown(tree, rows, TREE_KEY_SPACE);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"0", "0", "0", "1", "1", "1"}));
    TreeKeyDown(tree, rows, TREE_KEY_LEFT);
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4}));

    // Several selected rows take the state the first one received.
    TreeExpand(tree, rows, 1);
    rows.rows[1].selected = false;
    rows.rows[0].selected = true;
    rows.rows[3].selected = true;                             // T4, checked
    // Row 0 is SCENE1, which goes from 0 to 1. T4 then takes that 1 rather than toggling off, so
    // every text is "1".
    TreeKeyDown(tree, rows, TREE_KEY_SPACE);
    EXPECT_EQ(gTreeSelected, (std::vector<std::string>{"1", "1", "1", "1", "1", "1"}));
}

// With three header columns, a segment's last three texts are dropped. The bare item, which has no
// Columns, gets a row of three empty texts with no indent in the first.
TEST_F(TreeModelTest, MissingTextsAndColumnsBeyondTheHeaderCount)
{
    rows.columns = 3;
    Build({"A"}, {1}, {"0"});
    TreeItem bare;
    bare.Leaf = true;
    bare.Data = 0;                                            // no texts at all
    TreeAddItem(tree, rows, bare);
    TreeExpand(tree, rows, 0);
    EXPECT_EQ(rows.rows[1].texts, (std::vector<std::string>{"  T0", "TX1", "10:00:00:00"}));
    EXPECT_EQ(rows.rows[2].texts, (std::vector<std::string>{"", "", ""}));
}

TEST_F(TreeModelTest, DeleteAllEmptiesRowsAndItems)
{
    TwoByThree();
    // Both the table and m_Items are emptied, so a second Build starts over and gives the same
    // folder data, 0 and 4.
    TreeDeleteAllItems(tree, rows);
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_TRUE(tree.m_Items.empty());
    TwoByThree();
    EXPECT_EQ(rows.DataList(), (std::vector<int64_t>{0, 4}));
}

// Only a leading '1' ticks: "10" counts, while " 1", "" and nullptr all give 0.
TEST(TreeCheckProperty, OnlyALeadingOneIsATick)
{
    EXPECT_EQ(TreeCheckFromProperty("1"), 1);
    EXPECT_EQ(TreeCheckFromProperty("10"), 1);
    EXPECT_EQ(TreeCheckFromProperty("0"), 0);
    EXPECT_EQ(TreeCheckFromProperty(""), 0);
    EXPECT_EQ(TreeCheckFromProperty(" 1"), 0);
    EXPECT_EQ(TreeCheckFromProperty(nullptr), 0);
}

}  // namespace
