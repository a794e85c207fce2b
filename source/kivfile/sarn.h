// Recorder (Sarn) records: the stored disk information, folder, directory entry and audio
// block header as byte images with their field offsets; the byte-order fixes that bring
// them into host order; their conversion into the common records; the readers of a card's
// folder records and directories; and the chunk counts of a 64 KB audio block.
//
// A stored record is only ever read and written by offset through the byte helpers: cards
// come in three byte orders and several 64-bit fields are unaligned.
#ifndef KIV_SARN_H
#define KIV_SARN_H

#include <cstdint>

#include "disk.h"

#define SARN_SECTOR_SIZE 512
#define SARN_AUDIO_HEADER_SIZE 128
#define SARN_MAGIC 0x6677
#define SARN_MAGIC_WORDSWAPPED 0x7766
#define SARN_ORDER_MARKER 0x11223344u
// Byte 10 of a disk information sector as the recorder writes it in its own layout.
#define SARN_SPACE 0x20

// Stored records. Each holds the bytes as they came from the card.
struct SARN_DISKINFO { uint8_t bytes[SARN_SECTOR_SIZE]; };
struct SARN_FOLDER { uint8_t bytes[SARN_SECTOR_SIZE]; };
struct SARN_DIR { uint8_t bytes[SARN_SECTOR_SIZE]; };
struct SARN_AUDIO_HEADER { uint8_t bytes[SARN_AUDIO_HEADER_SIZE]; };

// Field offsets of SARN_DISKINFO (sector 0 of "KDIR.KKK").
enum {
    SARN_DI_MAGIC = 0,              // u16
    SARN_DI_SAMPLES_PER_CHUNK = 10, // u8
    SARN_DI_CAPACITY_LBA = 12,      // u32
    SARN_DI_DIR_BASE_LBA = 16,      // u32: the LBA sector 0 of "KDIR.KKK" stands for
    SARN_DI_FOLDER_AREA_LBA = 24,   // u32: folder i at folder area + i
    SARN_DI_AUD_START_LBA = 32,     // u32: wrapper file 0 begins here
    SARN_DI_ORDER_HINT = 56,        // u32: below 255 read little-endian: little-endian record
    SARN_DI_FOLDER_COUNT = 60,      // u32
    SARN_DI_MARKER = 236,           // u32
};

// Field offsets of SARN_FOLDER.
enum {
    SARN_FO_MAGIC = 0,        // u16
    SARN_FO_IN_USE = 4,       // u8
    SARN_FO_DIR_LBA = 24,     // u64
    SARN_FO_FIRST_SEG = 64,   // u16
    SARN_FO_TOTAL_SEGS = 66,  // u16
    SARN_FO_DIR_COUNT = 68,   // u16
    SARN_FO_MARKER = 92,      // u32
    SARN_FO_NAME = 102,       // char[32]
    SARN_FO_NAME_SIZE = 32,
};

// Field offsets of SARN_DIR (one 512-byte sector per segment slot).
enum {
    SARN_DE_MAGIC = 0,            // u16
    SARN_DE_USED = 4,             // i8
    SARN_DE_FILE_TYPE = 5,        // u8
    SARN_DE_CHANNEL_COUNT = 7,    // u8
    SARN_DE_FRAME_RATE = 8,       // u8
    SARN_DE_SAMPLE_RATE = 12,     // u32
    SARN_DE_TIMECODE = 16,        // u64
    SARN_DE_CHMASK = 24,          // u32
    SARN_DE_USER_BITS = 28,       // u32
    SARN_DE_BEGIN_LBA = 32,       // u64
    SARN_DE_SIZE_BYTES = 40,      // u64
    SARN_DE_SIZE_SAMPLES = 48,    // u64
    SARN_DE_DATE = 56,            // u32
    SARN_DE_TIME = 60,            // u32
    SARN_DE_FILE_ID = 64,         // u32
    SARN_DE_SIZE_LBA = 72,        // u64
    SARN_DE_SEG_NUM = 80,         // u16
    SARN_DE_MIX_LEVEL = 91,       // u8
    SARN_DE_MIX_MASK = 92,        // u32
    SARN_DE_SCENE = 100,          // char[16]
    SARN_DE_TAKE = 116,           // char[8]
    SARN_DE_NOTE = 124,           // char[32]
    SARN_DE_TRACK_NAMES = 156,    // 336 bytes in one of three layouts (GetChName)
    SARN_DE_TRACK_NAMES_SIZE = 336,
    SARN_DE_MARKER = 508,         // u32
};

// Field offsets of SARN_AUDIO_HEADER (the first 128 bytes of every 64 KB audio block).
enum {
    SARN_AH_MAGIC = 0,            // u16
    SARN_AH_VERSION = 2,          // u8
    SARN_AH_FILE_TYPE = 3,        // u8
    SARN_AH_SEG_NUM = 4,          // u16
    SARN_AH_SAMPLE_NUM = 8,       // u64
    SARN_AH_SAMPLE_RATE = 16,     // u32
    SARN_AH_CHUNK_COUNT = 20,     // u16
    SARN_AH_CHANNEL_COUNT = 22,   // u8
    SARN_AH_CHECKSUM = 24,        // u16
    SARN_AH_BYTES_PER_CHUNK = 26, // u16
    SARN_AH_BYTE_SKIP = 28,       // u32
    SARN_AH_THIS_LBA = 32,        // u32
    SARN_AH_TIMECODE = 40,        // u64
    SARN_AH_CHANNEL_MASK = 48,    // u32
    SARN_AH_NEXT_LBA = 52,        // u32
    SARN_AH_FILE_ID = 56,         // u32
    SARN_AH_USER_BITS = 60,       // u32
    SARN_AH_FOLDER_NAME = 64,     // char[16]
    SARN_AH_MARKER = 88,          // u32
};

// Byte-order modes of an audio block header (FixAudHdrSwapMode).
#define SARN_AUDHDR_HOST 0
#define SARN_AUDHDR_WORDSWAPPED 1
#define SARN_AUDHDR_REVERSED 2
#define SARN_AUDHDR_BOTH 3

// Field-reverse each numeric field in place, unless the record's marker already reads
// SARN_ORDER_MARKER (so a second fix of a record that carries the marker does nothing).
void EndianFix_SARN_DISKINFO_struct(SARN_DISKINFO* rec);
void EndianFix_SARN_FOLDER_struct(SARN_FOLDER* rec);
void EndianFix_SARN_DIR_struct(SARN_DIR* rec);
void EndianFix_SARN_AUDHDR_struct(SARN_AUDIO_HEADER* rec);

// The conversions bring the stored record into host order in place (this is the one place
// a recorder record is normalised) and fill the common record.
// Sets gIsSarn24Disk from byte 10 of the stored sector. Returns 1.
int32_t SARN_ConvertFromSARN_DISKINFOtoGENERIC_DISKINFO(GENERIC_DISKINFO* out, SARN_DISKINFO* rec);
// Returns 1.
int32_t SARN_ConvertFromSARN_FOLDERtoGENERIC_FOLDER(GENERIC_FOLDER* out, SARN_FOLDER* rec);
// Returns 1, or -2 for an entry without the magic 0xBCDE or on a disk whose samples per chunk
// is not positive (the entry is copied, its chunk fields stay 0).
int32_t SARN_ConvertFromSARN_DIRtoGENERIC_DIR(GENERIC_DIR* out, SARN_DIR* rec);

// Reads and converts folder record `index` of the card being loaded into `out`.
// Returns 1, or -2 when the sector could not be read whole.
int32_t SARN_ReadFolderStruct(GENERIC_FOLDER* out, int32_t index);
// Reads and converts the directory of folder `index` (working record folder[index]) into
// entries[0 .. RAW_SEGMENT_COUNT-1]. Returns RAW_SEGMENT_COUNT; 0 when the folder has no
// directory to read; -3 when a sector could not be read whole (the entries read before it
// are kept, the others are left as they were).
int32_t SARN_ReadDirStructs(GENERIC_DIR* entries, int32_t index);

// Track `track`'s name as stored in the directory entry (buf holds at least 32 bytes).
// Always NUL-terminated; empty when the entry's layout has no such track.
void GetChName(char* buf, int32_t track, const SARN_DIR* rec);
// Track `track`'s name from a common entry (buf holds at least 32 bytes); empty for a
// track outside 0..23.
void GetChName(char* buf, int32_t track, const GENERIC_DIR* entry);

// Chunks of one 64 KB audio block, by channel count.
extern const int16_t ChunkCountLUT_PCM[25];
extern int16_t ChunkCountLUT_KIV6[18];
extern int16_t ChunkCountLUT_KIV7[18];
extern int16_t ChunkCountLUT_KIV8[18];
extern int16_t ChunkCountLUT_KIV9[18];

// Chunks per 64 KB block for a file type and channel count; 0 for a channel count outside
// the table of that type.
int32_t SARN_CalcChunksPerCluster(int32_t fileType, int32_t channels);
void SARN_FillChunkCountLutKivFile(int32_t fileType, int16_t* table);
// Bytes per track in one chunk (96 for every type).
int32_t SARN_CalcBytesPerChunk(int32_t fileType);

// Tells the header's byte-order mode (SARN_AUDHDR_*); with apply, brings the header into
// host order and returns SARN_AUDHDR_HOST.
int32_t FixAudHdrSwapMode(SARN_AUDIO_HEADER* hdr, bool apply);
bool AudHdrByteSkipIsBad(uint32_t skip);
int32_t SARN_RecoverOpenSegment(int32_t segment);

#endif
