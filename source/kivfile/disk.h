// The family-independent records every loader fills, and the disk table: up to 30 loaded
// sources with their folders and segments, reached by the front ends through a flat
// segment index and named text properties.
#ifndef KIV_DISK_H
#define KIV_DISK_H

#include <cstdint>

#include "kivplatform.h"

#define MAX_DISKS 30
#define MAX_FOLDERS 126       // folder records 0..125 per source
#define LISTED_FOLDERS 125    // the segment walk looks at folders 0..124
#define MAX_DIR_ENTRIES 512   // directory entries per folder
#define DIR_MAGIC 0xBCDE
#define DIR_FLAG_SELECTED 0x0002

struct GENERIC_DISKINFO {
    uint16_t Magic;            // family magic after any byte-order fix
    int8_t SamplesPerChunk;    // recorder disks
    uint32_t CapacityLBA;
    uint32_t DirFileLBA;       // the LBA that sector 0 of "KDIR.KKK" stands for
    uint32_t FolderAreaLBA;
    uint32_t AUDstartLBA;      // wrapper file 0 begins here
    uint32_t AUDsizeLBA;       // 0 on a recorder card
    uint16_t SectorSize;
    uint32_t FolderCount;
    int16_t RAW_SEGMENT_COUNT; // directory entries per folder, at most 512
    int16_t IsSarn;            // 1 recorder, 0 transmitter
    // Transmitter cards only.
    uint16_t DirStrideTerm;    // sectors per directory entry in the distance between the two copies
    uint16_t FolderSizeTerm;   // sectors of the folder records in that distance
    uint16_t RingEntryCount;   // directory entries 1..RingEntryCount take turns in the audio ring
    int16_t CutK;              // sectors per cluster in the converter's cut (K / CutD sectors per chunk)
};

struct GENERIC_FOLDER {
    uint16_t Magic;
    uint8_t InUse;
    uint64_t DirLBA;
    int16_t FirstSeg;
    uint16_t LastSeg;
    int16_t SegCount;
    int16_t DirCount;          // entries 1..DirCount are held for the folder
    uint16_t DirCount2;        // transmitter: the word after DirCount, kept equal to it
    int64_t RingNextLBA;       // transmitter: where the next recording starts in the audio ring
    char Name[32];
};

struct GENERIC_DIR {
    uint16_t Magic;            // DIR_MAGIC in every valid entry
    uint16_t Flags;            // DIR_FLAG_SELECTED; other bits are family data
    uint16_t Used;             // 0 unused, 1 closed, 123 open when the card was taken out
    uint16_t SegIndex;
    uint8_t FileType;          // transmitter: 2 means a two-channel segment
    uint8_t ChannelCount;
    uint8_t FrameRateIndex;    // 0..6
    uint32_t SampleRate;
    uint64_t TimeCode;         // samples since midnight
    uint32_t ChMask;           // bit i = track i+1
    uint32_t UserBits;
    uint64_t BeginLBA;
    uint64_t SizeLBA;
    uint64_t SizeBytes;
    uint64_t SizeSamples;
    uint64_t SizeChunks;
    uint16_t ChunksPerBlock;   // recorder: audio chunks per 64 KB block
    uint16_t SamplesPerChunk;
    uint32_t Date;             // year << 16, month << 8, day
    uint32_t Time;             // hours << 24, minutes << 16, seconds << 8, frames
    uint32_t FileID;
    uint16_t ChannelNumber;    // transmitter: the track number the header carries
    uint16_t ChunksPerSector;  // transmitter: coded chunks in one audio sector (Q)
    uint16_t CutD;             // transmitter: chunks per cluster in the converter's cut
    uint32_t DefaultMixMask;   // recorder
    uint8_t DefaultMixLevel;   // recorder
    char Scene[16];
    char Take[8];
    char Note[32];
    char Tape[8];
    char TrackName[24][32];
    char TransmitterName[16];
};

struct FOLDER {
    GENERIC_FOLDER folder;
    GENERIC_DIR* entries;      // entries[1..DirCount]; entry 0 unused; owned by the table
    // How many entries `entries` holds (entry 0 included); set by DiskFolderAlloc. The
    // segment list never reads past it, whatever DirCount the card claims. 0 with an
    // array present means the loader allocated it itself with the disk's
    // RAW_SEGMENT_COUNT entries.
    int32_t entryCount;
};

struct DISK {
    char path[KIV_PATH_MAX];   // empty: free slot
    GENERIC_DISKINFO info;
    FOLDER folders[MAX_FOLDERS];
    // Byte-order state of this source, restored when it is made current for a conversion.
    int32_t endianSwap;
    int32_t isSarn24Disk;
};

extern DISK AllDisks[MAX_DISKS];

// Working records of the source being loaded (and, during a conversion, the current one).
extern GENERIC_DISKINFO disk;
extern GENERIC_FOLDER folder[MAX_FOLDERS];
extern GENERIC_DIR* dir;       // indexed by segment number; owned by the loader

// Frees every folder's entries, then zeroes the slot.
void DiskReset(DISK* d);
void DiskResetAll();
int DiskIsValid(const DISK* d);
DISK* DiskGetByPath(const char* path, int allowFree);
// The slot already holding path (reset), else the first free one (reset, path copied).
// Null when the table is full, path is empty or path does not fit KIV_PATH_MAX.
DISK* DiskAllocate(const char* path);
// Gives folder f of a slot a zeroed array of `count` entries (entry 0 unused) followed by
// spareBytes more, freeing any array it had. Returns the array, or null when the memory
// cannot be had. DiskReset frees it.
GENERIC_DIR* DiskFolderAlloc(FOLDER* f, int32_t count, int32_t spareBytes);
// Tells the segment list that entries' Used, folders' DirCount or entries arrays were
// changed directly after the list was read. DiskReset, DiskAllocate and DiskFolderAlloc
// do it themselves; a loader fills a slot before anything reads the list.
void DiskTableChanged();
int DiskSarnCount();

// The segment list: slots in use 0..29, folders 0..124 with entries, entries 1..DirCount
// whose Used is non-zero; the position in that walk is the segment's index.
int DiskSegmentCount();
GENERIC_DIR* DiskSegmentByIndex(int index, DISK** d, FOLDER** f, int* folderNum, int* segNum);
void DiskSegmentSelectDeselectAll(int select);
void DiskSegmentSelectAll();
void DiskSegmentUnselectAll();
// "Folder", "Name", "Transmitter", "Start", "End", "Duration", "Location", "Selected" (only
// the first letter counts, and for S the second). The text lives in one static buffer
// that the next call overwrites.
const char* DiskSegmentProperty(int index, const char* property);
void DiskSegmentPropertySet(int index, const char* property, const char* value);
int DiskSegmentFolderNum(int index);
void DiskSegmentShowAll();

// buf holds at least TIMECODE_TEXT_MAX characters.
char* SegmentStartTimecode(const DISK* d, const GENERIC_DIR* entry, char* buf);
char* SegmentEndTimecode(const DISK* d, const GENERIC_DIR* entry, char* buf);

void PrintSegInfo(int seg);
void RemoveDumbPreLeaf(char* path);

#endif
