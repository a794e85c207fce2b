#include "sarnblock.h"

#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "input.h"
#include "kivmain.h"
#include "sarn.h"

uint8_t* MirrorFifoBeg = NULL;
uint8_t* pMirFifoIn = NULL;
uint8_t* pMirFifoOut = NULL;

bool SARN_BlockIsInterleaved(const uint8_t* block)
{
    return block[SARN_AH_FILE_TYPE] == 10 || rdU32(block + SARN_AH_MARKER) == SARN_ORDER_MARKER;
}

int32_t SARN_BlockChunks(const uint8_t* block, int32_t channels, int32_t* dataStart)
{
    // Headers older than version 2 have no ByteSkip field: their audio follows the header.
    uint32_t start = SARN_AUDIO_HEADER_SIZE;
    if ((int8_t)block[SARN_AH_VERSION] >= 2)
        start = rdU32(block + SARN_AH_BYTE_SKIP);
    uint32_t count = rdU16(block + SARN_AH_CHUNK_COUNT);
    const uint32_t claimedStart = start, claimedCount = count;
    // A damaged header must never make the conversion read outside the block.
    if (start < SARN_AUDIO_HEADER_SIZE)
        start = SARN_AUDIO_HEADER_SIZE;
    if (start > SARN_BLOCK_BYTES)
        start = SARN_BLOCK_BYTES;
    *dataStart = (int32_t)start;
    if (channels <= 0)
        return 0;
    const uint32_t fit = (SARN_BLOCK_BYTES - start) / ((uint32_t)channels * SARN_TRACK_CHUNK_BYTES);
    if (count > fit)
        count = fit;
    if (start != claimedStart || count != claimedCount)
        dprintf("MIRROR: block header ByteSkip=%u ChunkCount=%u held to the block (%u, %u)\n", claimedStart,
                claimedCount, start, count);
    return (int32_t)count;
}

int32_t SARN_TrackCount(uint32_t mask)
{
    int32_t n = 0;
    for (int t = 0; t < SARN_MAX_TRACKS; t++)
        n += (mask >> t) & 1;
    return n;
}

uint32_t SARN_SelectedTracks(uint32_t mask)
{
    uint32_t sel = 0;
    for (int t = 0; t < SARN_MAX_TRACKS; t++)
        if (mcfg.trackEnable[t] && ((mask >> t) & 1))
            sel |= 1u << t;
    return sel;
}

uint32_t SARN_BlockTrackMask(const uint8_t* block, GENERIC_DIR* entry, const char* tag)
{
    const int32_t channels = entry->ChannelCount;
    if (SARN_TrackCount(entry->ChMask) == channels && (int8_t)block[SARN_AH_VERSION] >= 5)
        return entry->ChMask;
    // Older recorders wrote no trustworthy mask: their tracks are the first ChannelCount.
    const uint32_t low = channels >= SARN_MAX_TRACKS ? 0xFFFFFFu : ((1u << channels) - 1);
    if (entry->ChMask != low) {
        entry->ChMask = low;
        if (tag)
            brkpt(0, tag);
    }
    return low;
}

// The source index (place among the recorded tracks) of each selected track, in output
// order. Returns the number of selected tracks.
static int32_t SourceIndices(uint32_t mask, uint32_t selected, int32_t channels, int32_t* sourceIndex,
                             int32_t* trackNumber)
{
    int32_t n = 0, s = 0;
    for (int32_t t = 0; t < SARN_MAX_TRACKS && s < channels; t++) {
        if (!((mask >> t) & 1))
            continue;
        if ((selected >> t) & 1) {
            sourceIndex[n] = s;
            trackNumber[n] = t;
            n++;
        }
        s++;
    }
    return n;
}

// Moves the samples a chunk wrote past the end of lane 0's ring (or, for mono, past each
// listed lane's end) to the ring's start, and brings the write pointer back into the ring.
static void WrapLanes(const int32_t* lanes, int32_t laneCount)
{
    uint8_t* laneEnd = MirrorFifoBeg + MIRROR_LANE_BYTES;
    if (pMirFifoIn < laneEnd)
        return;
    const size_t over = (size_t)(pMirFifoIn - laneEnd);
    // In rising lane order: lane t's overflow lies at the start of lane t + 1, which lane
    // t + 1's own move has not touched yet.
    for (int32_t i = 0; i < laneCount; i++) {
        uint8_t* lane = MirrorFifoBeg + (size_t)lanes[i] * MIRROR_LANE_BYTES;
        memcpy(lane, lane + MIRROR_LANE_BYTES, over);
    }
    pMirFifoIn -= MIRROR_LANE_BYTES;
}

struct BLOCK_PLAN {
    const uint8_t* data;
    int32_t chunks;
    int32_t channels;
    int32_t chunkBytes;
    bool interleaved;
    int32_t tracks;
    int32_t sourceIndex[SARN_MAX_TRACKS];
    int32_t trackNumber[SARN_MAX_TRACKS];
};

// The checks and layout both conversions share. Returns false when nothing is to be
// converted.
static bool PlanBlock(const uint8_t* block, int16_t bytesPerSample, GENERIC_DIR* entry, const char* maskTag,
                      const char* tooManyTag, BLOCK_PLAN* p)
{
    KIV_ASSERT(block);
    KIV_ASSERT(entry);
    KIV_ASSERT(MirrorFifoBeg);
    p->channels = entry->ChannelCount;
    const uint32_t mask = SARN_BlockTrackMask(block, entry, maskTag);
    const uint32_t selected = SARN_SelectedTracks(mask);
    if (SARN_TrackCount(selected) > p->channels)
        brkpt(1, tooManyTag);
    p->tracks = SourceIndices(mask, selected, p->channels, p->sourceIndex, p->trackNumber);
    int32_t start = 0;
    p->chunks = SARN_BlockChunks(block, p->channels, &start);
    p->data = block + start;
    p->chunkBytes = p->channels * SARN_TRACK_CHUNK_BYTES;
    p->interleaved = SARN_BlockIsInterleaved(block);
    return p->tracks > 0 && p->chunks > 0 && (bytesPerSample == 2 || bytesPerSample == 3);
}

// One track's 32 samples of one chunk, from its place in the chunk to dst.
static inline void MoveTrack(const BLOCK_PLAN& p, const uint8_t* chunk, int32_t o, int16_t b, uint8_t* dst,
                             int dstStride)
{
    const int32_t s = p.sourceIndex[o];
    if (p.interleaved) {
        const int16_t srcStride = (int16_t)(p.channels * 3);
        if (b == 3)
            fastswap24_NUBB(chunk + 3 * s, dst, srcStride, (int16_t)dstStride);
        else
            fastswap16_NUBB(chunk + 3 * s, dst, srcStride, (int16_t)dstStride);
    } else {
        if (b == 3)
            fastswap24(chunk + SARN_TRACK_CHUNK_BYTES * s, dst, dstStride);
        else
            fastswap16(chunk + SARN_TRACK_CHUNK_BYTES * s, dst, dstStride);
    }
}

int32_t SARN_Kiv2BWFP(const uint8_t* block, int16_t bytesPerSample, int16_t segment, GENERIC_DIR* entry)
{
    (void)segment;
    KIV_ASSERT(block);
    if (rdU16(block + SARN_AH_MAGIC) != SARN_MAGIC)
        brkpt(1, "MIR_K2BWFPaud_ERR1");
    BLOCK_PLAN p;
    if (!PlanBlock(block, bytesPerSample, entry, "MIR_Kiv2BWFPcCh_ERR1", "MIR_Kiv2BWFPch_ERR2", &p))
        return 0;
    const int16_t b = bytesPerSample;
    const int32_t frame = p.tracks * b;
    const int32_t advance = SARN_CHUNK_SAMPLES * frame;
    // Interleaved 24-bit chunks holding exactly the output tracks already are output frames.
    const bool copy = p.interleaved && p.tracks == p.channels && b == 3 && gIsSarn24Disk;
    static const int32_t lane0 = 0;
    const uint8_t* chunk = p.data;
    for (int32_t c = 0; c < p.chunks; c++, chunk += p.chunkBytes) {
        KIV_ASSERT(pMirFifoIn >= MirrorFifoBeg && pMirFifoIn < MirrorFifoBeg + MIRROR_LANE_BYTES);
        if (copy) {
            memcpy(pMirFifoIn, chunk, (size_t)p.chunkBytes);
        } else {
            for (int32_t o = 0; o < p.tracks; o++)
                MoveTrack(p, chunk, o, b, pMirFifoIn + o * b, frame);
        }
        pMirFifoIn += advance;
        WrapLanes(&lane0, 1);
    }
    return p.chunks * advance;
}

int32_t SARN_Kiv2BWFM(const uint8_t* block, int16_t bytesPerSample, int16_t segment, GENERIC_DIR* entry)
{
    (void)segment;
    BLOCK_PLAN p;
    if (!PlanBlock(block, bytesPerSample, entry, NULL, "MIR_Kiv2BWFM_WARN1", &p))
        return 0;
    const int16_t b = bytesPerSample;
    const int32_t advance = SARN_CHUNK_SAMPLES * b;
    const uint8_t* chunk = p.data;
    for (int32_t c = 0; c < p.chunks; c++, chunk += p.chunkBytes) {
        KIV_ASSERT(pMirFifoIn >= MirrorFifoBeg && pMirFifoIn < MirrorFifoBeg + MIRROR_LANE_BYTES);
        for (int32_t o = 0; o < p.tracks; o++)
            MoveTrack(p, chunk, o, b, pMirFifoIn + (size_t)p.trackNumber[o] * MIRROR_LANE_BYTES, b);
        pMirFifoIn += advance;
        WrapLanes(p.trackNumber, p.tracks);
    }
    return p.chunks * advance;
}

// The reorder routines take four samples (12 source bytes) at a time, read before written.

void fastswap24(const uint8_t* src, uint8_t* dst, int dstStride)
{
    for (int g = 0; g < SARN_CHUNK_SAMPLES / 4; g++, src += 12) {
        uint8_t s[12];
        memcpy(s, src, sizeof s);
        for (int k = 0; k < 4; k++, dst += dstStride) {
            dst[0] = s[3 * k + 2];
            dst[1] = s[3 * k + 1];
            dst[2] = s[3 * k];
        }
    }
}

void fastswap16(const uint8_t* src, uint8_t* dst, int dstStride)
{
    for (int g = 0; g < SARN_CHUNK_SAMPLES / 4; g++, src += 12) {
        uint8_t s[12];
        memcpy(s, src, sizeof s);
        for (int k = 0; k < 4; k++, dst += dstStride) {
            dst[0] = s[3 * k + 1];
            dst[1] = s[3 * k];
        }
    }
}

// Four interleaved samples, srcStride bytes apart, into s.
static inline const uint8_t* Gather4(const uint8_t* src, int16_t srcStride, uint8_t s[12])
{
    for (int k = 0; k < 4; k++, src += srcStride)
        memcpy(s + 3 * k, src, 3);
    return src;
}

void fastswap24_NUBB(const uint8_t* src, uint8_t* dst, int16_t srcStride, int16_t dstStride)
{
    for (int g = 0; g < SARN_CHUNK_SAMPLES / 4; g++) {
        uint8_t s[12];
        src = Gather4(src, srcStride, s);
        for (int k = 0; k < 4; k++, dst += dstStride)
            memcpy(dst, s + 3 * k, 3);
    }
}

void fastswap16_NUBB(const uint8_t* src, uint8_t* dst, int16_t srcStride, int16_t dstStride)
{
    for (int g = 0; g < SARN_CHUNK_SAMPLES / 4; g++) {
        uint8_t s[12];
        src = Gather4(src, srcStride, s);
        for (int k = 0; k < 4; k++, dst += dstStride) {
            dst[0] = s[3 * k + 1];
            dst[1] = s[3 * k + 2];
        }
    }
}
