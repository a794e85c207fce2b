// The two-level tree of the segment list, without Win32: the items in tree order (folders,
// each followed by its segments), which of them have rows, their check states and images,
// and what clicks and keys do to them. The list view the rows live in is reached through
// TREE_ROWS, so that the same rules run under the sanitizers against a plain table.
//
// Tree order: a folder (Level 0, not a Leaf) is followed directly by its segments (Leaf,
// Level 1); a segment of no folder is a Leaf at Level 0. A folder's children end at the next
// item of Level 0. Level-0 items always have a row; a child has one while its folder is open.
#ifndef KIV_TREEMODEL_H
#define KIV_TREEMODEL_H

#include <cstdint>
#include <string>
#include <vector>

struct TreeItem {
    int32_t Level = 0;               // 0: folder, or segment of no folder; 1: segment in a folder
    bool Leaf = false;               // a segment
    int32_t Data = -1;               // the owner's: segment index, -1 for a folder; never read here
    std::vector<std::string> Columns;  // one text per list column, column 0 first
    bool Collapsed = true;           // a folder whose children have no rows
    int32_t State = 0;               // stored check: 0 unchecked, 1 checked, 2 mixed (folders only)
    int32_t MasterIndex = -1;        // the item's own index in the item list
};

// State -1 asks for the item's check (0 or 1); 0 or 1 stores it and returns it. A negative
// answer means "not handled": the item's own State is used and kept. Only Leaf items are
// passed to it.
typedef int32_t (*TREE_CHECK_CALLBACK)(TreeItem& item, int32_t state);

// Images of the image list, in the order of its bitmaps.
enum {
    TREE_IMAGE_FOLDER_CLOSED = 0,    // + 0 unchecked, 1 checked, 2 mixed
    TREE_IMAGE_FOLDER_OPEN = 3,      // + state
    TREE_IMAGE_CHILD = 6,            // segment in a folder, + 1 checked
    TREE_IMAGE_SEGMENT = 8,          // segment at Level 0, + 1 checked
    TREE_IMAGE_COUNT = 10
};

// The list rows: the list view in the window, a table in the tests. Row data is the item's
// MasterIndex. The column count is the header's.
class TREE_ROWS {
public:
    virtual ~TREE_ROWS() {}
    virtual int32_t Count() = 0;
    virtual int32_t ColumnCount() = 0;
    virtual int64_t Data(int32_t row) = 0;
    // The first row whose data is the given value, or -1.
    virtual int32_t Find(int64_t data) = 0;
    // Inserts a row at the position with its first-column text and image; the new row's
    // index, or -1.
    virtual int32_t Insert(int32_t row, const char* text, int32_t image) = 0;
    virtual void SetText(int32_t row, int32_t column, const char* text) = 0;
    virtual void SetData(int32_t row, int64_t data) = 0;
    virtual void SetImage(int32_t row, int32_t image) = 0;
    virtual void Delete(int32_t row) = 0;
    virtual void DeleteAll() = 0;
    virtual int32_t SelectedCount() = 0;
    // The next selected row after the given one (-1: from the top), or -1.
    virtual int32_t NextSelected(int32_t after) = 0;
    // The row under a client point, or -1.
    virtual int32_t HitTest(int32_t x, int32_t y) = 0;
    virtual void SetRedraw(bool redraw) = 0;
};

struct TREE_MODEL {
    std::vector<TreeItem> m_Items;   // tree order, MasterIndex = position
    TREE_CHECK_CALLBACK CheckCallback = nullptr;
};

void TreeAddItem(TREE_MODEL& tree, TREE_ROWS& rows, const TreeItem& item);
void TreeDeleteAllItems(TREE_MODEL& tree, TREE_ROWS& rows);

int32_t TreeGetCheck(TREE_MODEL& tree, TreeItem& item);
void TreeSetCheck(TREE_MODEL& tree, TreeItem& item, int32_t state);
int32_t TreeImageIndex(TREE_MODEL& tree, TreeItem& item);
// The first-column text of an item's row: two blanks per Level, then Columns[0].
std::string TreeRowText(const TreeItem& item);

void TreeInsertRow(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row, int32_t masterIndex);
void TreeUpdateRowImage(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row);
int32_t TreeFindRow(TREE_ROWS& rows, int32_t masterIndex);
// The item a row shows, or null for a row out of range or whose data names no item.
TreeItem* TreeItemForRow(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row);
// The selected row when exactly one is selected, else -1.
int32_t TreeSelectedIndex(TREE_ROWS& rows);

void TreeExpand(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row);
void TreeCollapse(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row);
void TreeToggleExpand(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row);
// Sets the row's check (a negative state toggles it) and passes a folder's on to its own
// children; returns the state applied.
int32_t TreeToggleCheck(TREE_MODEL& tree, TREE_ROWS& rows, int32_t row, int32_t state);
// Recomputes the folder of a segment in a folder from its children.
void TreeUpdateFolderCheck(TREE_MODEL& tree, TREE_ROWS& rows, int32_t masterIndex);

// What a click at a horizontal client position does on a row of the given Level.
enum TREE_ZONE { TREE_ZONE_NONE, TREE_ZONE_CHECK, TREE_ZONE_EXPAND };
TREE_ZONE TreeClickZone(int32_t level, int32_t x);

// The mouse and key rules. Each returns true when the message is consumed (the list view's
// own handling is skipped).
bool TreeLeftButtonDown(TREE_MODEL& tree, TREE_ROWS& rows, int32_t x, int32_t y);
bool TreeLeftDoubleClick(TREE_MODEL& tree, TREE_ROWS& rows, int32_t x, int32_t y);
bool TreeKeyDown(TREE_MODEL& tree, TREE_ROWS& rows, uint32_t virtualKey);

// Virtual key codes the key rule knows (the system's values).
enum { TREE_KEY_SPACE = 0x20, TREE_KEY_LEFT = 0x25, TREE_KEY_RIGHT = 0x27 };

// A segment's check from its "Selected" property text: only a leading '1' is a tick.
int32_t TreeCheckFromProperty(const char* text);

#endif
