// The owner's side of the tree list's checks, for tests: one "Selected" property text per
// segment (indexed by the item's Data), answered and written as the main window does.
#ifndef KIV_TEST_TREE_SELECTED_H
#define KIV_TEST_TREE_SELECTED_H

#include <string>
#include <vector>

#include "treemodel.h"

extern std::vector<std::string> gTreeSelected;
// -1 for a folder (not handled); a query reads the segment's text; 0 or 1 store "0" or "1".
int32_t TreeSelectedCallback(TreeItem& item, int32_t state);

#endif
