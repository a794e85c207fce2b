// The recorder's disk as the recovery tool reads it: sector reads at the recorder's own LBAs
// over the raw volume (one process-wide 64 KB sector buffer, an LBA offset and the capacity
// bound), the output-file operations, the log, and the disk structures: the disk information
// sector, the folder blocks and directory, the audio cluster header, their four byte-order
// layouts, the folder read and the folder listings.
#ifndef KF_DISK_H
#define KF_DISK_H

#include <cstdint>
#include <cstdio>

#include "kfvolume.h"

#if defined(__GNUC__)
#define KF_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define KF_PRINTF(f, a)
#endif

#define KF_SECTOR 512
#define KF_CLUSTER_SECTORS 128
#define KF_CLUSTER_BYTES 65536
#define KF_VIRTBUFSIZE 65536
#define KF_FIRST_READABLE_LBA 63
#define KF_DEFAULT_CAPACITY 156000000u
#define KF_MAX_FOLDERS 98
#define KF_FOLDER_BLOCK_BYTES 16384
#define KF_FOLDER_BLOCK_SECTORS 32
#define KF_DIR_SECTORS 896
// Entries 1..127 fit behind the block's first 128 bytes.
#define KF_BLOCK_ENTRIES 127
#define KF_TOTALSEGS_MAX 999
#define KF_AUDIO_HEADER_BYTES 128
#define KF_MAGIC_DISK 0x6677
#define KF_MAGIC_FOLDER 0x4321
#define KF_MAGIC_DIR 0xBCDE
#define KF_MARKER 0x11223344u
#define KF_TRACKS 24
// Track-name slots that lie inside the 512-byte entry (tracks 1..11).
#define KF_ENTRY_NAME_SLOTS 11

// ---- process-wide volume state ----
extern KF_HANDLE gVolume;
extern uint8_t* gSectorBuf;   // KF_VIRTBUFSIZE bytes
extern int64_t gLbaOffset;    // recorder LBA minus volume sector
extern uint32_t gCapacityLBA; // every read at or above it is refused
extern uint32_t gSrcLBA;      // the mirror's current source LBA, for MarkError
extern uint64_t gVolumeBytes; // the volume's size, 0 while unknown
extern FILE* gLogFile;

// Ends the process with the code after flushing what was printed.
[[noreturn]] void KF_Exit(int code);

// 1 when all bytes came, 0 on a short or failed read (what did not come reads as zeros),
// -1 when refused.
int ReadSectors(uint32_t lba, uint32_t count);
// The bytes the last ReadSectors brought (0 after a refusal).
uint32_t ReadSectorsBytes(void);
// The first LBA behind the volume's last sector at the current offset; 0xFFFFFFFF while the
// volume's size is unknown.
uint32_t VolumeEndLBA(void);
// ReadSectors, then copies what was read (never more) to dest; the rest of the count*512
// bytes of dest are zeroed. Returns the ReadSectors result.
int ReadSectorsTo(uint8_t* dest, uint32_t lba, uint32_t count);

// ---- geometry records ----
struct KF_GEOMETRY {
    uint64_t Cylinders;
    uint32_t MediaType;
    uint32_t TracksPerCylinder;
    uint32_t SectorsPerTrack;
    uint32_t BytesPerSector;
};
#define KF_MEDIA_TABLE 20
void KF_DecodeGeometry(const uint8_t* record, KF_GEOMETRY* g);
const char* MediaText(uint32_t mediaType);
// drivePath may be NULL (no drive line).
void PrintGeometry(const char* drivePath, const KF_GEOMETRY* g);
// Number of whole records in a media-type reply of `bytes` bytes, at most KF_MEDIA_TABLE.
uint32_t MediaRecordCount(uint32_t bytes);

// ---- output files ----
// Fatal on failure (message, exit code 1).
KF_HANDLE IO_Create(const char* path);
// The message of a file that cannot be created (error: the system's code), then exit code 1.
[[noreturn]] void IO_CreateFailed(const char* path, int error);
int64_t MDCIO_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n);
int CloseFile(KF_HANDLE h);

// ---- log ----
void LogMessage(const char* format, ...) KF_PRINTF(1, 2);
void ErrorMessage(const char* format, ...) KF_PRINTF(1, 2); // standard error only
void MarkError(void);
void HexDump(const uint8_t* bytes, int lines);

// ---- records ----
struct KF_DIRENTRY {
    uint16_t MagicNum;
    uint8_t Used;
    uint8_t NewFormat;
    uint8_t Slots;
    uint8_t ChannelCount;
    uint8_t FrameRateIndex;
    uint32_t SampleRate;
    uint64_t TimeCode;
    uint32_t ChMask;
    uint32_t UserBits;
    uint64_t BeginLBA;
    uint64_t SizeBytes;
    uint64_t SizeSamples;
    uint32_t Date;
    uint32_t Time;
    uint32_t FileID;
    char Scene[17];
    char Take[9];
    char Note[33];
    char TrackName[KF_TRACKS][33];
};

// Directory entry in host order from its normalised 512-byte sector (texts bounded).
void KF_DecodeDirEntry(const uint8_t* sector, KF_DIRENTRY* e);

enum KF_FORM {
    KF_FORM_NATIVE,   // little-endian fields (the marker)
    KF_FORM_PAIRS,    // the bytes of every 16-bit word exchanged
    KF_FORM_BOTH,     // big-endian fields with their word bytes exchanged
    KF_FORM_REVERSED, // big-endian fields
};

struct KF_AUDHDR {
    uint16_t MagicNumber;
    uint8_t AudHdrVersion;
    uint8_t FileType;
    uint16_t SegNum;
    uint8_t Byte6;
    uint64_t SampleNum;
    uint32_t SampleRate;
    uint16_t ChunkCount;
    uint8_t ChannelCount;
    uint16_t HdrChkSum;
    uint16_t BytesPerChunk;
    uint32_t ByteSkip;
    uint32_t ThisLBA;
    uint64_t TimeCode;
    uint32_t ChannelMask;
    uint32_t NextLBA;
    uint32_t FileID;
    uint32_t UserBits;
    char FolderName[17];
    uint32_t Marker;
    int Form; // KF_FORM of the stored header
};

// The one reader of a cluster's stored header, for the searches, the scan and the mirror:
// finds its byte order (the marker, else the order in which the magic and a sample rate of
// 32000..192000 read true) and decodes it into host order. A header no order explains is
// decoded as field-reversed with its word bytes exchanged (its magic then fails).
void KF_ReadAudHdr(const uint8_t* stored, KF_AUDHDR* h);

// Layout of the disk records, set by FixDiskInfo.
extern int gLayoutSwapPairs;
extern int gLayoutReverseFields;
void FixDiskInfo(uint8_t* sector);
void FixDirEntry(uint8_t* entry);

// ---- folders ----
struct FOLDER_INFO {
    uint8_t Valid;
    uint64_t BlockLBA0;
    uint64_t BlockLBA1;
    uint64_t FurtherLBA;
    uint64_t DirLBA;
    uint64_t UsedAudioSectors;
    uint64_t LastUsableLBA;
    uint64_t AudioEnd;
    int16_t TotalSegs;
    int16_t LastSegNum;
    int16_t SegCount;
    int16_t Version;
    uint8_t Listed;
    char Name[8];
};
extern FOLDER_INFO gFolders[KF_MAX_FOLDERS + 2]; // indexed 1..99
extern KF_DIRENTRY gDir[KF_DIR_SECTORS];
extern uint8_t gFolderBlock[KF_FOLDER_BLOCK_BYTES + KF_SECTOR];
extern uint32_t gDiskRecordCapacity;

// floor(681 / channels) for 1..24, else 0.
int BlocksPerCluster(int channels);
// The mask of tracks 1..channels (all 24 from 24 on).
uint32_t KF_LowMask(int channels);

void InitTables(void);
uint64_t FolderBaseLBA(int folder);
int CountDiskFolders(void);
uint16_t FolderBlockSum(const uint8_t* block);
int ReadFolderCopy(int folder, int copy);
int ParseFolderBlock(int folder);
void PrintDirEntry(int i);
// "hh:mm:ss:ff" at 29.97 frames; "--:--:--:--" for a rate of 0.
void TimecodeText(char* text, size_t size, uint64_t samples, uint32_t rate);
uint32_t RingDistance(uint32_t size, uint32_t writePos, uint32_t readPos);
// Makes a text safe as part of one file name, in place.
void MakeNameSafe(char* text);

// Folder listing of -D (folders 1..19) and verbose listing of -D2 (start..end).
void ListFolders(void);
void ListFoldersVerbose(int start, int end);

#endif
