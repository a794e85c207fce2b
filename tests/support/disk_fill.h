// Fills disk-table slots the way the card loaders do: a slot from DiskAllocate, the disk
// information and folder records copied in, each folder's entries from DiskFolderAlloc.
#ifndef KIV_TEST_DISK_FILL_H
#define KIV_TEST_DISK_FILL_H

#include <cstdint>

#include "disk.h"

// A used, valid entry: 48 kHz, index 2 (25 fps), 16 samples per chunk, one channel.
GENERIC_DIR FillEntry(uint16_t segIndex);

// Takes a slot for path and copies in a disk information with the family flag, a
// RAW_SEGMENT_COUNT of 512 and the magic of the family. Null when DiskAllocate refuses.
DISK* FillDisk(const char* path, int isSarn);

// Gives folder folderNum of the slot a record named name with DirCount dirCount and an
// array of `held` entries (entry 0 unused), all zero (unused). Returns the array.
GENERIC_DIR* FillFolder(DISK* d, int folderNum, const char* name, int dirCount, int held);

#endif
