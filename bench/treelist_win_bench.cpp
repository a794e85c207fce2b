// The main window's segment-list refresh through the real list view under Wine: 125 folders
// of 100 segments each in the engine's disk table, read into the tree list as the window's
// refresh reads them (a folder row, then its segments, every folder closed, each folder's
// check recomputed from its children's "Selected" properties through the check callback).
// Then every folder is opened and closed again with the Right and Left keys. Prints
// milliseconds per pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "disk.h"
#include "disk_fill.h"
#include "treelist.h"

static const int kFolders = 125;
static const int kSegments = 100;

static int32_t Selected(TreeItem& item, int32_t state)
{
    if (!item.Leaf) return -1;
    if (state < 0 || item.Data < 0) return TreeCheckFromProperty(DiskSegmentProperty(item.Data, "Selected"));
    DiskSegmentPropertySet(item.Data, "Selected", state ? "1" : "0");
    return state;
}

static void Refresh(CTreeList& list)
{
    static const char* const kColumns[] = {"Name", "Transmitter", "Start", "End", "Duration", "Location"};
    list.DeleteAllItems();
    FOLDER* last = nullptr;
    const int n = DiskSegmentCount();
    for (int i = 0; i < n;) {
        DISK* d = nullptr;
        FOLDER* f = nullptr;
        int folderNum = 0, segNum = 0;
        DiskSegmentByIndex(i, &d, &f, &folderNum, &segNum);
        TreeItem item;
        if (f != last) {
            item.Columns = {DiskSegmentProperty(i, "Folder")};
            last = f;
        } else {
            item.Leaf = true;
            item.Data = i;
            item.Level = DiskSegmentProperty(i, "Folder")[0] ? 1 : 0;
            for (const char* p : kColumns) item.Columns.push_back(DiskSegmentProperty(i, p));
            i++;
        }
        list.AddItem(item);
    }
}

// Opens or closes every folder as the user would, with the Right or Left key on its selected
// row, from the last row up so that no row moves under the walk.
static void ExpandAll(CTreeList& list, UINT key)
{
    for (int row = list.GetItemCount() - 1; row >= 0; row--) {
        if (list.Items()[(size_t)list.GetItemData(row)].Leaf) continue;
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        list.SendMessage(WM_KEYDOWN, key, 1);
        list.SetItemState(row, 0, LVIS_SELECTED);
    }
}

template <class F>
static double Millis(F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int main()
{
    DiskResetAll();
    DISK* d = FillDisk("E:\\A001", 1);
    for (int f = 0; f < kFolders; f++) {
        char name[32];
        snprintf(name, sizeof name, "FOLDER%03d", f);
        GENERIC_DIR* entries = FillFolder(d, f, name, kSegments, kSegments + 1);
        for (int e = 1; e <= kSegments; e++) entries[e] = FillEntry((uint16_t)e);
    }
    DiskTableChanged();

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND parent = CreateWindowEx(0, "STATIC", "bench", WS_POPUP, 0, 0, 900, 400, NULL, NULL, NULL, NULL);
    CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 880, 380, parent,
                   (HMENU)1010, NULL, NULL);
    CTreeList list;
    if (!list.Init(parent, 1010)) {
        fprintf(stderr, "no list view\n");
        return 1;
    }
    list.SetCheckCallback(Selected);
    const char* titles[] = {"Segment", "Transmitter", "Start", "End", "Length", "Location"};
    for (int c = 0; c < 6; c++) list.InsertColumn(c, titles[c], LVCFMT_LEFT, 80);

    printf("segment list of %d folders x %d segments through the tree list (ms)\n", kFolders, kSegments);
    std::vector<double> refresh;
    for (int pass = 0; pass < 6; pass++) {
        // Every segment alike makes each folder's recount read all its children so far;
        // every third one checked ends those recounts at once.
        if (pass == 0) printf("all segments unchecked:\n");
        if (pass == 3) {
            std::sort(refresh.begin(), refresh.end());
            printf("refresh: median %.1f ms, best %.1f ms\nevery third segment checked:\n",
                   refresh[refresh.size() / 2], refresh.front());
            refresh.clear();
            for (int i = 0; i < DiskSegmentCount(); i += 3) DiskSegmentPropertySet(i, "Selected", "1");
        }
        refresh.push_back(Millis([&] { Refresh(list); }));
        int closedRows = list.GetItemCount();
        double open = Millis([&] { ExpandAll(list, VK_RIGHT); });
        int openRows = list.GetItemCount();
        double close = Millis([&] { ExpandAll(list, VK_LEFT); });
        printf("  refresh %7.1f (%d rows)   open all %7.1f (%d rows)   close all %7.1f\n", refresh.back(),
               closedRows, open, openRows, close);
    }
    std::sort(refresh.begin(), refresh.end());
    printf("refresh: median %.1f ms, best %.1f ms\n", refresh[refresh.size() / 2], refresh.front());
    DestroyWindow(parent);
    DiskResetAll();
    return 0;
}
