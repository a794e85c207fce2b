#include "sarn.h"

#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "input.h"

// ---------------------------------------------------------------------------------------
// Byte-order fixes. Each numeric field is reversed once at its own width; single bytes and
// texts are never touched.

struct SARN_FIELD_LIST {
    int marker;             // offset of the record's 0x11223344 marker
    FIELD_LIST fields;
};

// The disk magic is not in the list: the card loader tells a field-reversed card by its
// magic read little-endian as 0x6677, so such a card keeps the magic in that order.
static const uint16_t kDi16[] = {2, 4, 36, 38, 40};
static const uint16_t kDi32[] = {12, 16, 20, 24, 28, 32, 44, 48, 52, 56, 60, 236};
static const SARN_FIELD_LIST kDiskInfoFields = {SARN_DI_MARKER, {kDi16, FIELD_COUNT(kDi16), kDi32, FIELD_COUNT(kDi32), NULL, 0}};

static const uint16_t kFo16[] = {0, 2, 6, 64, 66, 68, 70, 74, 140};
static const uint16_t kFo32[] = {76, 80, 84, 92, 96};
static const uint16_t kFo64[] = {8, 16, 24, 32, 40, 48, 56};
static const SARN_FIELD_LIST kFolderFields = {SARN_FO_MARKER, {kFo16, FIELD_COUNT(kFo16), kFo32, FIELD_COUNT(kFo32), kFo64, FIELD_COUNT(kFo64)}};

static const uint16_t kDe16[] = {0, 2, 10, 68, 70, 80, 82, 86, 88, 98};
static const uint16_t kDe32[] = {12, 24, 28, 56, 60, 64, 92, 500, 504, 508};
static const uint16_t kDe64[] = {16, 32, 40, 48, 72};
static const SARN_FIELD_LIST kDirFields = {SARN_DE_MARKER, {kDe16, FIELD_COUNT(kDe16), kDe32, FIELD_COUNT(kDe32), kDe64, FIELD_COUNT(kDe64)}};

static const uint16_t kAh16[] = {0, 4, 20, 24, 26, 36};
static const uint16_t kAh32[] = {16, 28, 32, 48, 52, 56, 60, 88};
static const uint16_t kAh64[] = {8, 40};
static const SARN_FIELD_LIST kAudHdrFields = {SARN_AH_MARKER, {kAh16, FIELD_COUNT(kAh16), kAh32, FIELD_COUNT(kAh32), kAh64, FIELD_COUNT(kAh64)}};

static void FixFields(uint8_t* rec, const SARN_FIELD_LIST& list)
{
    if (rdU32(rec + list.marker) == SARN_ORDER_MARKER)
        return;
    EndianSwapFields(rec, list.fields);
}

void EndianFix_SARN_DISKINFO_struct(SARN_DISKINFO* rec)
{
    KIV_ASSERT(rec);
    FixFields(rec->bytes, kDiskInfoFields);
}

void EndianFix_SARN_FOLDER_struct(SARN_FOLDER* rec)
{
    KIV_ASSERT(rec);
    FixFields(rec->bytes, kFolderFields);
}

void EndianFix_SARN_DIR_struct(SARN_DIR* rec)
{
    KIV_ASSERT(rec);
    FixFields(rec->bytes, kDirFields);
}

void EndianFix_SARN_AUDHDR_struct(SARN_AUDIO_HEADER* rec)
{
    KIV_ASSERT(rec);
    FixFields(rec->bytes, kAudHdrFields);
}

// Folder and directory sectors follow the order the disk information showed. A card may be
// word-swapped and field-reversed at once; the two commute, and the words are put back
// first so that the marker test of the field fix reads the record as it was meant.
static void NormaliseSector(uint8_t* sector, const SARN_FIELD_LIST& list)
{
    if (!gIsSarn24Disk)
        ByteSwapBlock(sector, SARN_SECTOR_SIZE);
    if (gEndianSwap)
        FixFields(sector, list);
}

// A stored text fills its field and need not end inside it; the folder name and the track
// names are kept terminated, so at most width - 1 characters are taken.
static void CopyFieldText(char* dst, const uint8_t* src, int width)
{
    int n = 0;
    while (n < width - 1 && src[n])
        n++;
    memcpy(dst, src, (size_t)n);
    dst[n] = 0;
}

// ---------------------------------------------------------------------------------------
// Conversions into the common records.

int32_t SARN_ConvertFromSARN_DISKINFOtoGENERIC_DISKINFO(GENERIC_DISKINFO* out, SARN_DISKINFO* rec)
{
    KIV_ASSERT(out);
    KIV_ASSERT(rec);
    memset(out, 0, sizeof *out);
    uint8_t* b = rec->bytes;
    if (b[SARN_DI_SAMPLES_PER_CHUNK] != SARN_SPACE) {
        gIsSarn24Disk = 0;
        const uint8_t magic[2] = {b[SARN_DI_MAGIC], b[SARN_DI_MAGIC + 1]};
        ByteSwapBlock(b, SARN_SECTOR_SIZE);
        if (gEndianSwap) {
            // Field-reversed as well. The magic is left out of the field fix (the family
            // test reads it as stored); here its reversal and its word swap cancel, so it
            // keeps the stored bytes too.
            EndianFix_SARN_DISKINFO_struct(rec);
            b[SARN_DI_MAGIC] = magic[0];
            b[SARN_DI_MAGIC + 1] = magic[1];
        }
    } else {
        gIsSarn24Disk = 1;
        if (gEndianSwap)
            EndianFix_SARN_DISKINFO_struct(rec);
    }
    out->Magic = rdU16(b + SARN_DI_MAGIC);
    out->SamplesPerChunk = (int8_t)b[SARN_DI_SAMPLES_PER_CHUNK];
    out->CapacityLBA = rdU32(b + SARN_DI_CAPACITY_LBA);
    out->DirFileLBA = rdU32(b + SARN_DI_DIR_BASE_LBA);
    out->FolderAreaLBA = rdU32(b + SARN_DI_FOLDER_AREA_LBA);
    out->AUDstartLBA = rdU32(b + SARN_DI_AUD_START_LBA);
    out->AUDsizeLBA = 0;  // a recorder card does not give it
    out->FolderCount = rdU32(b + SARN_DI_FOLDER_COUNT);
    out->RAW_SEGMENT_COUNT = MAX_DIR_ENTRIES;
    out->IsSarn = 1;
    return 1;
}

int32_t SARN_ConvertFromSARN_FOLDERtoGENERIC_FOLDER(GENERIC_FOLDER* out, SARN_FOLDER* rec)
{
    KIV_ASSERT(out);
    KIV_ASSERT(rec);
    memset(out, 0, sizeof *out);
    uint8_t* b = rec->bytes;
    NormaliseSector(b, kFolderFields);
    out->Magic = rdU16(b + SARN_FO_MAGIC);
    out->InUse = b[SARN_FO_IN_USE];
    out->DirLBA = rdU64(b + SARN_FO_DIR_LBA);
    out->FirstSeg = (int16_t)rdU16(b + SARN_FO_FIRST_SEG);
    out->LastSeg = rdU16(b + SARN_FO_TOTAL_SEGS);
    out->SegCount = (int16_t)rdU16(b + SARN_FO_TOTAL_SEGS);
    out->DirCount = (int16_t)rdU16(b + SARN_FO_DIR_COUNT);
    CopyFieldText(out->Name, b + SARN_FO_NAME, SARN_FO_NAME_SIZE);
    return 1;
}

static int32_t ChunkCountFor(int32_t fileType, int32_t channels);

int32_t SARN_ConvertFromSARN_DIRtoGENERIC_DIR(GENERIC_DIR* out, SARN_DIR* rec)
{
    KIV_ASSERT(out);
    KIV_ASSERT(rec);
    memset(out, 0, sizeof *out);
    uint8_t* b = rec->bytes;
    NormaliseSector(b, kDirFields);
    out->Magic = rdU16(b + SARN_DE_MAGIC);
    out->Flags = 0;
    out->Used = (uint16_t)(int16_t)(int8_t)b[SARN_DE_USED];
    out->SegIndex = rdU16(b + SARN_DE_SEG_NUM);
    out->FileType = b[SARN_DE_FILE_TYPE];
    out->ChannelCount = b[SARN_DE_CHANNEL_COUNT];
    out->FrameRateIndex = b[SARN_DE_FRAME_RATE];
    out->SampleRate = rdU32(b + SARN_DE_SAMPLE_RATE);
    out->TimeCode = rdU64(b + SARN_DE_TIMECODE);
    out->ChMask = rdU32(b + SARN_DE_CHMASK);
    out->UserBits = rdU32(b + SARN_DE_USER_BITS);
    out->BeginLBA = rdU64(b + SARN_DE_BEGIN_LBA);
    out->SizeLBA = rdU64(b + SARN_DE_SIZE_LBA);
    out->SizeBytes = rdU64(b + SARN_DE_SIZE_BYTES);
    out->SizeSamples = rdU64(b + SARN_DE_SIZE_SAMPLES);
    out->Date = rdU32(b + SARN_DE_DATE);
    out->Time = rdU32(b + SARN_DE_TIME);
    out->FileID = rdU32(b + SARN_DE_FILE_ID);
    out->DefaultMixMask = rdU32(b + SARN_DE_MIX_MASK);
    out->DefaultMixLevel = b[SARN_DE_MIX_LEVEL];
    // Kept as they stand: a scene, take or note may fill its field, and every reader of the
    // common record bounds them by the field's width.
    memcpy(out->Scene, b + SARN_DE_SCENE, sizeof out->Scene);
    memcpy(out->Take, b + SARN_DE_TAKE, sizeof out->Take);
    memcpy(out->Note, b + SARN_DE_NOTE, sizeof out->Note);
    for (int t = 0; t < 24; t++)
        GetChName(out->TrackName[t], t, rec);

    if (out->Magic != DIR_MAGIC)
        return -2;
    // Without a positive samples-per-chunk the segment's length in chunks is unknown: the
    // entry is kept like one without the magic, with its chunk fields 0.
    if (disk.SamplesPerChunk <= 0)
        return -2;
    out->SamplesPerChunk = (uint16_t)disk.SamplesPerChunk;
    out->SizeChunks = out->SizeSamples / out->SamplesPerChunk;
    out->ChunksPerBlock = (uint16_t)SARN_CalcChunksPerCluster(out->FileType, out->ChannelCount);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Readers of the card being loaded.

int32_t SARN_ReadFolderStruct(GENERIC_FOLDER* out, int32_t index)
{
    KIV_ASSERT(out);
    if (index < 0)
        return -2;
    SARN_FOLDER rec;
    if (ReadDirFileSectors((uint64_t)disk.FolderAreaLBA + (uint64_t)index, 1, rec.bytes) != 1)
        return -2;
    SARN_ConvertFromSARN_FOLDERtoGENERIC_FOLDER(out, &rec);
    return 1;
}

static int BitCount24(uint32_t mask)
{
    int n = 0;
    for (int i = 0; i < 24; i++)
        n += (mask >> i) & 1;
    return n;
}

int32_t SARN_ReadDirStructs(GENERIC_DIR* entries, int32_t index)
{
    KIV_ASSERT(entries);
    if (index < 0 || index >= MAX_FOLDERS)
        return 0;
    const GENERIC_FOLDER* fo = &folder[index];
    if (fo->InUse == 0 || fo->DirCount == 0 || fo->DirLBA == 0)
        return 0;
    int32_t count = (uint16_t)disk.RAW_SEGMENT_COUNT;
    if (count > MAX_DIR_ENTRIES)
        count = MAX_DIR_ENTRIES;
    if (fo->DirLBA > UINT64_MAX - (uint64_t)count)
        return -3;

    enum { BATCH = 16 };
    uint8_t buf[BATCH * SARN_SECTOR_SIZE];
    for (int32_t i = 0; i < count; i += BATCH) {
        int want = count - i < BATCH ? count - i : BATCH;
        int got = ReadDirFileSectors(fo->DirLBA + (uint64_t)i, want, buf);
        for (int k = 0; k < got; k++) {
            SARN_DIR rec;
            memcpy(rec.bytes, buf + k * SARN_SECTOR_SIZE, SARN_SECTOR_SIZE);
            GENERIC_DIR* e = &entries[i + k];
            SARN_ConvertFromSARN_DIRtoGENERIC_DIR(e, &rec);
            // Only tracks 1 to 24 exist; the mask, not the stored count, says how many were
            // recorded.
            e->ChMask &= 0x00FFFFFF;
            int bits = BitCount24(e->ChMask);
            if (bits != e->ChannelCount) {
                e->ChannelCount = (uint8_t)bits;
                if (e->SamplesPerChunk)
                    e->ChunksPerBlock = (uint16_t)ChunkCountFor(e->FileType, bits);
            }
        }
        if (got < want)
            return -3;
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// Track names.

void GetChName(char* buf, int32_t track, const SARN_DIR* rec)
{
    KIV_ASSERT(buf);
    KIV_ASSERT(rec);
    buf[0] = 0;
    if (track < 0 || track > 23)
        return;
    // The recorder packs more names into the same 336 bytes as more tracks are in use.
    uint32_t mask = rdU32(rec->bytes + SARN_DE_CHMASK);
    int names, width;
    if ((mask & ~0x3FFu) == 0) {
        names = 10;
        width = 32;
    } else if ((mask & ~0xFFFFu) == 0) {
        names = 16;
        width = 20;
    } else {
        names = 24;
        width = 14;
    }
    if (track >= names)
        return;
    CopyFieldText(buf, rec->bytes + SARN_DE_TRACK_NAMES + width * track, width < 32 ? width + 1 : 32);
}

void GetChName(char* buf, int32_t track, const GENERIC_DIR* entry)
{
    KIV_ASSERT(buf);
    KIV_ASSERT(entry);
    buf[0] = 0;
    if (track < 0 || track > 23)
        return;
    CopyFieldText(buf, (const uint8_t*)entry->TrackName[track], (int)sizeof entry->TrackName[track]);
}

// ---------------------------------------------------------------------------------------
// Chunk counts: floor(65408 / (96 x channels)), the chunks that fit after the 128-byte
// header of a 64 KB block.

const int16_t ChunkCountLUT_PCM[25] = {0,  681, 340, 227, 170, 136, 113, 97, 85, 75, 68, 61, 56,
                                       52, 48,  45,  42,  40,  37,  35,  34, 32, 30, 29, 28};
int16_t ChunkCountLUT_KIV6[18];
int16_t ChunkCountLUT_KIV7[18];
int16_t ChunkCountLUT_KIV8[18];
int16_t ChunkCountLUT_KIV9[18];
static bool gKivLutsFilled = false;

int32_t SARN_CalcBytesPerChunk(int32_t fileType)
{
    (void)fileType;
    return 96;
}

void SARN_FillChunkCountLutKivFile(int32_t fileType, int16_t* table)
{
    KIV_ASSERT(table);
    int32_t b = SARN_CalcBytesPerChunk(fileType);
    for (int n = 1; n <= 16; n++)
        table[n] = (int16_t)((65536 - 128) / (b * n));
}

static void FillKivLuts()
{
    if (gKivLutsFilled)
        return;
    SARN_FillChunkCountLutKivFile(6, ChunkCountLUT_KIV6);
    SARN_FillChunkCountLutKivFile(7, ChunkCountLUT_KIV7);
    SARN_FillChunkCountLutKivFile(8, ChunkCountLUT_KIV8);
    SARN_FillChunkCountLutKivFile(9, ChunkCountLUT_KIV9);
    gKivLutsFilled = true;
}

static const int16_t* ChunkTableFor(int32_t fileType, int* size)
{
    FillKivLuts();
    *size = 18;
    switch (fileType) {
    case 6: return ChunkCountLUT_KIV6;
    case 7: return ChunkCountLUT_KIV7;
    case 8: return ChunkCountLUT_KIV8;
    case 9: return ChunkCountLUT_KIV9;
    default:
        *size = FIELD_COUNT(ChunkCountLUT_PCM);
        return ChunkCountLUT_PCM;
    }
}

// The channel count comes from the card: one outside the table has no block layout.
static int32_t ChunkCountFor(int32_t fileType, int32_t channels)
{
    int size;
    const int16_t* table = ChunkTableFor(fileType, &size);
    if (channels < 0 || channels >= size)
        return 0;
    return table[channels];
}

int32_t SARN_CalcChunksPerCluster(int32_t fileType, int32_t channels)
{
    bool known = fileType == 0 || fileType == 1 || fileType == 10 || (fileType >= 6 && fileType <= 9);
    if (!known)
        brkpt(1, "CCPC_BadFileType_ERR");
    return ChunkCountFor(fileType, channels);
}

// ---------------------------------------------------------------------------------------
// Audio block headers.

static bool RateIsPlausible(uint32_t rate)
{
    return rate >= 8000 && rate <= 192000;
}

// The value a 32-bit field reads as when the two bytes of each of its words are exchanged.
static uint32_t WordSwap32(uint32_t v)
{
    return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
}

int32_t FixAudHdrSwapMode(SARN_AUDIO_HEADER* hdr, bool apply)
{
    KIV_ASSERT(hdr);
    uint16_t magic = rdU16(hdr->bytes + SARN_AH_MAGIC);
    uint32_t rate = rdU32(hdr->bytes + SARN_AH_SAMPLE_RATE);
    if (magic == SARN_MAGIC && rate >= 44100 && rate <= 192000)
        return SARN_AUDHDR_HOST;
    bool reversed = rate > 192000;
    // A word-swapped header of 65536 Hz or more also reads above 192000 (its upper word
    // lands in the top byte), and its magic reads 0x7766 like a field-reversed one: only
    // the rate tells them apart.
    if (reversed && magic == SARN_MAGIC_WORDSWAPPED && RateIsPlausible(WordSwap32(rate)) &&
        !RateIsPlausible(bswap4(rate)))
        reversed = false;
    if (reversed)
        magic = bswap2(magic);
    bool wordSwapped = magic == SARN_MAGIC_WORDSWAPPED;
    if (!apply)
        return (reversed ? SARN_AUDHDR_REVERSED : 0) + (wordSwapped ? SARN_AUDHDR_WORDSWAPPED : 0);
    if (reversed)
        EndianFix_SARN_AUDHDR_struct(hdr);
    if (wordSwapped)
        ByteSwapBlock(hdr->bytes, SARN_AUDIO_HEADER_SIZE);
    return SARN_AUDHDR_HOST;
}

bool AudHdrByteSkipIsBad(uint32_t skip)
{
    return skip < 128 || skip > 65535;
}

int32_t SARN_RecoverOpenSegment(int32_t segment)
{
    (void)segment;
    dprintf("Warning: Recover Open Segment is not yet implemeted\n");
    iprintf("Warning: Recover Open Segment is not yet implemeted\n");
    return 0;
}
