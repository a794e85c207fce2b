/*
 * Reads a card's disk-info sector, its folder records and its directory entries, brings them into
 * host byte order when the card's order differs, and converts them into the GENERIC_ records the
 * rest of the program works on. ULK_ReadDiskInfoSector comes first: it fills disk and sets
 * gEndianSwap, and every later read and fix consults both. ULK_ReadFolder then reads the two
 * folder records and one sector per directory entry of the chosen copy into folder and dir. It
 * replaces the entries' timecodes with those read from the audio ring, names the folder after the
 * newest entry and removes old segments. The conversions validate magic numbers and rates and
 * clean the texts in place.
 */
#include "ulk.h"

#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "input.h"
#include "kivmain.h"
#include "timecode.h"

// ULK_ReadPlayHeader prints a header's values while this is above 0 and counts it down once per
// header printed.
int gPrintHdrCnt = 0;
// When non-zero, ULK_ReadFolder replaces folder[1]'s segment range with 1 to 250 after reading it.
int gForceSegs = 0;

// ---------------------------------------------------------------------------------------
// Byte-order fixes: each numeric field reversed once at its own width; texts and the bytes
// no reader looks at are left alone.

static const uint16_t kDi16[] = {0, 2, 4, 6, 8, 10, 12, 14, 44, 46, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82};
// Byte offsets of the disk-info record's 32-bit fields. EndianSwapFields takes them together with
// the 16-bit list above and reverses each field once.
static const uint16_t kDi32[] = {16, 20, 24, 28, 32, 36, 40, 48, 52, 56, 84, 88, 92};
static const FIELD_LIST kDiskInfoFields = {kDi16, FIELD_COUNT(kDi16), kDi32, FIELD_COUNT(kDi32), NULL, 0};

static const uint16_t kFo16[] = {0, 2, 4, 6, 28, 30, 32, 34, 36, 38, 64, 66};
static const uint16_t kFo32[] = {8, 12, 16, 20, 24, 40, 44, 48, 52, 56, 60};
static const FIELD_LIST kFolderFields = {kFo16, FIELD_COUNT(kFo16), kFo32, FIELD_COUNT(kFo32), NULL, 0};

static const uint16_t kDe16[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 28, 30, 52, 54, 56, 58, 68, 70, 80, 82, 88, 90, 92, 94};
static const uint16_t kDe32[] = {20, 24, 32, 36, 40, 44, 48, 60, 64, 72, 76, 84};
static const FIELD_LIST kDirFields = {kDe16, FIELD_COUNT(kDe16), kDe32, FIELD_COUNT(kDe32), NULL, 0};

void EndianFix_ULK_DISKINFO_struct(ULK_DISKINFO* rec)
{
    KIV_ASSERT(rec);
    EndianSwapFields(rec->bytes, kDiskInfoFields);
}

void EndianFix_ULK_FOLDER_struct(ULK_FOLDER* rec)
{
    KIV_ASSERT(rec);
    EndianSwapFields(rec->bytes, kFolderFields);
}

void EndianFix_ULK_DIR_struct(ULK_DIR* rec)
{
    KIV_ASSERT(rec);
    EndianSwapFields(rec->bytes, kDirFields);
    // On a card read in swapped order, the flags word is set to all ones and the scene, take, note
    // and tape texts start with a terminator.
    wr2(rec->bytes + ULK_DE_FLAGS, 0xFFFF);
    rec->bytes[ULK_DE_SCENE] = 0;
    rec->bytes[ULK_DE_TAKE] = 0;
    rec->bytes[ULK_DE_NOTE] = 0;
    rec->bytes[ULK_DE_TAPE] = 0;
}

// Reverses every 16-bit word of the header's first ULK_PLAY_HEADER_SIZE bytes.
void EndianFix_ULK_AUDHDR_struct(uint8_t* header)
{
    KIV_ASSERT(header);
    for (int i = 0; i < ULK_PLAY_HEADER_SIZE; i += 2)
        EndianSwap(header + i, 2);
}

// ---------------------------------------------------------------------------------------
// Conversions.

void FixCorruptedString(char* text, int32_t width)
{
    // Any byte that is not a letter, digit, underscore or space becomes 'x', up to the first
    // terminator or the width; "Sc-1" becomes "Scx1". The width is capped at ULK_TEXT_SCAN_MAX.
    KIV_ASSERT(text);
    if (width > ULK_TEXT_SCAN_MAX)
        width = ULK_TEXT_SCAN_MAX;
    for (int32_t i = 0; i < width && text[i]; i++) {
        unsigned char c = (unsigned char)text[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
        if (!ok)
            text[i] = 'x';
    }
}

// out is filled even when the magic number is wrong. The result is 1 for the disk magic and -1
// otherwise.
int16_t ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(GENERIC_DISKINFO* out, ULK_DISKINFO* rec)
{
    KIV_ASSERT(out);
    KIV_ASSERT(rec);
    memset(out, 0, sizeof *out);
    const uint8_t* b = rec->bytes;
    out->Magic = rdU16(b + ULK_DI_MAGIC);
    out->SamplesPerChunk = (int8_t)b[ULK_DI_SAMPLES_PER_CHUNK];
    out->CapacityLBA = rdU32(b + ULK_DI_CAPACITY_LBA);
    out->DirFileLBA = rdU32(b + ULK_DI_DIR_FILE_LBA);
    out->FolderAreaLBA = rdU32(b + ULK_DI_FOLDER_AREA_LBA);
    out->AUDstartLBA = rdU32(b + ULK_DI_AUD_START_LBA);
    out->AUDsizeLBA = rdU32(b + ULK_DI_AUD_SIZE_LBA);
    out->SectorSize = ULK_SECTOR_SIZE;
    // The count is sign-extended from 16 bits before being stored unsigned, so 0xFFFF becomes
    // 0xFFFFFFFF.
    out->FolderCount = (uint32_t)(int32_t)(int16_t)rdU16(b + ULK_DI_FOLDER_COUNT);
    out->RAW_SEGMENT_COUNT = (int16_t)rdU16(b + ULK_DI_RAW_SEGMENT_COUNT);
    out->IsSarn = 0;
    out->DirStrideTerm = rdU16(b + ULK_DI_DIR_STRIDE_TERM);
    out->FolderSizeTerm = rdU16(b + ULK_DI_FOLDER_SIZE_TERM);
    out->RingEntryCount = rdU16(b + ULK_DI_RING_ENTRY_COUNT);
    // Cards that leave the cut constant unset are cut with a cluster's 512 sectors, in
    // either byte order.
    out->CutK = (int16_t)rdU16(b + ULK_DI_CUT_K);
    // Zero and negative values both take the default.
    if (out->CutK < 1)
        out->CutK = ULK_CUT_K_DEFAULT;
    return out->Magic == ULK_DISK_MAGIC ? 1 : -1;
}

// Copies a stored text of `width` bytes into a terminated buffer of at least width + 1.
static void TerminatedText(char* dst, const uint8_t* src, int width)
{
    int n = 0;
    while (n < width && src[n])
        n++;
    memcpy(dst, src, (size_t)n);
    dst[n] = 0;
}

// No magic number is checked here, so the result is always 1.
int16_t ULK_ConvertFromULK_FOLDERtoGENERIC_FOLDER(GENERIC_FOLDER* out, ULK_FOLDER* rec)
{
    KIV_ASSERT(out);
    KIV_ASSERT(rec);
    memset(out, 0, sizeof *out);
    const uint8_t* b = rec->bytes;
    out->Magic = rdU16(b + ULK_FO_MAGIC);
    out->InUse = b[ULK_FO_IN_USE];
    out->DirLBA = rdU32(b + ULK_FO_DIR_LBA);
    out->RingNextLBA = (int32_t)rdU32(b + ULK_FO_RING_NEXT_LBA);
    out->FirstSeg = (int16_t)rdU16(b + ULK_FO_FIRST_SEG);
    out->LastSeg = rdU16(b + ULK_FO_LAST_SEG);
    // The segment count is taken from LastSeg, not from a separate field.
    out->SegCount = (int16_t)out->LastSeg;
    out->DirCount = (int16_t)rdU16(b + ULK_FO_DIR_COUNT);
    out->DirCount2 = rdU16(b + ULK_FO_DIR_COUNT2);
    TerminatedText(out->Name, b + ULK_FO_NAME, ULK_FO_NAME_SIZE);
    return 1;
}

// The whole record is filled before any check, so callers see the fields even when the result is
// -2 (wrong magic) or -3 (a sample rate other than ULK_SAMPLE_RATE).
int16_t ULK_ConvertFromULK_DIRtoGENERIC_DIR(GENERIC_DIR* out, ULK_DIR* rec)
{
    KIV_ASSERT(out);
    KIV_ASSERT(rec);
    memset(out, 0, sizeof *out);
    uint8_t* b = rec->bytes;
    out->Magic = rdU16(b + ULK_DE_MAGIC);
    out->Used = rdU16(b + ULK_DE_USED);
    out->SegIndex = rdU16(b + ULK_DE_SEG_INDEX);
    out->FileType = b[ULK_DE_FILE_TYPE];
    out->ChannelCount = b[ULK_DE_CHANNEL_COUNT];
    out->FrameRateIndex = b[ULK_DE_FRAME_RATE];
    out->SampleRate = rdU32(b + ULK_DE_SAMPLE_RATE);
    out->ChMask = rdU32(b + ULK_DE_CHMASK);
    out->TimeCode = rdU32(b + ULK_DE_TIMECODE);
    out->UserBits = rdU32(b + ULK_DE_USER_BITS);
    // The LBAs are sign-extended from 32 bits, so 0xFFFFFFFF becomes the largest uint64_t.
    out->BeginLBA = (uint64_t)(int64_t)(int32_t)rdU32(b + ULK_DE_BEGIN_LBA);
    out->SizeLBA = (uint64_t)(int64_t)(int32_t)rdU32(b + ULK_DE_SIZE_LBA);
    out->SizeChunks = rdU32(b + ULK_DE_SIZE_CHUNKS);
    out->SamplesPerChunk = rdU16(b + ULK_DE_SAMPLES_PER_CHUNK);
    out->Flags = rdU16(b + ULK_DE_FLAGS);
    out->Date = rdU32(b + ULK_DE_DATE);
    out->Time = rdU32(b + ULK_DE_TIME);
    out->ChannelNumber = rdU16(b + ULK_DE_CHANNEL_NUMBER);
    out->FileID = rdU32(b + ULK_DE_FILE_ID);
    out->ChunksPerSector = rdU16(b + ULK_DE_CHUNKS_PER_SECTOR);
    out->CutD = rdU16(b + ULK_DE_CUT_D);

    // Each text is cleaned within its own field, so one without a terminator never spills
    // into the next.
    static const struct {
        int offset;
        int width;
    } kTexts[] = {{ULK_DE_SCENE, 16}, {ULK_DE_TAKE, 8},         {ULK_DE_NOTE, 32},
                  {ULK_DE_TAPE, 8},   {ULK_DE_TRANSMITTER, 16}, {ULK_DE_TEXT164, 32}};
    // Cleans the texts in rec itself, before any of them is copied out.
    for (const auto& t : kTexts)
        FixCorruptedString((char*)b + t.offset, t.width);
    // Kept whole like the recorder's texts: a scene, take, note or tape name may fill its
    // field, and every reader of the common record bounds them by the field's width.
    memcpy(out->Scene, b + ULK_DE_SCENE, sizeof out->Scene);
    memcpy(out->Take, b + ULK_DE_TAKE, sizeof out->Take);
    memcpy(out->Note, b + ULK_DE_NOTE, sizeof out->Note);
    memcpy(out->Tape, b + ULK_DE_TAPE, sizeof out->Tape);
    // One byte longer than the field, so that a name filling the whole field still gets its
    // terminator.
    char name[sizeof out->TransmitterName + 1];
    TerminatedText(name, b + ULK_DE_TRANSMITTER, (int)sizeof out->TransmitterName);
    DeleteTrailingUnderscores(name);
    // The name is copied without its terminator. The rest of the field stays zero from the memset
    // above.
    memcpy(out->TransmitterName, name, strlen(name));
    KivStrCopy(out->TrackName[0], (int)sizeof out->TrackName[0], name);

    // Example: 10 chunks of 1024 samples give SizeSamples 10240.
    out->SizeBytes = out->SizeLBA * ULK_SECTOR_SIZE;
    out->SizeSamples = out->SizeChunks * out->SamplesPerChunk;
    if (out->Magic != DIR_MAGIC)
        return -2;
    if (out->SampleRate != ULK_SAMPLE_RATE)
        return -3;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Readers.

int ULK_ReadSectorsPacked(int unused, uint32_t lba, int count, uint8_t* buffer)
{
    (void)unused;
    KIV_ASSERT(buffer);
    // Passes ReadSectors' result on unchanged.
    return ReadSectors(buffer, lba, count);
}

// Reads one whole sector and keeps its first ULK_DIR_SIZE bytes. The result is -1 unless exactly
// one sector came back.
int16_t ULK_ReadDirEntryLBA(ULK_DIR* entry, uint32_t lba)
{
    KIV_ASSERT(entry);
    uint8_t sector[ULK_SECTOR_SIZE];
    if (ReadSectors(sector, lba, 1) != 1)
        return -1;
    memcpy(entry->bytes, sector, ULK_DIR_SIZE);
    if (gEndianSwap)
        EndianFix_ULK_DIR_struct(entry);
    return 1;
}

int16_t ULK_ReadPlayHeader(ULK_AUDHDR* header, const uint8_t* sector)
{
    KIV_ASSERT(header);
    KIV_ASSERT(sector);
    // On a card in swapped order, the header's fields are read big-endian instead of swapped
    // afterwards.
    if (gEndianSwap) {
        header->HeaderWord = rdU16BE(sector + ULK_PH_WORD);
        header->TimeCode = rdU32BE(sector + ULK_PH_TIMECODE);
    } else {
        header->HeaderWord = rdU16(sector + ULK_PH_WORD);
        header->TimeCode = rdU32(sector + ULK_PH_TIMECODE);
    }
    header->Format = (uint16_t)((header->HeaderWord >> 8) & 15);
    // The header is valid when the top nibble is 5 and the low byte is 0; bits 8 to 11 are free
    // and give Format. For example, 0x5300 passes with Format 3, while 0x5301 fails and clears the
    // timecode and format.
    if ((header->HeaderWord & 0xF0FF) == 0x5000)
        return 1;
    header->TimeCode = ULK_NO_TIMECODE;
    header->Format = 0;
    return -1;
}

int16_t ULK_ReadPlayHeader(ULK_AUDHDR* header, const uint16_t* sectorWords)
{
    KIV_ASSERT(sectorWords);
    int16_t r = ULK_ReadPlayHeader(header, (const uint8_t*)sectorWords);
    // Only the first gPrintHdrCnt headers are printed.
    if (gPrintHdrCnt > 0) {
        dprintf("aud.hdr0=%04X ", header->HeaderWord);
        dprintf("aud.TimeCode=%08X ", header->TimeCode);
        dprintf("aud.Format=%04X \n", header->Format);
        gPrintHdrCnt--;
    }
    return r;
}

// Reads one folder or directory sector of "KDIR.KKK" and brings it into host order.
static bool ReadKdirSector(int64_t lba, uint8_t* sector)
{
    // Rejects a negative LBA before the unsigned cast would turn it into a huge one.
    if (lba < 0)
        return false;
    return ReadDirFileSectors((uint64_t)lba, 1, sector) == 1;
}

// True when the directory sector at the entry's first LBA is another recording's: the
// ring has gone round over the entry's start, and that sector's timecode and user bits are
// not the entry's.
static bool StartOverwritten(const GENERIC_DIR* e)
{
    ULK_DIR stored;
    if (ULK_ReadDirEntryLBA(&stored, (uint32_t)e->BeginLBA) != 1)
        return false;
    const uint8_t* b = stored.bytes;
    // A sector that is unreadable, or that holds no directory magic, does not count as
    // overwritten. Only a directory sector with another file id or segment index does.
    return rdU16(b + ULK_DE_MAGIC) == DIR_MAGIC &&
           (rdU32(b + ULK_DE_FILE_ID) != e->FileID || rdU16(b + ULK_DE_SEG_INDEX) != e->SegIndex);
}

static void RefreshTimecodesFromRing(int32_t count)
{
    const uint64_t s = disk.AUDstartLBA;
    const uint64_t end = s + disk.AUDsizeLBA;
    uint8_t sector[ULK_SECTOR_SIZE];
    for (int32_t i = 0; i < count; i++) {
        GENERIC_DIR* e = &dir[i];
        // Entries whose start lies outside the audio area keep their directory values.
        if (e->BeginLBA < s || e->BeginLBA >= end)
            continue;
        // The directory's values stay: removing or trimming the entry reads the ring again
        // where its own audio survives, and counts on from them when it cannot.
        if (e->Used && StartOverwritten(e))
            continue;
        uint32_t tc = 0, ub = 0;
        // When ULK_GetTCLBA succeeds, the timecode and user bits read there replace the
        // directory's.
        if (ULK_GetTCLBA(&tc, &ub, (uint32_t)e->BeginLBA, sector) == 1) {
            e->TimeCode = tc;
            e->UserBits = ub;
        } else if (e->Used) {
            iprintf("Segment %d: no timecode readable at LBA %u, the directory's is kept\n", e->SegIndex,
                    (unsigned)e->BeginLBA);
        }
        if (e->Used)
            printf("found seg %d\n", e->SegIndex);
    }
}

// A copy that cannot be used leaves no half-read folder behind.
static int16_t FolderFailed(int16_t result)
{
    memset(&folder[0], 0, sizeof folder[0]);
    memset(&folder[1], 0, sizeof folder[1]);
    return result;
}

// Only folder 1 exists on these cards. copy picks which copy of the folder area and directory is
// read, each copy lying strideSectors further on.
int16_t ULK_ReadFolder(int folderNum, int copy)
{
    if (folderNum != 1)
        return ULK_FOLDER_NUMBER;
    KIV_ASSERT(dir);
    // Read as unsigned, so a stored count above 32767 does not turn negative.
    const int32_t count = (uint16_t)disk.RAW_SEGMENT_COUNT;
    // The ring's entries must lie in the directory this copy holds.
    if (disk.RingEntryCount > 0 && disk.RingEntryCount >= count) {
        iprintf("Ring entry count %d does not fit the directory of %d entries; %d used\n", disk.RingEntryCount,
                count, count > 0 ? count - 1 : 0);
        disk.RingEntryCount = (uint16_t)(count > 0 ? count - 1 : 0);
    }
    // Example: a FolderSizeTerm of 2 and a DirStrideTerm of 1 with 100 entries give 102 sectors
    // per copy, so copy 1 starts 102 sectors after copy 0.
    const int64_t strideSectors = (int64_t)(int16_t)disk.FolderSizeTerm +
                                  (int64_t)count * (int64_t)(int16_t)disk.DirStrideTerm;
    const int64_t shift = copy * strideSectors;

    uint8_t sector[ULK_SECTOR_SIZE];
    // Both folder records are read from consecutive sectors, but only folder[1] supplies DirLBA
    // and the segment range.
    for (int r = 0; r < 2; r++) {
        ULK_FOLDER rec;
        if (!ReadKdirSector((int64_t)disk.FolderAreaLBA + shift + r, rec.bytes))
            return FolderFailed(ULK_FOLDER_UNREADABLE);
        if (gEndianSwap)
            EndianFix_ULK_FOLDER_struct(&rec);
        ULK_ConvertFromULK_FOLDERtoGENERIC_FOLDER(&folder[r], &rec);
    }
    if (gForceSegs) {
        folder[1].FirstSeg = 1;
        folder[1].LastSeg = 250;
        folder[1].SegCount = 250;
        folder[1].DirCount = 250;
        folder[1].DirCount2 = 250;
    }

    // One sector at a time: the directory may be larger than any work buffer.
    const int64_t dirLBA = (int64_t)folder[1].DirLBA + shift;
    // Each entry fills its own sector. The conversion's result is not checked, so entries with a
    // wrong magic or rate are stored too.
    for (int32_t i = 0; i < count; i++) {
        if (!ReadKdirSector(dirLBA + i, sector))
            return FolderFailed(ULK_FOLDER_DIR_UNREADABLE);
        ULK_DIR rec;
        memcpy(rec.bytes, sector, ULK_DIR_SIZE);
        if (gEndianSwap)
            EndianFix_ULK_DIR_struct(&rec);
        ULK_ConvertFromULK_DIRtoGENERIC_DIR(&dir[i], &rec);
    }

    // Runs only after every entry is in dir, since it walks the whole count.
    RefreshTimecodesFromRing(count);

    int16_t newest = ULK_FindNewestDirEntry(1);
    if (newest < 0)
        return FolderFailed(ULK_FOLDER_DIR_UNREADABLE);
    char name[sizeof dir[0].TransmitterName + 1];
    // The precision bounds the read, because TransmitterName may fill its field with no
    // terminator.
    snprintf(name, sizeof name, "%.*s", (int)sizeof dir[0].TransmitterName, dir[newest].TransmitterName);
    KivStrCopy(folder[1].Name, (int)sizeof folder[1].Name, name);

    int16_t removed = ULK_RemoveOldSegments(1);
    if (removed < 0) {
        brkpt(1, "RemoveOldSegments Failed");
        return FolderFailed(ULK_FOLDER_REMOVE_FAILED);
    }
    if (removed > 0)
        printf("REMOVED %d OLD SEGMENTS\n", removed);
    return ULK_FOLDER_OK;
}

int16_t ULK_ReadDiskInfoSector()
{
    // disk is cleared first, so every failure below leaves it empty.
    memset(&disk, 0, sizeof disk);
    ULK_DISKINFO rec;
    memset(&rec, 0, sizeof rec);
    if (!gDirFile || KivSeek64(gDirFile, 0, SEEK_SET) != 0 || fread(rec.bytes, 1, ULK_SECTOR_SIZE, gDirFile) != ULK_SECTOR_SIZE)
        return -1;
    // A wrong magic number at the start is taken to mean the other byte order. The record is
    // swapped and checked a second time.
    if (rdU16(rec.bytes) != ULK_DISK_MAGIC) {
        EndianFix_ULK_DISKINFO_struct(&rec);
        gEndianSwap = 1;
    }
    if (rdU16(rec.bytes) != ULK_DISK_MAGIC) {
        brkpt(0, "disk[0] struct invalid");
        return -2;
    }
    // The conversion's result is not needed here, since the magic number was checked just above.
    ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(&disk, &rec);
    return 1;
}

// Returns 1 when the entry can be converted; otherwise it reports why and returns 0.
int ULK_CheckEntryForConversion(const GENERIC_DIR* entry)
{
    KIV_ASSERT(entry);
    if (entry->FrameRateIndex >= FRAME_RATE_COUNT) {
        eprintf("Segment %d: frame-rate index %d is not one of 0 to 6; it cannot be converted\n", entry->SegIndex,
                entry->FrameRateIndex);
        return 0;
    }
    // Below one chunk per second the rate cannot be a sample rate: the timecode and
    // duration arithmetic would divide by 0.
    if (entry->SampleRate == 0 || entry->SampleRate < entry->SamplesPerChunk) {
        eprintf("Segment %d: sample rate %u Hz cannot be converted\n", entry->SegIndex, (unsigned)entry->SampleRate);
        return 0;
    }
    return 1;
}
