/*
 * Builds disk-table contents in memory for tests. FillDisk takes a slot and copies in a zeroed
 * disk information carrying the family's magic. FillFolder then gives one of that slot's folders a
 * record and an entry array, and FillEntry makes entries to store in it.
 */
#include "disk_fill.h"

#include <cstring>

#include "kivplatform.h"

GENERIC_DIR FillEntry(uint16_t segIndex)
{
    GENERIC_DIR e;
    memset(&e, 0, sizeof e);
    e.Magic = DIR_MAGIC;
    e.Used = 1;
    e.SegIndex = segIndex;
    e.ChannelCount = 1;
    e.ChMask = 1;
    e.FrameRateIndex = 2;
    e.SampleRate = 48000;
    e.SamplesPerChunk = 16;
    return e;
}

DISK* FillDisk(const char* path, int isSarn)
{
    DISK* d = DiskAllocate(path);
    if (!d)
        return nullptr;
    GENERIC_DISKINFO info;
    memset(&info, 0, sizeof info);
    info.Magic = isSarn ? 0x6677 : 0x8899;
    info.IsSarn = (int16_t)(isSarn ? 1 : 0);
    info.RAW_SEGMENT_COUNT = 512;
    info.FolderCount = 125;
    info.SamplesPerChunk = 16;
    memcpy(&d->info, &info, sizeof info);
    return d;
}

GENERIC_DIR* FillFolder(DISK* d, int folderNum, const char* name, int dirCount, int held)
{
    GENERIC_FOLDER rec;
    memset(&rec, 0, sizeof rec);
    rec.Magic = 0x6677;
    rec.InUse = 1;
    rec.DirCount = (int16_t)dirCount;
    // LastSeg and SegCount both equal dirCount.
    rec.LastSeg = (uint16_t)dirCount;
    rec.SegCount = (int16_t)dirCount;
    KivStrCopy(rec.Name, sizeof rec.Name, name);
    FOLDER* f = &d->folders[folderNum];
    // The entry array is taken before the record is copied into the folder.
    GENERIC_DIR* entries = DiskFolderAlloc(f, held, 0);
    memcpy(&f->folder, &rec, sizeof rec);
    return entries;
}
