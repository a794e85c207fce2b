/*
 * Reads the recorder's disk from a raw volume and turns its records into host-order structures.
 * ReadSectors maps a recorder LBA to a volume sector through gLbaOffset, refuses LBAs below 63 or
 * at gCapacityLBA and above, and fills the shared gSectorBuf, which ReadSectorsTo copies out. In
 * detect mode FixDiskInfo must run before FixDirEntry, because it sets the layout flags that
 * FixDirEntry follows. ReadFolderCopy reads a folder block into gFolderBlock and the directory
 * into gDir. ParseFolderBlock then overwrites the gDir entries that the block describes and fills
 * gFolders, and the listings drive both through ReadFolder.
 */
#include "kfdisk.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kfbytes.h"
#include "kfrevision.h"

KF_HANDLE gVolume = KF_BAD_HANDLE;
uint8_t* gSectorBuf = NULL;
// Starts at 63, so recorder LBA 63 maps to byte 0 of the volume until the offset is changed.
int64_t gLbaOffset = KF_FIRST_READABLE_LBA;
uint32_t gCapacityLBA = 0;
uint32_t gSrcLBA = 0;
uint64_t gVolumeBytes = 0;
FILE* gLogFile = NULL;

int gLayoutSwapPairs = 0;
int gLayoutReverseFields = 0;

FOLDER_INFO gFolders[KF_MAX_FOLDERS + 2];
KF_DIRENTRY gDir[KF_DIR_SECTORS];
uint8_t gFolderBlock[KF_FOLDER_BLOCK_BYTES + KF_SECTOR];
// Bounds both the folder count in CountDiskFolders and the last usable LBA of each folder.
uint32_t gDiskRecordCapacity = KF_DEFAULT_CAPACITY;

namespace {

// Source LBA of the last MarkError line; a new mark is printed only when gSrcLBA has moved away
// from it.
uint32_t gLastMarkLBA = 0;

// Offset and width of each multi-byte field of the disk information sector; bytes that are not
// listed, such as text, keep their order when the fields are reversed.
const KF_FIELD kDiskInfoFields[] = {{0, 2},  {2, 2},  {4, 2},  {12, 4}, {16, 4}, {20, 4}, {24, 4},
                                    {28, 4}, {32, 4}, {36, 2}, {38, 2}, {40, 2}, {44, 4}, {48, 4},
                                    {52, 4}, {56, 4}, {60, 4}, {64, 4}, {68, 4}, {72, 4}};
const KF_FIELD kDirEntryFields[] = {{0, 2},  {2, 2},  {12, 4}, {16, 8}, {24, 4}, {28, 4},
                                    {32, 8}, {40, 8}, {48, 8}, {56, 4}, {60, 4}, {64, 4}};
// Covers every multi-byte field DecodeAudHdr reads except the marker at 88, which the callers only
// test in stored order.
const KF_FIELD kAudHdrFields[] = {{0, 2},  {4, 2},  {20, 2}, {24, 2}, {26, 2}, {8, 8},  {40, 8},
                                  {16, 4}, {28, 4}, {32, 4}, {48, 4}, {52, 4}, {56, 4}, {60, 4}};
#define COUNT_OF(a) (sizeof(a) / sizeof((a)[0]))

void VLog(FILE* out, const char* format, va_list args)
{
    // Output longer than 511 characters is cut; only lines sent to stdout are copied to the log
    // file.
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    fputs(line, out);
    if (out == stdout && gLogFile)
        fputs(line, gLogFile);
}

// A text field of the entry, which need not be terminated inside its width.
void FieldText(char* out, size_t outSize, const uint8_t* field, size_t width)
{
    size_t n = 0;
    // Stops at the first zero byte, at the field width, or when only room for the terminator is
    // left in out.
    while (n < width && n + 1 < outSize && field[n])
        n++;
    memcpy(out, field, n);
    out[n] = '\0';
}

// Entry c is 681 divided by c, rounded down. For 8 channels it is 85, so ParseFolderBlock gives a
// version-8 entry of 10 clusters 85*10*32 = 27200 samples.
const int kBlocksPerCluster[KF_TRACKS + 1] = {0,  681, 340, 227, 170, 136, 113, 97, 85, 75, 68, 61, 56,
                                               52, 48,  45,  42,  40,  37,  35,  34, 32, 30, 29, 28};

void ApplyAudHdrForm(uint8_t* b, int form)
{
    // For KF_FORM_BOTH the pairs are exchanged first and the fields reversed afterwards.
    if (form == KF_FORM_PAIRS || form == KF_FORM_BOTH)
        SwapBytePairs(b, KF_AUDIO_HEADER_BYTES);
    if (form == KF_FORM_REVERSED || form == KF_FORM_BOTH)
        ReverseFields(b, kAudHdrFields, COUNT_OF(kAudHdrFields));
}

// Expects b already in native order; byte and text fields are read as they lie.
void DecodeAudHdr(const uint8_t* b, KF_AUDHDR* h)
{
    h->MagicNumber = KF_Rd16(b);
    h->AudHdrVersion = b[2];
    h->FileType = b[3];
    h->SegNum = KF_Rd16(b + 4);
    h->Byte6 = b[6];
    h->SampleNum = KF_Rd64(b + 8);
    h->SampleRate = KF_Rd32(b + 16);
    h->ChunkCount = KF_Rd16(b + 20);
    h->ChannelCount = b[22];
    h->HdrChkSum = KF_Rd16(b + 24);
    h->BytesPerChunk = KF_Rd16(b + 26);
    h->ByteSkip = KF_Rd32(b + 28);
    h->ThisLBA = KF_Rd32(b + 32);
    h->TimeCode = KF_Rd64(b + 40);
    h->ChannelMask = KF_Rd32(b + 48);
    h->NextLBA = KF_Rd32(b + 52);
    h->FileID = KF_Rd32(b + 56);
    h->UserBits = KF_Rd32(b + 60);
    FieldText(h->FolderName, sizeof h->FolderName, b + 64, 16);
    h->Marker = KF_Rd32(b + 88);
}

} // namespace

uint32_t KF_LowMask(int channels)
{
    return channels >= KF_TRACKS ? 0xFFFFFFu : (1u << channels) - 1;
}

int BlocksPerCluster(int channels)
{
    return channels >= 0 && channels <= KF_TRACKS ? kBlocksPerCluster[channels] : 0;
}

void KF_Exit(int code)
{
    fflush(stdout);
    fflush(stderr);
    if (gLogFile)
        fflush(gLogFile);
    exit(code);
}

// ---------------------------------------------------------------------------------------
// Sector reads

static uint32_t gLastReadBytes = 0;

int ReadSectors(uint32_t lba, uint32_t count)
{
    gLastReadBytes = 0;
    // 128 sectors make exactly 65536 bytes and are accepted; 129 exceed the buffer and are
    // refused.
    const uint32_t bytes = (uint32_t)(((uint64_t)count * KF_SECTOR) & 0xFFFFFF);
    if (bytes > KF_VIRTBUFSIZE) {
        ErrorMessage("err: int ReadSectors()  Virtbufsize too small\n");
        return -1;
    }
    if (lba < KF_FIRST_READABLE_LBA) {
        ErrorMessage("err: ReadSectors()  lba is less than 0x3f\n");
        return -1;
    }
    if (lba >= gCapacityLBA) {
        ErrorMessage("err: ReadSectors()  lba 0x%08X >= CapacityLBA 0x%08X\n", lba, gCapacityLBA);
        // Overwrites the first four bytes with a fixed pattern, so those bytes no longer show the
        // previous read.
        KF_Wr32(gSectorBuf, 0x99999999u);
        return -1;
    }
    // The offset may have been corrected past the LBA: no sector lies before the volume.
    const int64_t sector = (int64_t)lba - gLbaOffset;
    if (sector < 0 || !VOL_Seek(gVolume, (uint64_t)sector * KF_SECTOR)) {
        ErrorMessage("err: ReadSectors(): SetFilePointer()  error \n");
        return -1;
    }
    gLastReadBytes = VOL_Read(gVolume, gSectorBuf, bytes);
    // Behind a short read the buffer holds zeros, never the bytes of an earlier read.
    if (gLastReadBytes < bytes)
        memset(gSectorBuf + gLastReadBytes, 0, bytes - gLastReadBytes);
    // A short read returns 0 with the missing bytes already zeroed; gLastReadBytes keeps the count
    // that came.
    return gLastReadBytes == bytes ? 1 : 0;
}

uint32_t ReadSectorsBytes(void)
{
    return gLastReadBytes;
}

uint32_t VolumeEndLBA(void)
{
    if (gVolumeBytes == 0)
        return 0xFFFFFFFFu;
    // A volume of 1,024,000 bytes holds 2000 sectors, so at offset 63 the end LBA is 2063; the
    // result is clamped into 0..0xFFFFFFFF.
    const int64_t end = (int64_t)(gVolumeBytes / KF_SECTOR) + gLbaOffset;
    return end < 0 ? 0 : end > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)end;
}

int ReadSectorsTo(uint8_t* dest, uint32_t lba, uint32_t count)
{
    const int r = ReadSectors(lba, count);
    const size_t want = (size_t)count * KF_SECTOR;
    // After a refusal gLastReadBytes is 0, so dest becomes all zeros; dest must hold count*512
    // bytes.
    const size_t got = gLastReadBytes < want ? gLastReadBytes : want;
    memcpy(dest, gSectorBuf, got);
    memset(dest + got, 0, want - got);
    return r;
}

// ---------------------------------------------------------------------------------------
// Geometry

void KF_DecodeGeometry(const uint8_t* record, KF_GEOMETRY* g)
{
    g->Cylinders = KF_Rd64(record);
    g->MediaType = KF_Rd32(record + 8);
    g->TracksPerCylinder = KF_Rd32(record + 12);
    g->SectorsPerTrack = KF_Rd32(record + 16);
    g->BytesPerSector = KF_Rd32(record + 20);
}

const char* MediaText(uint32_t mediaType)
{
    static const char* const kTexts[] = {NULL,
                                         "5.25, 1.2MB,  512 bytes/sector",
                                         "3.5,  1.44MB, 512 bytes/sector",
                                         "3.5,  2.88MB, 512 bytes/sector",
                                         "3.5,  20.8MB, 512 bytes/sector",
                                         "3.5,  720KB,  512 bytes/sector",
                                         "5.25, 360KB,  512 bytes/sector",
                                         "5.25, 320KB,  512 bytes/sector",
                                         "5.25, 320KB,  1024 bytes/sector",
                                         "5.25, 180KB,  512 bytes/sector",
                                         "5.25, 160KB,  512 bytes/sector",
                                         "Removable media other than floppy",
                                         "Fixed hard disk media"};
    // Type 0 and any type past the table read as "Unknown".
    return mediaType >= 1 && mediaType < COUNT_OF(kTexts) ? kTexts[mediaType] : "Unknown";
}

void PrintGeometry(const char* drivePath, const KF_GEOMETRY* g)
{
    if (drivePath)
        printf("Geometry for Drive %s\n", drivePath);
    printf("    Media Type %s\n", MediaText(g->MediaType));
    // Only the low 32 bits of Cylinders are printed.
    printf("\n\t <Cylinders>=%d \n\t <Tracks/Cylinder>=%d \n\t <Sectors/Track>=%d\n", (int)(uint32_t)g->Cylinders,
           (int)g->TracksPerCylinder, (int)g->SectorsPerTrack);
}

uint32_t MediaRecordCount(uint32_t bytes)
{
    const uint32_t n = bytes / KF_GEOMETRY_RECORD;
    return n > KF_MEDIA_TABLE ? KF_MEDIA_TABLE : n;
}

// ---------------------------------------------------------------------------------------
// Output files

KF_HANDLE IO_Create(const char* path)
{
    const KF_HANDLE h = FILE_Create(path);
    // Only a valid handle is returned, since IO_CreateFailed ends the process.
    if (h == KF_BAD_HANDLE)
        IO_CreateFailed(path, VOL_LastError());
    return h;
}

void IO_CreateFailed(const char* path, int error)
{
    ErrorMessage("IO_Create: <%s> failed %d\n", path, error);
    KF_Exit(1);
}

int64_t MDCIO_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n)
{
    const int64_t done = FILE_Write(h, buffer, n);
    if (done < 0) {
        ErrorMessage("MDCIO_Write failed\n");
        return -1;
    }
    return done;
}

int CloseFile(KF_HANDLE h)
{
    if (!FILE_Close(h)) {
        ErrorMessage("CloseFile failed\n");
        return -1;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Log

void LogMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLog(stdout, format, args);
    va_end(args);
}

void ErrorMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLog(stderr, format, args);
    va_end(args);
}

void MarkError(void)
{
    // The delta is signed, so a mark below the previous one logs a negative distance.
    const int64_t delta = (int64_t)gSrcLBA - (int64_t)gLastMarkLBA;
    if (delta == 0)
        return;
    LogMessage("\n*b 0x%08X ", gSrcLBA);
    LogMessage("delta=%08" PRId64 "  ", delta);
    gLastMarkLBA = gSrcLBA;
}

void HexDump(const uint8_t* bytes, int lines)
{
    for (int l = 0; l < lines; l++) {
        // 48 hex characters, a space, 16 text characters, the newline and the terminator make 67
        // bytes; 16*lines input bytes are read.
        char text[16 * 3 + 1 + 16 + 2];
        size_t len = 0;
        const uint8_t* p = bytes + 16 * l;
        for (int i = 0; i < 16; i++)
            len += (size_t)snprintf(text + len, sizeof text - len, "%02X ", p[i]);
        text[len++] = ' ';
        for (int i = 0; i < 16; i++)
            text[len++] = p[i] >= 32 && p[i] <= 125 ? (char)p[i] : '.';
        text[len++] = '\n';
        text[len] = '\0';
        LogMessage("%s", text);
    }
}

// ---------------------------------------------------------------------------------------
// Records

void KF_DecodeDirEntry(const uint8_t* s, KF_DIRENTRY* e)
{
    // Zeroing first leaves every text terminated and the track names past slot 11 empty.
    memset(e, 0, sizeof *e);
    e->MagicNum = KF_Rd16(s);
    e->Used = s[4];
    e->NewFormat = s[5];
    e->Slots = s[6];
    e->ChannelCount = s[7];
    e->FrameRateIndex = s[8];
    e->SampleRate = KF_Rd32(s + 12);
    e->TimeCode = KF_Rd64(s + 16);
    e->ChMask = KF_Rd32(s + 24);
    e->UserBits = KF_Rd32(s + 28);
    e->BeginLBA = KF_Rd64(s + 32);
    e->SizeBytes = KF_Rd64(s + 40);
    e->SizeSamples = KF_Rd64(s + 48);
    e->Date = KF_Rd32(s + 56);
    e->Time = KF_Rd32(s + 60);
    e->FileID = KF_Rd32(s + 64);
    FieldText(e->Scene, sizeof e->Scene, s + 100, 16);
    FieldText(e->Take, sizeof e->Take, s + 116, 8);
    FieldText(e->Note, sizeof e->Note, s + 124, 32);
    // Names of tracks 1..11 lie at 156 + 32*t; the last one ends at 508, where FixDirEntry reads
    // the marker.
    for (int t = 0; t < KF_ENTRY_NAME_SLOTS; t++)
        FieldText(e->TrackName[t], sizeof e->TrackName[t], s + 156 + 32 * t, 32);
}

void KF_ReadAudHdr(const uint8_t* stored, KF_AUDHDR* h)
{
    uint8_t b[KF_AUDIO_HEADER_BYTES];
    // A fixed order makes no guess: the header is native only when the revision asks for the
    // marker and the marker sits at 88 in stored order, otherwise it is KF_FORM_BOTH.
    if (gRev->audioOrder != KF_ORDER_DETECT) {
        const int native = gRev->audioOrder == KF_ORDER_MARKER && KF_Rd32(stored + 88) == KF_MARKER;
        const int form = native ? KF_FORM_NATIVE : KF_FORM_BOTH;
        memcpy(b, stored, sizeof b);
        ApplyAudHdrForm(b, form);
        DecodeAudHdr(b, h);
        h->Form = form;
        return;
    }
    // In detect mode the marker alone proves native order, with no conversion needed.
    if (KF_Rd32(stored + 88) == KF_MARKER) {
        DecodeAudHdr(stored, h);
        h->Form = KF_FORM_NATIVE;
        return;
    }
    // Each order is tried on a fresh copy and the first that yields the disk magic and a rate in
    // 32000..192000 wins, so BOTH is preferred when several orders fit.
    static const int kOrders[] = {KF_FORM_BOTH, KF_FORM_PAIRS, KF_FORM_REVERSED, KF_FORM_NATIVE};
    for (int form : kOrders) {
        memcpy(b, stored, sizeof b);
        ApplyAudHdrForm(b, form);
        const uint32_t rate = KF_Rd32(b + 16);
        if (KF_Rd16(b) == KF_MAGIC_DISK && rate >= 32000 && rate <= 192000) {
            DecodeAudHdr(b, h);
            h->Form = form;
            return;
        }
    }
    memcpy(b, stored, sizeof b);
    ApplyAudHdrForm(b, KF_FORM_BOTH);
    DecodeAudHdr(b, h);
    h->Form = KF_FORM_BOTH;
}

void FixDiskInfo(uint8_t* s)
{
    // Bytes 60..63 are probed, and the position of the first non-zero one chooses the layout: 00
    // 12 00 00 selects pair swapping only. When all four bytes are zero, the flags keep their
    // earlier values, which after InitTables means native.
    const uint8_t* probe = s + 60;
    if (gRev->recordOrder != KF_ORDER_DETECT) {
        // In a fixed mode, any sector without the marker at 236 gets both conversions.
        const int native = gRev->recordOrder == KF_ORDER_MARKER && KF_Rd32(s + 236) == KF_MARKER;
        gLayoutSwapPairs = gLayoutReverseFields = !native;
    } else if (KF_Rd32(s + 236) == KF_MARKER || probe[0] != 0) {
        gLayoutSwapPairs = 0;
        gLayoutReverseFields = 0;
    } else if (probe[1] != 0) {
        gLayoutSwapPairs = 1;
        gLayoutReverseFields = 0;
    } else if (probe[2] != 0) {
        gLayoutSwapPairs = 1;
        gLayoutReverseFields = 1;
    } else if (probe[3] != 0) {
        gLayoutSwapPairs = 0;
        gLayoutReverseFields = 1;
    }
    if (gLayoutSwapPairs)
        SwapBytePairs(s, KF_SECTOR);
    if (gLayoutReverseFields)
        ReverseFields(s, kDiskInfoFields, COUNT_OF(kDiskInfoFields));
}

void FixDirEntry(uint8_t* entry)
{
    // An entry carrying the marker at 508 is taken as native, unless the revision demands both
    // conversions always.
    if (gRev->recordOrder != KF_ORDER_ALWAYS_BOTH && KF_Rd32(entry + 508) == KF_MARKER)
        return;
    const int fixed = gRev->recordOrder != KF_ORDER_DETECT;
    // In detect mode this follows the flags FixDiskInfo left; every fixed mode applies both
    // conversions to an entry without the marker.
    if (fixed || gLayoutSwapPairs)
        SwapBytePairs(entry, KF_SECTOR);
    if (fixed || gLayoutReverseFields)
        ReverseFields(entry, kDirEntryFields, COUNT_OF(kDirEntryFields));
}

// ---------------------------------------------------------------------------------------
// Folders

void InitTables(void)
{
    // Clearing the layout flags makes an all-zero probe in FixDiskInfo fall back to native order.
    memset(gFolderBlock, 0, sizeof gFolderBlock);
    memset(gDir, 0, sizeof gDir);
    memset(gFolders, 0, sizeof gFolders);
    gDiskRecordCapacity = KF_DEFAULT_CAPACITY;
    gLayoutSwapPairs = 0;
    gLayoutReverseFields = 0;
}

uint64_t FolderBaseLBA(int folder)
{
    // Each folder spans 1<<23 LBAs, with folder 1 at 0, so folder 3 starts at 16777216; folder 0
    // and below map to 0.
    return folder >= 1 ? (uint64_t)(folder - 1) << 23 : 0;
}

int CountDiskFolders(void)
{
    // The default 156000000 gives 18 whole folders with 5005056 LBAs left over; that remainder
    // exceeds 0xFFFFF, so 19 folders are counted.
    int n = (int)(gDiskRecordCapacity >> 23);
    if ((gDiskRecordCapacity & 0x7FFFFF) > 0xFFFFF)
        n++;
    return n > KF_MAX_FOLDERS ? KF_MAX_FOLDERS : n;
}

uint16_t FolderBlockSum(const uint8_t* block)
{
    // Words are read big-endian; ReadFolderCopy accepts only a block whose sum is 0 modulo 65536.
    uint16_t sum = 0;
    for (int i = 0; i < KF_FOLDER_BLOCK_BYTES / 2; i++)
        sum = (uint16_t)(sum + KF_Rd16BE(block + 2 * i));
    return sum;
}

int ReadFolderCopy(int folder, int copy)
{
    if (folder < 1 || folder > KF_MAX_FOLDERS + 1)
        return 0;
    FOLDER_INFO* f = &gFolders[folder];
    const uint64_t base = FolderBaseLBA(folder);
    // Both copies of the block and the directory sit at fixed distances from the folder's base.
    f->BlockLBA0 = base + 2048;
    f->BlockLBA1 = base + 2304;
    f->FurtherLBA = base + 48;
    f->DirLBA = base + 1072;
    // Cleared before the reads, so a failed copy leaves the folder invalid; only ParseFolderBlock
    // sets it again.
    f->Valid = 0;
    const uint64_t blockLBA = copy ? f->BlockLBA1 : f->BlockLBA0;
    // A block that could not be read whole is no block: the buffer would hold another one.
    if (blockLBA > 0xFFFFFFFFu || ReadSectorsTo(gFolderBlock, (uint32_t)blockLBA, KF_FOLDER_BLOCK_SECTORS) != 1)
        return 0;
    // The earlier revisions read the directory 4 sectors at a time. What a failed or short
    // read did not bring is zeros; the sectors it brought are kept.
    const int per = gRev->folderReadBy4 ? 4 : 1;
    // KF_DIR_SECTORS is a multiple of 4, so reading by 4 never writes past gDir.
    for (int i = 0; i < KF_DIR_SECTORS; i += per) {
        uint8_t sectors[4 * KF_SECTOR];
        const uint64_t lba = f->DirLBA + (uint64_t)i;
        if (lba > 0xFFFFFFFFu)
            memset(sectors, 0, sizeof sectors);
        else
            ReadSectorsTo(sectors, (uint32_t)lba, (uint32_t)per);
        // The directory is decoded into gDir before the block's magic and sum are checked, so a
        // rejected copy still replaces gDir.
        for (int k = 0; k < per; k++) {
            FixDirEntry(sectors + k * KF_SECTOR);
            KF_DecodeDirEntry(sectors + k * KF_SECTOR, &gDir[i + k]);
        }
    }
    if (KF_Rd16BE(gFolderBlock) != KF_MAGIC_FOLDER)
        return 0;
    if (FolderBlockSum(gFolderBlock) != 0) {
        LogMessage("folder#%d,copy#%d: Bad CheckSum \n", folder, copy);
        return 0;
    }
    // Its result is not used, because a block that reaches here has already passed the magic and
    // sum checks.
    ParseFolderBlock(folder);
    return 1;
}

int ParseFolderBlock(int n)
{
    FOLDER_INFO* f = &gFolders[n];
    const uint8_t* b = gFolderBlock;
    const uint64_t base = FolderBaseLBA(n);
    int errors = 0;
    // Read as signed, so a stored value above 0x7FFF turns negative and counts as an error below;
    // the upper clamp is 999.
    int totalSegs = (int16_t)KF_Rd16BE(b + 8);
    if (totalSegs > KF_TOTALSEGS_MAX)
        totalSegs = KF_TOTALSEGS_MAX;
    const int version = (int16_t)KF_Rd16BE(b + 2);
    f->Version = (int16_t)version;
    // The name comes from bytes 38..41 with each byte pair exchanged. A name containing a space, a
    // control byte or a non-ASCII byte is replaced by "k" and the folder number, such as "k007".
    const char name[4] = {(char)b[39], (char)b[38], (char)b[41], (char)b[40]};
    int printable = 1;
    for (char c : name)
        printable = printable && c > ' ' && c <= '~';
    if (printable) {
        memcpy(f->Name, name, 4);
        f->Name[4] = '\0';
    } else {
        MarkError();
        snprintf(f->Name, sizeof f->Name, "k%03d", n);
    }
    if (KF_Rd16BE(b) != KF_MAGIC_FOLDER)
        return -1;
    if (FolderBlockSum(b) != 0) {
        LogMessage("Error reading Folder#%d: Bad ChkSum\n", n);
        errors++;
    }
    if (totalSegs < 0) {
        LogMessage("ERROR: folder[%d].TotalSegs=%d\n", n, 0);
        totalSegs = 0;
        errors++;
    }
    if (totalSegs > KF_BLOCK_ENTRIES)
        LogMessage("Folder#%d: TotalSegs=%d, the folder block holds entries 1..%d only\n", n, totalSegs,
                   KF_BLOCK_ENTRIES);
    // Only entries 1..127 fit in the 16384-byte block at 128 bytes each, after the block's own
    // first 128 bytes.
    const int entries = totalSegs > KF_BLOCK_ENTRIES ? KF_BLOCK_ENTRIES : totalSegs;
    uint64_t audioEnd = base + 0x3000;
    for (int i = 1; i <= entries; i++) {
        const uint8_t* s = b + 128 * i;
        KF_DIRENTRY* e = &gDir[i];
        // The channel count is the low byte of a big-endian word.
        const int cc = (uint8_t)KF_Rd16BE(s + 2);
        e->ChannelCount = (uint8_t)cc;
        e->Used = KF_Rd16(s + 4) != 0;
        e->NewFormat = version > 7;
        // From version 9 the mask is read from the entry; earlier versions take tracks 1..count,
        // which is 7 for 3 channels.
        e->ChMask = version >= 9 ? KF_Rd16BE(s + 6) : KF_LowMask(cc);
        // The stored rate is half the real one, so 24000 becomes 48000; any result above 199000 is
        // replaced by 48000.
        e->SampleRate = (uint32_t)KF_Rd16BE(s + 10) * 2;
        if (e->SampleRate > 199000)
            e->SampleRate = 48000;
        // Two little-endian words form the sample count, high word first; above 48048 Hz the count
        // is doubled.
        e->TimeCode = (uint64_t)KF_Rd16(s + 12) * 65536 + KF_Rd16(s + 14);
        if (e->SampleRate > 48048)
            e->TimeCode *= 2;
        e->UserBits = (uint32_t)KF_Rd16(s + 16) << 16 | KF_Rd16(s + 18);
        // Begin and size are counted in 128-sector clusters: a start of 5 in folder 1 is LBA 640,
        // and 3 clusters are 196608 bytes.
        e->BeginLBA = base + 128ull * KF_Rd16BE(s + 20);
        const uint64_t clusters = KF_Rd16BE(s + 22);
        e->SizeBytes = clusters * KF_CLUSTER_BYTES;
        // Before version 8, a cluster counts as 5440 samples shared by the channels, so 10
        // clusters of 2 channels give 27200; zero channels give 0.
        if (version >= 8)
            e->SizeSamples = (uint64_t)BlocksPerCluster(cc) * clusters * 32;
        else
            e->SizeSamples = cc ? clusters * 5440 / (uint64_t)cc : 0;
        e->Time = (uint32_t)KF_Rd16(s) << 16 | KF_Rd16(s + 24);
        e->Date = (uint32_t)KF_Rd16(s + 28) << 16 | KF_Rd16(s + 30);
        // A mask whose bit count disagrees with the channel count is replaced by tracks 1..count,
        // and the spot is marked in the log.
        if (CountBits24(e->ChMask) != cc) {
            MarkError();
            e->ChMask = KF_LowMask(cc);
        }
        if (version < 9) {
            memset(e->Scene, 0, sizeof e->Scene);
            memset(e->Take, 0, sizeof e->Take);
            snprintf(e->Note, sizeof e->Note, "note%d", i);
            for (int t = 0; t < KF_TRACKS; t++)
                snprintf(e->TrackName[t], sizeof e->TrackName[t], "Ch%d", t + 1);
        }
        // Only the last entry moves the audio end, and only forward from base + 0x3000.
        if (i == entries && e->BeginLBA + e->SizeBytes / KF_SECTOR > audioEnd)
            audioEnd = e->BeginLBA + e->SizeBytes / KF_SECTOR;
    }
    // Entries the block does not reach hold nothing to mirror.
    for (int i = entries + 1; i < KF_DIR_SECTORS; i++)
        gDir[i].Used = 0;
    f->Valid = 1;
    f->TotalSegs = (int16_t)totalSegs;
    f->AudioEnd = audioEnd;
    f->UsedAudioSectors = audioEnd - base - 0x3000;
    // One cluster below the next folder's base, lowered to one cluster below the disk record
    // capacity when that is smaller.
    uint64_t last = FolderBaseLBA(n + 1) - 128;
    if (gDiskRecordCapacity >= 128 && last > gDiskRecordCapacity - 128u)
        last = gDiskRecordCapacity - 128u;
    f->LastUsableLBA = last;
    f->Listed = 1;
    // A folder with errors or no segments stays valid but is not listed, and its audio size is
    // reset.
    if (errors || totalSegs == 0) {
        f->UsedAudioSectors = 0;
        f->SegCount = 0;
        f->AudioEnd = base + 0x3000;
        f->Listed = 0;
    }
    return errors;
}

void TimecodeText(char* text, size_t size, uint64_t samples, uint32_t rate)
{
    if (rate == 0) {
        snprintf(text, size, "--:--:--:--");
        return;
    }
    const uint64_t hour = (uint64_t)rate * 3600, minute = (uint64_t)rate * 60;
    const uint64_t h = samples / hour;
    uint64_t rest = samples % hour;
    const uint64_t m = rest / minute;
    rest %= minute;
    const uint64_t s = rest / rate;
    rest %= rate;
    // 175752000 samples at 48000 Hz are 1 h, 1 min, 1 s and 24000 samples left; 24000 /
    // (48000/29.97) = 14.98, truncated to frame 14, giving "01:01:01:14".
    const int frames = (int)((double)rest / (rate / 29.97));
    snprintf(text, size, "%02d:%02d:%02d:%02d", (int)(h % 1000000), (int)m, (int)s, frames);
}

void PrintDirEntry(int i)
{
    if (i < 0 || i >= KF_DIR_SECTORS)
        return;
    const KF_DIRENTRY* e = &gDir[i];
    char tc[48];
    TimecodeText(tc, sizeof tc, e->TimeCode, e->SampleRate);
    LogMessage("==== seg %d ====\n", i);
    LogMessage("Used        = %d\n", e->Used);
    LogMessage("ChannelCount= %d\n", e->ChannelCount);
    LogMessage("ChMask      = $%08X\n", e->ChMask);
    LogMessage("BeginLBA    = $%09" PRIX64 "\n", e->BeginLBA);
    LogMessage("SizeBytes   = %" PRIu64 "\n", e->SizeBytes);
    LogMessage("SizeSamples = %" PRIu64 "\n", e->SizeSamples);
    LogMessage("SampleRate  = %u\n", e->SampleRate);
    LogMessage("TimeCode    = <%s> $%09" PRIX64 "\n", tc, e->TimeCode);
    LogMessage("UserBits    = $%08X\n", e->UserBits);
    // Date holds the year in its high 16 bits, the month in bits 8..15 and the day in the low
    // byte; Time prints its four bytes from the highest.
    LogMessage("Date        = %d/%d/%d (month/day/Year)\n", (int)(e->Date >> 8 & 0xFF), (int)(e->Date & 0xFF),
               (int)(e->Date >> 16));
    LogMessage("Time        = %d:%d:%d:%d \n", (int)(e->Time >> 24), (int)(e->Time >> 16 & 0xFF),
               (int)(e->Time >> 8 & 0xFF), (int)(e->Time & 0xFF));
    LogMessage("Scene = %s \n", e->Scene);
    LogMessage("Take  = %s \n", e->Take);
    LogMessage("Note  = %s \n", e->Note);
}

uint32_t RingDistance(uint32_t size, uint32_t writePos, uint32_t readPos)
{
    const int64_t d = (int64_t)writePos - (int64_t)readPos;
    // Distance forward from readPos to writePos on a ring of the given size: size 100, write 10,
    // read 90 gives 20.
    return (uint32_t)(d < 0 ? d + size : d);
}

void MakeNameSafe(char* text)
{
    for (char* p = text; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        // Control bytes, non-ASCII bytes and the listed path characters become "_", so "A/B:1"
        // becomes "A_B_1".
        if (c < 0x20 || c > 0x7E || strchr("/\\:*?\"<>|", c))
            *p = '_';
    }
}

static int ReadFolder(int folder)
{
    // The second copy is read only when the first fails.
    return ReadFolderCopy(folder, 0) || ReadFolderCopy(folder, 1);
}

void ListFolders(void)
{
    double megabytes = 0;
    // Only folders 1..19 are listed, the count CountDiskFolders gives for the default capacity.
    for (int f = 1; f <= 19; f++) {
        if (!ReadFolder(f))
            continue;
        // Sectors divided by 2000 give the megabytes printed; the total over all folders is shown
        // divided by 1000 as gigabytes.
        const int mb = (int)(gFolders[f].UsedAudioSectors / 2000);
        LogMessage("Folder#<%02d>: ", f);
        LogMessage("\"%s\" ", gFolders[f].Name);
        LogMessage("Segs=%03d  ", gFolders[f].TotalSegs);
        LogMessage("%04d Mbytes ", mb);
        LogMessage("\n");
        megabytes += mb;
    }
    LogMessage("  \t\t\t  %f Gbytes on disk\n", megabytes / 1000);
}

void ListFoldersVerbose(int start, int end)
{
    // The range is clipped to 1..99, and folders failing both copies are skipped.
    for (int f = start; f <= end && f <= KF_MAX_FOLDERS + 1; f++) {
        if (f < 1 || !ReadFolder(f))
            continue;
        // Only the entries the block holds are printed, at most 127.
        const int segs = gFolders[f].TotalSegs > KF_BLOCK_ENTRIES ? KF_BLOCK_ENTRIES : gFolders[f].TotalSegs;
        for (int i = 1; i <= segs; i++) {
            LogMessage("=== Folder %d ", f);
            PrintDirEntry(i);
            LogMessage("\n");
        }
    }
}
