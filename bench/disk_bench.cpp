// One refresh of a front end's segment list, as both front ends do it: for every index,
// the segment with its disk and folder and all eight properties. 125 folders of 100
// segments each. Prints the time of one refresh in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "disk.h"
#include "disk_fill.h"

static const char* const kProperties[] = {"Folder",   "Name",     "Transmitter", "Start",
                                          "End",      "Duration", "Location",    "Selected"};

static size_t Refresh()
{
    size_t characters = 0;
    const int n = DiskSegmentCount();
    for (int i = 0; i < n; i++) {
        DISK* d = nullptr;
        FOLDER* f = nullptr;
        int folderNum = 0, segNum = 0;
        DiskSegmentByIndex(i, &d, &f, &folderNum, &segNum);
        for (const char* p : kProperties)
            characters += strlen(DiskSegmentProperty(i, p));
    }
    return characters;
}

static double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

int main()
{
    const int kFolders = 125, kSegments = 100;
    DiskResetAll();
    DISK* d = FillDisk("/cards/A001", 1);
    for (int f = 0; f < kFolders; f++) {
        char name[32];
        snprintf(name, sizeof name, "FOLDER%03d", f);
        GENERIC_DIR* entries = FillFolder(d, f, name, kSegments, kSegments + 1);
        for (int e = 1; e <= kSegments; e++) {
            entries[e] = FillEntry((uint16_t)e);
            entries[e].SizeChunks = 3000u * (uint64_t)e;
            entries[e].TimeCode = 48000ull * 3600 * 10 + 4800u * (uint64_t)e;
        }
    }
    DiskTableChanged();
    printf("segments: %d\n", DiskSegmentCount());

    std::vector<double> times;
    size_t sink = 0;
    for (int run = 0; run < 7; run++) {
        DiskTableChanged();  // every refresh pays for rebuilding what it reads
        const auto t0 = std::chrono::steady_clock::now();
        sink += Refresh();
        times.push_back(Milliseconds(t0));
    }
    std::sort(times.begin(), times.end());
    printf("refresh of %d x %d segments: median %.2f ms, best %.2f ms, worst %.2f ms (%zu)\n",
           kFolders, kSegments, times[times.size() / 2], times.front(), times.back(), sink);
    DiskResetAll();
    return 0;
}
