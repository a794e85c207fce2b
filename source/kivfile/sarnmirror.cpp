#include "sarnmirror.h"

#include <cstring>

#include "bwfheader.h"
#include "bytes.h"
#include "converters.h"
#include "diag.h"
#include "input.h"
#include "kivmain.h"
#include "lameencoder.h"
#include "progress.h"
#include "sarn.h"
#include "soundreport.h"
#include "timecode.h"

// The block being converted.
static uint8_t MirrorBufBeg[SARN_BLOCK_BYTES];

// One bit per 128-sector window of the 32-bit LBA space: a block whose window was already
// read in this segment means the NextLBA chain loops (or its blocks overlap).
#define VISITED_BYTES ((1u << 25) / 8)
static uint8_t* gVisited = NULL;

static SARN_FWRITE_FN gFileWriter = NULL;
static SARN_FCLOSE_FN gFileCloser = NULL;

void SARN_SetFileWriter(SARN_FWRITE_FN writer)
{
    gFileWriter = writer;
}

void SARN_SetFileCloser(SARN_FCLOSE_FN closer)
{
    gFileCloser = closer;
}

// ---- Sizes and names ----

uint64_t CalculateSizeOfXfer(int32_t type, int32_t headerSize, int32_t tracks, int32_t bytesPerSample,
                             uint64_t samples, const GENERIC_DIR* entry)
{
    (void)entry;
    const uint64_t audio = samples * (uint64_t)(bytesPerSample * tracks);
    if (type == MIRROR_BWF_POLY || type == MIRROR_MP3 || type == MIRROR_MP3_MONO || mcfg.type == MIRROR_MP3 ||
        mcfg.type == MIRROR_MP3_MONO)
        return audio + (uint64_t)headerSize;
    if (type == MIRROR_BWF_MONO)
        return audio + (uint64_t)headerSize * (uint64_t)tracks;
    return 0;
}

// A card text of a fixed-size field, made safe to stand in a file name.
static void SafeCardText(char* out, int32_t size, const char* field, int32_t fieldSize)
{
    snprintf(out, (size_t)size, "%.*s", (int)fieldSize, field);
    MakeFileNameSafe(out);
}

static void FolderName(char* out, int32_t size, int32_t folderNum)
{
    out[0] = '\0';
    if (folderNum >= 0 && folderNum < MAX_FOLDERS)
        SafeCardText(out, size, folder[folderNum].Name, (int32_t)sizeof folder[folderNum].Name);
}

int32_t SARN_MakeFname(char* buf, int32_t size, const GENERIC_DIR* entry, int16_t segment, int16_t folderNum,
                       int16_t track, int16_t mp3)
{
    KIV_ASSERT(buf);
    KIV_ASSERT(entry);
    char name[sizeof folder[0].Name + 1];
    char scene[sizeof entry->Scene + 1], take[sizeof entry->Take + 1];
    FolderName(name, (int32_t)sizeof name, folderNum);
    SafeCardText(scene, (int32_t)sizeof scene, entry->Scene, (int32_t)sizeof entry->Scene);
    SafeCardText(take, (int32_t)sizeof take, entry->Take, (int32_t)sizeof entry->Take);

    char leaf[160];
    int n;
    if (cmdFlags.settings.outname == 1 && scene[0] && take[0])
        n = snprintf(leaf, sizeof leaf, "%s_T%s_%s%03d", scene, take, name, (int)entry->SegIndex);
    else
        n = snprintf(leaf, sizeof leaf, "%s%03d", name, (int)segment);
    if (track >= 0 && mcfg.type == MIRROR_BWF_MONO)
        n += snprintf(leaf + n, sizeof leaf - (size_t)n, "_%d", (int)track);
    snprintf(leaf + n, sizeof leaf - (size_t)n, "%s", mp3 ? ".MP3" : ".WAV");

    char sub[KIV_PATH_MAX];
    if (KivPathJoin(sub, (int)sizeof sub, cmdFlags.outputFolder, name) != 0 ||
        KivPathJoin(buf, size, sub, leaf) != 0) {
        buf[0] = '\0';
        return -1;
    }
    return 0;
}

// ---- File helpers ----

FILE* SARN_CreateFile(const char* path)
{
    KIV_ASSERT(path);
    return fopen(path, "w+b");
}

int32_t SARN_WriteFile(FILE* file, const void* data, int32_t length)
{
    KIV_ASSERT(file);
    if (length <= 0)
        return length < 0 ? 0 : length;
    size_t done = gFileWriter ? gFileWriter(data, 1, (size_t)length, file) : fwrite(data, 1, (size_t)length, file);
    if (done != (size_t)length) {
        eprintf("could not write to WAV file (disk may be full)");
        return 0;
    }
    return length;
}

int32_t SARN_CloseFile(FILE* file)
{
    if (!file)
        return 1;
    return (gFileCloser ? gFileCloser(file) : fclose(file)) == 0 ? 1 : -1;
}

int32_t SARN_DeleteFile(const char* path)
{
    (void)path;
    eprintf("WARNING: DeleteFile() not implemented...\n");
    return 1;
}

// ---- Writing the FIFO out ----

static void PutSample(uint8_t* at, int32_t value)
{
    const int16_t v = (int16_t)value;
    memcpy(at, &v, sizeof v);
}

// The sum of one frame's samples, held inside the mix's range.
static int32_t MixFrame(const uint8_t* frame, int32_t tracks)
{
    int32_t sum = 0;
    for (int32_t t = 0; t < tracks; t++)
        sum += (int16_t)rdU16(frame + 2 * t);
    if (sum > 32766)
        sum = 32766;
    if (sum < -32766)
        sum = -32766;
    return sum;
}

int32_t SARN_MixMono(SARN_MIRROR_FILES* out, uint8_t* data, int32_t length)
{
    KIV_ASSERT(out);
    const int32_t frameBytes = 2 * out->tracks;
    if (frameBytes <= 0 || frameBytes > (int32_t)sizeof out->carry || length < 0)
        return 0;
    const int32_t carried = out->carryBytes;
    if (carried + length < frameBytes) {
        memcpy(out->carry + carried, data, (size_t)length);
        out->carryBytes += length;
        return 0;
    }
    // Sample i goes to data + 2i, never past the frame it is made from, which is read first.
    int32_t mixed = 0;
    int32_t at = 0;
    if (carried > 0) {
        uint8_t frame[sizeof out->carry];
        memcpy(frame, out->carry, (size_t)carried);
        memcpy(frame + carried, data, (size_t)(frameBytes - carried));
        PutSample(data, MixFrame(frame, out->tracks));
        mixed = 1;
        at = frameBytes - carried;
    }
    for (; at + frameBytes <= length; at += frameBytes, mixed++)
        PutSample(data + 2 * mixed, MixFrame(data + at, out->tracks));
    out->carryBytes = length - at;
    memcpy(out->carry, data + at, (size_t)out->carryBytes);
    return mixed;
}

int32_t SARN_WriteMirrorData(SARN_MIRROR_FILES* out, uint8_t* data, int32_t length, const GENERIC_DIR* entry)
{
    KIV_ASSERT(out);
    KIV_ASSERT(data);
    (void)entry;
    if (out->mp3) {
        const int32_t samples = out->tracks > 1 ? SARN_MixMono(out, data, length) : length / 2;
        if (samples > 0 && out->encoder->Write((const int16_t*)(const void*)data, samples) < 0) {
            eprintf("MIRROR: final write failed: <%s>\n", out->baseName);
            return -1;
        }
        return length;
    }
    if (out->type == MIRROR_BWF_POLY) {
        if (SARN_WriteFile(out->files[0], data, length) < length) {
            dprintf("MIRROR: write failed: <%s>\n", out->baseName);
            return -1;
        }
        return length;
    }
    for (int32_t t = 0; t < SARN_MAX_TRACKS; t++) {
        if (!((out->selected >> t) & 1) || !out->files[t])
            continue;
        // A failed lane cancels the set at once: no later lane may hide it.
        if (SARN_WriteFile(out->files[t], data + (size_t)t * MIRROR_LANE_BYTES, length) < length) {
            dprintf("MIRROR: write failed: <%s>(%d)\n", out->baseName, t + 1);
            return -1;
        }
    }
    return length;
}

int32_t SARN_MP3SetID3Tags(LameEncoder& encoder, const GENERIC_DIR* entry)
{
    KIV_ASSERT(entry);
    char title[64], artist[96], album[32], tc[TIMECODE_TEXT_MAX];
    snprintf(title, sizeof title, "SC=%.*s TK=%.*s", (int)sizeof entry->Scene, entry->Scene, (int)sizeof entry->Take,
             entry->Take);
    GetTimeCodeString(tc, (int64_t)entry->TimeCode, (int32_t)entry->SampleRate, entry->FrameRateIndex, ':');
    snprintf(artist, sizeof artist, "UB=%08X TC=%s", entry->UserBits, tc);
    snprintf(album, sizeof album, "FR=%s",
             entry->FrameRateIndex < FRAME_RATE_COUNT ? BWFframeRateStringLUT[entry->FrameRateIndex] : "");
    encoder.ID3Tags(title, artist, album);
    return 0;
}

void SARN_CleanupMirrorCodecs()
{
    MemFreeEx(MirrorFifoBeg, __FILE__, __LINE__);
    MirrorFifoBeg = NULL;
    pMirFifoIn = pMirFifoOut = NULL;
    MemFreeEx(gVisited, __FILE__, __LINE__);
    gVisited = NULL;
}

// ---- Reading the block chain ----

// Reads the 128 sectors of the block at lba into the block buffer. A block may straddle two
// wrapper files, so the read goes on where the previous one stopped. Returns 0, or -1
// (reported).
static int ReadBlock(uint64_t lba, int32_t segment)
{
    if (lba > 0xFFFFFFFFull - (SARN_BLOCK_SECTORS - 1)) {
        eprintf("MIRROR: segment %d: block LBA %" KIV_LLD " lies outside the card\n", (int)segment, (long long)lba);
        return -1;
    }
    int got = 0;
    while (got < SARN_BLOCK_SECTORS) {
        int r = ReadSectors(MirrorBufBeg + got * 512, (unsigned int)(lba + (uint64_t)got), SARN_BLOCK_SECTORS - got);
        if (r <= 0) {
            eprintf("MIRROR: segment %d: could not read the audio block at LBA %u\n", (int)segment,
                    (unsigned)(lba + (uint64_t)got));
            return -1;
        }
        got += r;
    }
    return 0;
}

// Brings the block buffer's header (and on a word-swapped card its audio) into host order.
static void FixBlockOrder(const GENERIC_DIR* entry)
{
    SARN_AUDIO_HEADER hdr;
    if (gIsSarn24Disk) {
        memcpy(hdr.bytes, MirrorBufBeg, sizeof hdr.bytes);
        FixAudHdrSwapMode(&hdr, true);
        memcpy(MirrorBufBeg, hdr.bytes, sizeof hdr.bytes);
        return;
    }
    ByteSwapBlock(MirrorBufBeg, (entry->FileType >= 6 && gEndianSwap) ? SARN_AUDIO_HEADER_SIZE : SARN_BLOCK_BYTES);
    if (gEndianSwap) {
        memcpy(hdr.bytes, MirrorBufBeg, sizeof hdr.bytes);
        EndianFix_SARN_AUDHDR_struct(&hdr);
        memcpy(MirrorBufBeg, hdr.bytes, sizeof hdr.bytes);
    }
}

// Marks the block's window as read; false when it was read before in this segment.
static bool VisitBlock(uint32_t lba)
{
    const uint32_t key = lba >> 7;
    const uint8_t bit = (uint8_t)(1u << (key & 7));
    if (gVisited[key >> 3] & bit)
        return false;
    gVisited[key >> 3] |= bit;
    return true;
}

static int AllocMirrorBuffers()
{
    if (!MirrorFifoBeg)
        MirrorFifoBeg = (uint8_t*)MemAllocEx(MIRROR_FIFO_BYTES, __FILE__, __LINE__);
    if (!gVisited)
        gVisited = (uint8_t*)MemAllocEx(VISITED_BYTES, __FILE__, __LINE__);
    return (MirrorFifoBeg && gVisited) ? 0 : -1;
}

// ---- The segment ----

// Closes the set's files. cancelled selects the messages of the cancel path. Returns the
// bits of the files (bit 0 for poly and MP3) whose close failed.
static uint32_t CloseOutput(SARN_MIRROR_FILES* out, bool cancelled)
{
    uint32_t failed = 0;
    if (out->mp3) {
        if (out->encoder->Close() < 0) {
            if (!cancelled)
                eprintf("MIRROR: could not close file\n");
            failed = 1;
        }
        return failed;
    }
    for (int32_t t = 0; t < SARN_MAX_TRACKS; t++) {
        if (!out->files[t])
            continue;
        if (SARN_CloseFile(out->files[t]) < 0) {
            if (!cancelled)
                eprintf("MIRROR: could not close file\n");
            else if (out->type == MIRROR_BWF_POLY)
                dprintf("MIRROR: Could not close  file %s\n", out->baseName);
            else
                dprintf("MIRROR: Could not close file\n");
            failed |= 1u << t;
        }
        out->files[t] = NULL;
    }
    return failed;
}

// Leaves each Broadcast Wave file of the set whole once its output ended early (a failed
// write or close, a full disk, a stop or a cancel): the file on disk, not the count of bytes
// handed to the C library, says what it holds. A file without its whole header goes.
static void FinishFiles(const SARN_MIRROR_FILES* out, char names[][KIV_PATH_MAX], int32_t headerSize,
                        int32_t frameBytes)
{
    for (int32_t t = 0; t < SARN_MAX_TRACKS && !out->mp3; t++) {
        if (!((out->created >> t) & 1))
            continue;
        const int64_t kept = KeepWholeFramesBWF(names[t], headerSize, frameBytes);
        if (kept == BWF_SHORT_FILE && remove(names[t]) != 0)
            dprintf("MIRROR: could not remove <%s>, which holds no whole header\n", names[t]);
    }
}

int SARN_MirrorOneSegment(int32_t segment, int32_t folderNum, int32_t bits, GENERIC_DIR* entry,
                          GENERIC_FOLDER* fold)
{
    KIV_ASSERT(entry);
    KIV_ASSERT(fold);
    const int32_t type = mcfg.type;
    const int32_t mp3 = (type == MIRROR_MP3 || type == MIRROR_MP3_MONO) ? 1 : 0;
    const int32_t mono = type == MIRROR_BWF_MONO;
    const int32_t encoderRate = entry->SampleRate == 48048 ? 48000 : (int32_t)entry->SampleRate;
    const int32_t segCount = (folderNum >= 0 && folderNum < MAX_FOLDERS) ? folder[folderNum].SegCount : 0;
    const int cancelResult = segment <= segCount ? -1 : -2;
    if (AllocMirrorBuffers() < 0)
        return -1;
    // The encoder takes 16-bit samples whatever the run's depth.
    const int16_t b = (int16_t)((mp3 || bits == 16) ? 2 : 3);

    dprintf("\nSeg[%d]: SizeBytes=%uMB, SizeSamples=%" KIV_LLD "  SizeLBA=%" KIV_LLD "\n", (int)entry->SegIndex,
            (unsigned)(entry->SizeBytes / 1000000), (long long)entry->SizeSamples, (long long)entry->SizeLBA);

    // The track mask of old block headers comes from the first block, before anything is
    // made, so that the files and their headers fit the data of the whole segment.
    const uint64_t blocks = entry->SizeLBA / SARN_BLOCK_SECTORS;
    const uint32_t lowMask = entry->ChannelCount >= SARN_MAX_TRACKS ? 0xFFFFFFu : ((1u << entry->ChannelCount) - 1);
    if (!SARN_SelectedTracks(entry->ChMask) && !SARN_SelectedTracks(lowMask)) {
        dprintf("Skipped Seg %d (no tracks selected)\n", (int)segment);
        return 1;
    }
    memset(gVisited, 0, VISITED_BYTES);
    if (blocks > 0) {
        if (ReadBlock(entry->BeginLBA, segment) < 0)
            return cancelResult;
        FixBlockOrder(entry);
        SARN_BlockTrackMask(MirrorBufBeg, entry, mono ? NULL : "MIR_Kiv2BWFPcCh_ERR1");
    }
    const uint32_t trackMask = entry->ChMask;
    SARN_MIRROR_FILES out;
    memset(&out, 0, sizeof out);
    out.type = type;
    out.mp3 = mp3;
    out.selected = SARN_SelectedTracks(trackMask);
    out.tracks = SARN_TrackCount(out.selected);
    if (out.tracks == 0) {
        dprintf("Skipped Seg %d (no tracks selected)\n", (int)segment);
        return 1;
    }

    pMirFifoIn = pMirFifoOut = MirrorFifoBeg;
    int32_t headerSize = mp3 ? 0 : SARN_BWF_HEADER_SIZE;

    // Every name is built before anything is written: a path that does not fit fails here.
    static char names[SARN_MAX_TRACKS][KIV_PATH_MAX];
    memset(names, 0, sizeof names);
    bool fits = SARN_MakeFname(out.baseName, (int32_t)sizeof out.baseName, entry, (int16_t)segment,
                               (int16_t)folderNum, -1, (int16_t)mp3) == 0;
    if (type == MIRROR_BWF_POLY)
        KivStrCopy(names[0], KIV_PATH_MAX, out.baseName);
    for (int32_t t = 0; t < SARN_MAX_TRACKS && mono && fits; t++)
        if ((out.selected >> t) & 1)
            fits = SARN_MakeFname(names[t], KIV_PATH_MAX, entry, (int16_t)segment, (int16_t)folderNum,
                                  (int16_t)(t + 1), (int16_t)mp3) == 0;
    char tape[sizeof fold->Name + 1];
    snprintf(tape, sizeof tape, "%.*s", (int)sizeof fold->Name, fold->Name);
    char safeTape[sizeof tape], sub[KIV_PATH_MAX];
    SafeCardText(safeTape, (int32_t)sizeof safeTape, fold->Name, (int32_t)sizeof fold->Name);
    if (!fits || KivPathJoin(sub, (int)sizeof sub, cmdFlags.outputFolder, safeTape) != 0) {
        eprintf("MIRROR: the output path of segment %d is too long for a file name\n", (int)segment);
        return -1;
    }
    KivMakeDir(sub);

    LameEncoder encoder;
    out.encoder = &encoder;
    if (type == MIRROR_BWF_POLY) {
        headerSize = SARN_MakeBWFheader(pMirFifoIn, tape, segment, -1, entry, &mcfg);
        out.files[0] = SARN_CreateFile(out.baseName);
        if (!out.files[0]) {
            eprintf("MIRROR: could not create <%s>\n", out.baseName);
            return -1;
        }
        out.created = 1;
        dprintf("/%s ", out.baseName);
    } else if (mono) {
        for (int32_t t = 0; t < SARN_MAX_TRACKS; t++) {
            if (!((out.selected >> t) & 1))
                continue;
            out.files[t] = SARN_CreateFile(names[t]);
            if (!out.files[t]) {
                eprintf("MIRROR: could not create <%s>\n", names[t]);
                CloseOutput(&out, true);
                // The files made before it hold nothing yet.
                FinishFiles(&out, names, headerSize, b);
                return -1;
            }
            out.created |= 1u << t;
            headerSize = SARN_MakeBWFheader(pMirFifoIn + (size_t)t * MIRROR_LANE_BYTES, tape, segment, t, entry, &mcfg);
            dprintf("/%s ", out.baseName);
        }
    } else {
        SARN_MP3SetID3Tags(encoder, entry);
        if (encoder.Open(out.baseName, encoderRate, 0) < 0) {
            dprintf("Could not open MP3 encoder file\n");
            return -1;
        }
    }
    pMirFifoIn += headerSize;

    // What each lane (each file) takes: the header and the segment's samples; the padding
    // of the last chunk behind SizeSamples is not audio.
    const uint64_t laneTotal =
        (uint64_t)headerSize + entry->SizeSamples * (uint64_t)(mono ? 1 : out.tracks) * (uint64_t)b;
    const uint64_t expected = CalculateSizeOfXfer(type, headerSize, out.tracks, b, entry->SizeSamples, entry);
    const uint64_t laneFactor = mono ? (uint64_t)out.tracks : 1;
    const int32_t frameBytes = mono ? b : b * out.tracks;

    char note[32] = "";
    if (out.tracks < entry->ChannelCount)
        snprintf(note, sizeof note, "(out of %d)", (int)entry->ChannelCount);
    // The caption is cut at 128 characters.
    char full[KIV_PATH_MAX + 96], caption[129];
    snprintf(full, sizeof full, "seg %d %s %dTrks %s %dHz", (int)entry->SegIndex, out.baseName, (int)out.tracks, note,
             (int)entry->SampleRate);
    KivStrCopy(caption, (int)sizeof caption, full);
    ProgressItemStart(caption, (int64_t)expected);

    const uint64_t step = expected / 100;
    const int32_t piece = mono ? MIRROR_PIECE_MONO : MIRROR_PIECE_POLY;
    uint8_t* const laneEnd = MirrorFifoBeg + MIRROR_LANE_BYTES;
    uint64_t laneDone = 0, byteSum = 0, produced = (uint64_t)headerSize;
    int32_t digit = 0;
    uint64_t lba = entry->BeginLBA;

    // Writes up to `length` bytes of each lane from pMirFifoOut, never past the lane's
    // total, and consumes `consume` bytes of the FIFO. False when a write failed.
    auto drain = [&](int32_t length, int32_t consume) -> bool {
        uint64_t left = laneTotal - laneDone;
        int32_t len = (uint64_t)length < left ? length : (int32_t)left;
        if (len > 0) {
            if (SARN_WriteMirrorData(&out, pMirFifoOut, len, entry) < 0)
                return false;
            laneDone += (uint64_t)len;
            byteSum += (uint64_t)len * laneFactor;
        }
        pMirFifoOut += consume;
        if (pMirFifoOut >= laneEnd)
            pMirFifoOut -= MIRROR_LANE_BYTES;
        // The log shows the tenths done, 0 to 9.
        if (step && digit <= 9 && byteSum > step * 10 * (uint64_t)digit)
            dprintf("%d", digit++);
        return true;
    };
    // Writes everything converted up to `until` (whole chunks of whole blocks).
    auto flushTo = [&](uint8_t* until) -> bool {
        uint32_t waiting = ItemsInFifoP(MIRROR_LANE_BYTES, until, pMirFifoOut);
        while (waiting > 0) {
            const uint32_t toEnd = (uint32_t)(laneEnd - pMirFifoOut);
            const int32_t len = (int32_t)(waiting < toEnd ? waiting : toEnd);
            if (!drain(len, len))
                return false;
            waiting -= (uint32_t)len;
        }
        return true;
    };
    // On a cancel, what the blocks before the failing one gave is still written, so that
    // the files end on whole sample frames; a failed write leaves them as they are.
    uint8_t* keepUntil = NULL;

    // The chain is followed only while the segment still needs samples: the entry may count
    // blocks beyond its audio, whose link need not lead anywhere readable. What the blocks
    // gave, not what was written (a last part smaller than a piece waits in the FIFO), says
    // when that is.
    for (uint64_t blk = 0; blk < blocks && produced < laneTotal; blk++) {
        keepUntil = pMirFifoIn;
        if (!VisitBlock((uint32_t)lba)) {
            eprintf("MIRROR: segment %d: the block chain comes back to LBA %u\n", (int)segment, (unsigned)lba);
            goto cancel;
        }
        if (blk > 0) {
            if (ReadBlock(lba, segment) < 0)
                goto cancel;
            FixBlockOrder(entry);
        }
        lba = rdU32(MirrorBufBeg + SARN_AH_NEXT_LBA);
        {
            int32_t r = mono ? SARN_Kiv2BWFM(MirrorBufBeg, b, 0, entry) : SARN_Kiv2BWFP(MirrorBufBeg, b, 0, entry);
            if (r <= 0) {
                eprintf("MIRROR: Kiv2xxx returned %d\n", (int)r);
                goto cancel;
            }
            produced += (uint64_t)r;
        }
        if (entry->ChMask != trackMask) {
            eprintf("MIRROR: segment %d: a block's tracks differ from those of its first block\n", (int)segment);
            goto cancel;
        }
        if (!ProgressItemPosition((int64_t)byteSum))
            goto cancel;
        keepUntil = NULL;
        while (ItemsInFifoP(MIRROR_LANE_BYTES, pMirFifoIn, pMirFifoOut) >= (uint32_t)piece && laneDone < laneTotal)
            if (!drain(piece, piece))
                goto cancel;
    }
    if (!flushTo(pMirFifoIn))
        goto cancel;
    if (produced > laneTotal + (uint64_t)(SARN_CHUNK_SAMPLES * b) * (mono ? 1 : (uint64_t)out.tracks))
        dprintf("MIRROR: the blocks hold %" KIV_LLD " bytes more than the segment's %" KIV_LLD " samples\n",
                (long long)(produced - laneTotal), (long long)entry->SizeSamples);
    if (byteSum != expected) {
        brkpt(0, "MIR_Mir1Seg_bytecnt_WARN");
        dprintf("Total=%" KIV_LLD " Calc=%" KIV_LLD "\n", (long long)byteSum, (long long)expected);
    } else if (!mp3 && ((laneTotal - (uint64_t)headerSize) & 1)) {
        // Odd 24-bit data: the chunk's pad byte.
        static const uint8_t zero[1] = {0};
        for (int32_t t = 0; t < SARN_MAX_TRACKS; t++)
            if (out.files[t] && SARN_WriteFile(out.files[t], zero, 1) != 1) {
                dprintf("MIRROR: write failed: <%s>\n", out.baseName);
                goto cancel;
            }
    }
    {
        const uint32_t closeFailed = CloseOutput(&out, false);
        if (byteSum != expected || closeFailed)
            FinishFiles(&out, names, headerSize, frameBytes);
        ProgressItemEnd();
        if (closeFailed)
            return -1;
        // The report names only files that are complete: a segment that fails or is
        // stopped leaves no line.
        char reportName[sizeof folder[0].Name + 1];
        FolderName(reportName, (int32_t)sizeof reportName, folderNum);
        AppendSoundReportFile(reportName, bits, entry, (int32_t)entry->SampleRate);
        return 1;
    }

cancel:
    dprintf("MIRROR: cancelling file(s) <%s>\n", out.baseName);
    if (keepUntil)
        flushTo(keepUntil);
    CloseOutput(&out, true);
    FinishFiles(&out, names, headerSize, frameBytes);
    if (!mono)
        SARN_DeleteFile(out.baseName);
    for (int32_t t = 0; t < SARN_MAX_TRACKS && mono; t++)
        if ((out.selected >> t) & 1)
            SARN_DeleteFile(names[t]);
    return cancelResult;
}
