/*
 * Stores each leaf's check as "0" or "1" in gTreeSelected at its Data index; folders get -1.
 */
#include "tree_selected.h"

std::vector<std::string> gTreeSelected;

int32_t TreeSelectedCallback(TreeItem& item, int32_t state)
{
    if (!item.Leaf) return -1;
    std::string& selected = gTreeSelected.at((size_t)item.Data);
    if (state < 0) return TreeCheckFromProperty(selected.c_str());
    selected = state ? "1" : "0";
    return state;
}
