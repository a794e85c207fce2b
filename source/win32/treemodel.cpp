/*
 * Applies the tree rules to an item vector and a TREE_ROWS table. Items are appended in tree
 * order. Rows exist only for Level-0 items and for children of open folders, and each row's data
 * is its item's MasterIndex, which maps every row back to its item. Checks go through TreeGetCheck
 * and TreeSetCheck so a segment's check can live behind the owner's callback. Each check change
 * redraws the affected row images and recomputes the enclosing folder's state.
 */
#include "treemodel.h"

#include <algorithm>

void TreeAddItem(TREE_MODEL& tree, TREE_ROWS& rows, const TreeItem& item)
{
    TreeItem copy = item;
    // Stored items start closed and MasterIndex is forced to the position, so a folder's children
    // get rows only through TreeExpand.
    copy.Collapsed = true;
    copy.MasterIndex = (int32_t)tree.m_Items.size();
    tree.m_Items.push_back(copy);
    if (copy.Level == 0) TreeInsertRow(tree, rows, rows.Count(), copy.MasterIndex);
    // The folder precedes its segments, so each added segment recomputes that folder's state from
    // the children added so far.
    if (copy.Leaf && copy.Level >= 1) TreeUpdateFolderCheck(tree, rows, copy.MasterIndex);
}

void TreeDeleteAllItems(TREE_MODEL& tree, TREE_ROWS& rows)
{
    rows.DeleteAll();
    tree.m_Items.clear();
}

int32_t TreeGetCheck(TREE_MODEL& tree, TreeItem& item)
{
    if (item.Leaf && tree.CheckCallback) {
        int32_t answer = tree.CheckCallback(item, -1);
        if (answer >= 0) return answer;
    }
    return item.State;
}

void TreeSetCheck(TREE_MODEL& tree, TreeItem& item, int32_t state)
{
    // Out-of-range states are programming errors that nothing here produces: ignored.
    if (state < 0 || state > (item.Leaf ? 1 : 2)) return;
    // When the callback takes the state with a non-negative answer, item.State is left as it was
    // and later reads come from the callback.
    if (item.Leaf && tree.CheckCallback && tree.CheckCallback(item, state) >= 0) return;
    item.State = state;
}

int32_t TreeImageIndex(TREE_MODEL& tree, TreeItem& item)
{
    int32_t image;
    if (item.Leaf)
        image = item.Level > 0 ? TREE_IMAGE_CHILD : TREE_IMAGE_SEGMENT;
    else
        image = item.Collapsed ? TREE_IMAGE_FOLDER_CLOSED : TREE_IMAGE_FOLDER_OPEN;
    // Example: a closed folder with State 2 gives 0 + 2 = 2, an open checked folder 3 + 1 = 4, a
    // checked child 6 + 1 = 7, and an unchecked Level-0 segment 8.
    if (item.Leaf || item.Level != 0)
        image += TreeGetCheck(tree, item) != 0 ? 1 : 0;
    else
        image += std::min(std::max(item.State, 0), 2);
    return image;
}

std::string TreeRowText(const TreeItem& item)
{
    // A negative Level indents nothing, and Level 1 puts two blanks before the first column's
    // text.
    std::string text((size_t)std::max(item.Level, 0) * 2, ' ');
    if (!item.Columns.empty()) text += item.Columns[0];
    return text;
}

void TreeInsertRow(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row, int32_t masterIndex)
{
    if (masterIndex < 0 || masterIndex >= (int32_t)tree.m_Items.size()) return;
    TreeItem& item = tree.m_Items[(size_t)masterIndex];
    if (item.MasterIndex != masterIndex) return;
    // A folder carries one text: the columns it has, no more than the list shows.
    int32_t texts = std::min((int32_t)item.Columns.size(), rows.ColumnCount());
    int32_t index = rows.Insert(row, TreeRowText(item).c_str(), TreeImageIndex(tree, item));
    if (index < 0) return;
    for (int32_t column = 1; column < texts; column++)
        rows.SetText(index, column, item.Columns[(size_t)column].c_str());
    rows.SetData(index, masterIndex);
}

void TreeUpdateRowImage(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row)
{
    TreeItem* item = TreeItemForRow(tree, rows, row);
    if (item) rows.SetImage(row, TreeImageIndex(tree, *item));
}

int32_t TreeFindRow(TREE_ROWS& rows, int32_t masterIndex)
{
    return rows.Find(masterIndex);
}

TreeItem* TreeItemForRow(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row)
{
    if (row < 0 || row >= rows.Count()) return nullptr;
    int64_t data = rows.Data(row);
    if (data < 0 || data >= (int64_t)tree.m_Items.size()) return nullptr;
    return &tree.m_Items[(size_t)data];
}

int32_t TreeSelectedIndex(TREE_ROWS& rows)
{
    return rows.SelectedCount() == 1 ? rows.NextSelected(-1) : -1;
}

void TreeExpand(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row)
{
    TreeItem* folder = TreeItemForRow(tree, rows, row);
    if (!folder || folder->Leaf || !folder->Collapsed) return;
    folder->Collapsed = false;
    TreeUpdateRowImage(tree, rows, row);
    int32_t below = row + 1;
    // Children are inserted in tree order at row + 1, row + 2 and so on, stopping at the first
    // item that is not a segment of Level 1 or more.
    for (size_t i = (size_t)folder->MasterIndex + 1; i < tree.m_Items.size(); i++) {
        const TreeItem& child = tree.m_Items[i];
        if (!child.Leaf || child.Level < 1) break;
        TreeInsertRow(tree, rows, below++, (int32_t)i);
    }
}

void TreeCollapse(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row)
{
    TreeItem* folder = TreeItemForRow(tree, rows, row);
    if (!folder || folder->Leaf || folder->Collapsed) return;
    folder->Collapsed = true;
    TreeUpdateRowImage(tree, rows, row);
    // Rows at row + 1 are deleted until that row shows a folder or a Level-0 item, or the list
    // ends; this needs an open folder's children to sit directly under it.
    for (;;) {
        TreeItem* child = TreeItemForRow(tree, rows, row + 1);
        if (!child || !child->Leaf || child->Level == 0) break;
        rows.Delete(row + 1);
    }
}

void TreeToggleExpand(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row)
{
    TreeItem* item = TreeItemForRow(tree, rows, row);
    if (!item || item->Leaf) return;
    if (item->Collapsed)
        TreeExpand(tree, rows, row);
    else
        TreeCollapse(tree, rows, row);
}

int32_t TreeToggleCheck(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row, int32_t state)
{
    TreeItem* item = TreeItemForRow(tree, rows, row);
    if (!item) return state;
    // With no state given, checked (1) or mixed (2) becomes 0 and unchecked becomes 1.
    if (state < 0) state = TreeGetCheck(tree, *item) > 0 ? 0 : 1;   // mixed becomes unchecked
    TreeSetCheck(tree, *item, state);
    TreeUpdateRowImage(tree, rows, row);
    if (!item->Leaf) {
        // Only this folder's own children: they end at the next item of Level 0.
        for (size_t i = (size_t)item->MasterIndex + 1; i < tree.m_Items.size() && tree.m_Items[i].Level >= 1; i++) {
            TreeSetCheck(tree, tree.m_Items[i], state);
            int32_t childRow = TreeFindRow(rows, (int32_t)i);
            if (childRow >= 0) TreeUpdateRowImage(tree, rows, childRow);
        }
    } else if (item->Level > 0) {
        // A segment's change can leave its folder all checked, all unchecked or mixed, so the
        // folder is recomputed.
        TreeUpdateFolderCheck(tree, rows, item->MasterIndex);
    }
    return state;
}

void TreeUpdateFolderCheck(TREE_MODEL& tree, TREE_ROWS& rows, int32_t masterIndex)
{
    if (masterIndex < 0 || masterIndex >= (int32_t)tree.m_Items.size()) return;
    const TreeItem& item = tree.m_Items[(size_t)masterIndex];
    if (!item.Leaf || item.Level < 1) return;
    int32_t folder = masterIndex - 1;
    while (folder >= 0 && tree.m_Items[(size_t)folder].Level != 0) folder--;
    // A segment of no folder heads no children (tree order never puts one there).
    if (folder < 0 || tree.m_Items[(size_t)folder].Leaf) return;

    // Example: children checked, checked, unchecked reach checked 2 and unchecked 1, so the folder
    // becomes 2 (mixed); all checked leaves state at 1 from the last child.
    int32_t checked = 0, unchecked = 0, state = 0;
    for (size_t i = (size_t)folder + 1; i < tree.m_Items.size() && tree.m_Items[i].Level >= 1; i++) {
        state = TreeGetCheck(tree, tree.m_Items[i]) != 0 ? 1 : 0;
        (state ? checked : unchecked)++;
        if (checked && unchecked) {
            state = 2;
            break;
        }
    }
    TreeSetCheck(tree, tree.m_Items[(size_t)folder], state);
    int32_t row = TreeFindRow(rows, folder);
    if (row >= 0) TreeUpdateRowImage(tree, rows, row);
}

TREE_ZONE TreeClickZone(int32_t level, int32_t x)
{
    // Zones for x: on a Level-0 row, 0..13 is the check box, 14..16 nothing and 17..32 the
    // expander; on a child, 17..32 is the check box; from 33 on nothing.
    if (x >= 33) return TREE_ZONE_NONE;
    if (level > 0) return x >= 17 ? TREE_ZONE_CHECK : TREE_ZONE_NONE;
    if (x > 16) return TREE_ZONE_EXPAND;
    return x < 14 ? TREE_ZONE_CHECK : TREE_ZONE_NONE;
}

bool TreeLeftButtonDown(TREE_MODEL& tree, TREE_ROWS& rows, int32_t x, int32_t y)
{
    if (x >= 33) return false;
    int32_t row = rows.HitTest(x, y);
    TreeItem* item = TreeItemForRow(tree, rows, row);
    if (!item) return false;
    switch (TreeClickZone(item->Level, x)) {
    case TREE_ZONE_CHECK: TreeToggleCheck(tree, rows, row, -1); break;
    case TREE_ZONE_EXPAND: TreeToggleExpand(tree, rows, row); break;
    case TREE_ZONE_NONE: break;
    }
    return false;   // the list view still selects the row
}

bool TreeLeftDoubleClick(TREE_MODEL& tree, TREE_ROWS& rows, int32_t x, int32_t y)
{
    // Only clicks right of x = 34 toggle, so a double click on the images leaves its handling to
    // the button-down that came before it; a miss gives row -1, which is ignored.
    if (x > 34) TreeToggleExpand(tree, rows, rows.HitTest(x, y));
    return false;
}

bool TreeKeyDown(TREE_MODEL& tree, TREE_ROWS& rows, uint32_t virtualKey)
{
    switch (virtualKey) {
    case TREE_KEY_SPACE: {
        int32_t first = rows.NextSelected(-1);
        // Space is consumed even with no row selected, so the list view never handles it.
        if (first < 0) return true;
        // The first selected row toggles, and every other selected row gets the state it ended
        // with, so a mixed selection ends alike.
        int32_t state = TreeToggleCheck(tree, rows, first, -1);
        for (int32_t row = rows.NextSelected(first); row >= 0; row = rows.NextSelected(row))
            TreeToggleCheck(tree, rows, row, state);
        return true;
    }
    case TREE_KEY_LEFT:
    case TREE_KEY_RIGHT:
        // Redraw is off while rows are inserted or deleted, so the list draws the result once.
        rows.SetRedraw(false);
        if (virtualKey == TREE_KEY_LEFT)
            TreeCollapse(tree, rows, TreeSelectedIndex(rows));
        else
            TreeExpand(tree, rows, TreeSelectedIndex(rows));
        rows.SetRedraw(true);
        return true;
    default:
        return false;
    }
}

int32_t TreeCheckFromProperty(const char* text)
{
    // A null text reads as unchecked; "1" and "10" give 1, while "0" and "true" give 0.
    return text && text[0] == '1' ? 1 : 0;
}
