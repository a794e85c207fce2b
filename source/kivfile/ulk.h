// Transmitter (Ulk) records: the stored disk information, folder record and directory entry
// as byte images with their field offsets, the play header at the start of every audio
// sector, the byte-order fixes that bring them into host order, their conversion into the
// common records, and the readers of a card's folder area and directory (ulk.cpp).
// The audio ring and the directory recovery that every load runs (ulkdir.cpp): the ring
// arithmetic, the rebuild of a segment still open when the card was taken out, and the
// removal of the segments the ring has overwritten since.
//
// A stored record is only ever read by offset through the byte helpers. After its fix
// (applied when gEndianSwap is set) every numeric field reads little-endian.
#ifndef KIV_ULK_H
#define KIV_ULK_H

#include <cstdint>

#include "disk.h"

#define ULK_SECTOR_SIZE 512
#define ULK_DISKINFO_SIZE 96
#define ULK_DIR_SIZE 212              // the stored entry at the start of a directory sector
#define ULK_PLAY_HEADER_SIZE 6
#define ULK_DISK_MAGIC 0x8899
#define ULK_DISK_MAGIC_SWAPPED 0x9988
#define ULK_SAMPLE_RATE 32000
#define ULK_TEXT_SCAN_MAX 100         // FixCorruptedString never looks further
#define ULK_CLUSTER_SECTORS 512       // a directory sector and 511 audio sectors
#define ULK_USED_CLOSED 1
#define ULK_USED_OPEN 123
#define ULK_RING_MARK 0x8000          // Used bit of the entries the ring still holds
#define ULK_NO_TIMECODE 0x9994C386u   // timecode word of an invalid play header
#define ULK_CUT_K_DEFAULT 512

// Stored records, as they came from the card.
struct ULK_DISKINFO { uint8_t bytes[ULK_SECTOR_SIZE]; };
struct ULK_FOLDER { uint8_t bytes[ULK_SECTOR_SIZE]; };
struct ULK_DIR { uint8_t bytes[ULK_DIR_SIZE]; };

// The play header in memory.
struct ULK_AUDHDR {
    uint16_t HeaderWord;   // bits 12-15: 5; bits 8-11: audio format; bits 0-7: 0
    uint32_t TimeCode;     // samples past midnight of the sector's first sample
    uint16_t Format;       // (HeaderWord >> 8) & 15
};

// Field offsets of ULK_DISKINFO (sector 0 of "KDIR.KKK").
enum {
    ULK_DI_MAGIC = 0,              // u16
    ULK_DI_SAMPLES_PER_CHUNK = 14, // u16, low byte signed
    ULK_DI_CAPACITY_LBA = 16,      // u32
    ULK_DI_DIR_FILE_LBA = 20,      // u32: the LBA sector 0 of "KDIR.KKK" stands for
    ULK_DI_FOLDER_AREA_LBA = 28,   // u32
    ULK_DI_AUD_START_LBA = 36,     // u32: first LBA of the audio ring
    ULK_DI_AUD_SIZE_LBA = 40,      // u32: sectors in the ring
    ULK_DI_FOLDER_COUNT = 62,      // i16
    ULK_DI_DIR_STRIDE_TERM = 66,   // u16
    ULK_DI_RAW_SEGMENT_COUNT = 68, // u16: directory entries per copy
    ULK_DI_RING_ENTRY_COUNT = 70,  // u16
    ULK_DI_FOLDER_SIZE_TERM = 78,  // u16
    ULK_DI_CUT_K = 80,             // i16
};

// Field offsets of ULK_FOLDER (two records one after the other).
enum {
    ULK_FO_MAGIC = 0,           // u16
    ULK_FO_IN_USE = 4,          // u16, low byte
    ULK_FO_DIR_LBA = 8,         // u32
    ULK_FO_RING_NEXT_LBA = 24,  // i32
    ULK_FO_FIRST_SEG = 28,      // u16
    ULK_FO_LAST_SEG = 30,       // u16: the newest entry
    ULK_FO_DIR_COUNT = 32,      // u16
    ULK_FO_DIR_COUNT2 = 34,     // u16
    ULK_FO_NAME = 68,           // char[16]
    ULK_FO_NAME_SIZE = 16,
};

// Field offsets of ULK_DIR.
enum {
    ULK_DE_MAGIC = 0,              // u16: 0xBCDE
    ULK_DE_USED = 6,               // u16: 0, 1 closed, 123 open
    ULK_DE_SEG_INDEX = 8,          // u16
    ULK_DE_FILE_TYPE = 10,         // u16, low byte
    ULK_DE_CHANNEL_COUNT = 14,     // u16, low byte
    ULK_DE_FRAME_RATE = 16,        // u16, low byte: 0..6
    ULK_DE_SAMPLE_RATE = 20,       // u32
    ULK_DE_CHMASK = 24,            // u32
    ULK_DE_TIMECODE = 32,          // u32
    ULK_DE_USER_BITS = 36,         // u32
    ULK_DE_BEGIN_LBA = 40,         // i32
    ULK_DE_SIZE_LBA = 44,          // i32: sectors, directory sectors included
    ULK_DE_SIZE_CHUNKS = 48,       // u32
    ULK_DE_SAMPLES_PER_CHUNK = 52, // u16
    ULK_DE_FLAGS = 54,             // u16
    ULK_DE_DATE = 60,              // u32
    ULK_DE_TIME = 64,              // u32
    ULK_DE_CHANNEL_NUMBER = 68,    // u16
    ULK_DE_FILE_ID = 72,           // u32
    ULK_DE_CHUNKS_PER_SECTOR = 80, // u16
    ULK_DE_CUT_D = 82,             // u16
    ULK_DE_SCENE = 100,            // char[16]
    ULK_DE_TAKE = 116,             // char[8]
    ULK_DE_NOTE = 124,             // char[32]
    ULK_DE_TAPE = 156,             // char[8]
    ULK_DE_TEXT164 = 164,          // char[32], cleaned but not copied
    ULK_DE_TRANSMITTER = 196,      // char[16]
};

// Field offsets of the play header in an audio sector.
enum {
    ULK_PH_WORD = 0,      // u16
    ULK_PH_TIMECODE = 2,  // u32
};

// Results of ULK_ReadFolder.
#define ULK_FOLDER_OK 1
#define ULK_FOLDER_NUMBER (-1)        // only folder 1 exists
#define ULK_FOLDER_UNREADABLE (-2)
#define ULK_FOLDER_DIR_UNREADABLE (-3) // or no newest entry
#define ULK_FOLDER_REMOVE_FAILED (-4)

// Byte-reverse each numeric field in place. The entry's fix also sets its flags to 0xFFFF
// and empties the scene, take, note and tape texts (a byte-reversed card carries them in a
// form this reader does not take).
void EndianFix_ULK_DISKINFO_struct(ULK_DISKINFO* rec);
void EndianFix_ULK_FOLDER_struct(ULK_FOLDER* rec);
void EndianFix_ULK_DIR_struct(ULK_DIR* rec);
// The three 16-bit words at the start of a play header; nothing calls it.
void EndianFix_ULK_AUDHDR_struct(uint8_t* header);

// Cleans a stored text in place, up to its first zero byte and within width (at most
// ULK_TEXT_SCAN_MAX): anything but an ASCII letter, digit, "_" or space becomes "x".
void FixCorruptedString(char* text, int32_t width);

// Clear and fill the common record. The disk information gives 1, or -1 when its magic is
// not ULK_DISK_MAGIC (after any fix); the folder gives 1. The entry is filled in every case
// (its texts cleaned in the stored record too) and gives -2 without the magic 0xBCDE, else
// -3 when the rate is not 32000, else 1.
int16_t ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(GENERIC_DISKINFO* out, ULK_DISKINFO* rec);
int16_t ULK_ConvertFromULK_FOLDERtoGENERIC_FOLDER(GENERIC_FOLDER* out, ULK_FOLDER* rec);
int16_t ULK_ConvertFromULK_DIRtoGENERIC_DIR(GENERIC_DIR* out, ULK_DIR* rec);

// ReadSectors of the audio area (the first argument is not used).
int ULK_ReadSectorsPacked(int unused, uint32_t lba, int count, uint8_t* buffer);
// The stored entry of the directory sector at lba, fixed when gEndianSwap is set.
// 1, or -1 when the sector could not be read.
int16_t ULK_ReadDirEntryLBA(ULK_DIR* entry, uint32_t lba);
// The play header at the start of an audio sector, in the card's byte order (big-endian
// when gEndianSwap is set). 1 when valid (word & 0xF0FF == 0x5000); else -1 with the
// timecode ULK_NO_TIMECODE and the format 0. The word form is the directory recovery's,
// the byte form the converter's; they read alike.
int16_t ULK_ReadPlayHeader(ULK_AUDHDR* header, const uint16_t* sectorWords);
int16_t ULK_ReadPlayHeader(ULK_AUDHDR* header, const uint8_t* sector);

// Reads both folder records and the directory of copy 0 or 1 into the working records,
// refreshes the entries' timecodes from the ring, checks the newest entry (recovering it
// when it was still open) and removes the overwritten segments. ULK_FOLDER_OK or negative.
int16_t ULK_ReadFolder(int folderNum, int copy);
// Sector 0 of "KDIR.KKK" into the working disk record; nothing calls it (the loader reads
// the disk information itself). 1; -1 short read; -2 not a transmitter card.
int16_t ULK_ReadDiskInfoSector();

// 1 when the converter's tables and arithmetic can take the entry's frame-rate index and
// sample rate; else 0, after a message naming the segment.
int ULK_CheckEntryForConversion(const GENERIC_DIR* entry);

// ---------------------------------------------------------------------------------------
// The audio ring of the current source: S = disk.AUDstartLBA, Z = disk.AUDsizeLBA,
// clusters of 512 sectors from S, each led by a directory sector.

extern GENERIC_FOLDER* gfolder;   // the folder record being worked on
extern GENERIC_DIR* gdir;         // the entry being worked on
extern int gPrintHdrCnt;          // play headers still to print (diagnostics; 0)
extern int gForceSegs;            // force a 250-entry folder (diagnostics; 0)

// Folds lba into [S, S + Z) by at most four ring sizes either way; a value still outside
// is reported ("LBA UNDERFLOW ERR", "LBA OVERFLOW ERR") and returned as it stands.
uint32_t ULK_WrapAudLBA(int64_t lba);
// The directory sector of lba's cluster.
uint32_t ULK_FloorToDirSectorLBA(uint32_t lba);
// lba + 1 when lba is a directory sector, else lba (not wrapped).
uint32_t ULK_SkipClusterSector(uint32_t lba);
// lba when it is a directory sector, else the next one in the ring (S past the end);
// an lba outside the ring gives S after "C2NDSLBA bad offset".
uint32_t ULK_CeilToNextDirSectorLBA(uint32_t lba);
// The user bits of lba's directory sector and the timecode of the play header at lba (of
// the sector after it when lba is a directory sector), read with buffer (one sector).
// 1; -1 when a sector could not be read, -2 when the play header is invalid; on failure
// the outputs are left as they were.
int16_t ULK_GetTCLBA(uint32_t* timecode, uint32_t* userBits, uint32_t lba, uint8_t* buffer);

// Entry i of the working directory into out: 1; -6 without the magic; -13 when its first
// LBA is outside the ring.
int16_t ULK_ReadDirEntryFromDisk(int16_t i, GENERIC_DIR* out);
// Rebuilds the extent, size, timecode and user bits of an open segment from the ring,
// searching from *lba (on return: the sector after its audio). The segment number, or
// -14 (first directory sector unreadable), -17 (none of its directory sectors found).
int16_t ULK_RecoverOpenSegment(int16_t segment, GENERIC_DIR* entry, uint32_t* lba);
// Recovery mode: rebuilds entry i as an open segment. i, -1 or -9.
int32_t ForceRecoverSegment(int32_t i, int32_t folderNum, uint32_t* lba);
// Checks (and, when it was open, recovers) the newest entry of the folder. Its number, 0
// for an empty folder, or -2 (folder invalid), -4 (neither closed nor open), -9 (outside
// the ring).
int16_t ULK_FindNewestDirEntry(int16_t folderNum);
// Removes the entries whose audio the ring has overwritten, trims a partly overwritten
// oldest one and numbers the survivors 1.. from the oldest. The count removed, or -1.
int16_t ULK_RemoveOldSegments(int16_t folderNum);

#endif
