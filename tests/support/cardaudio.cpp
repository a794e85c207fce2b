/*
 * Builds synthetic card audio for tests and the PCM a correct reader should get back from it. Each
 * sample value carries its track number and the low 11 bits of its index, so a wrong track or
 * offset in decoded output can be read off the bytes. CardPlaceSegmentAudio sizes a directory
 * entry and stores one block per LBA in card.audio. Each block is a header written by
 * CardAudioHeader, then 32-sample chunks of every enabled track in planar or interleaved order,
 * optionally byte-swapped in 16-bit words. CardCoverAudio should run after placing, so the wrapper
 * sizes reach the highest stored sector.
 */
#include "cardaudio.h"

#include <algorithm>

namespace {

const int kHeaderBytes = 128;
const int kChunkSamples = 32;
const int kTrackChunkBytes = 96;  // 32 samples of 3 bytes

// Counts the set bits among the low 24 of the mask; any higher bits are ignored.
int Tracks(uint32_t mask)
{
    int n = 0;
    for (int t = 0; t < 24; t++)
        n += (mask >> t) & 1;
    return n;
}

}  // namespace

// Top byte is the track shifted up 3 with index bits 8 to 10, middle byte is the index's low 8
// bits, low byte a mix; e.g. track 2, index 0x105 gives hi 0x11, mid 0x05, lo 0x79: 0x110579.
uint32_t CardSampleValue(int track, uint64_t index)
{
    const uint32_t i = (uint32_t)index;
    const uint32_t hi = ((uint32_t)track << 3) | ((i >> 8) & 7);
    const uint32_t mid = i & 0xFF;
    const uint32_t lo = ((i >> 11) ^ ((i & 0x7FF) * 5) ^ ((uint32_t)track * 29) ^ 0x5A) & 0xFF;
    return ((hi & 0xFF) << 16) | (mid << 8) | lo;
}

// Reads back only the top two bytes: 0x110579 gives track 2 and index 0x105.
void CardSampleDescribe(uint32_t value24, int* track, int* indexLow11)
{
    *track = (int)((value24 >> 19) & 0x1F);
    *indexLow11 = (int)(((value24 >> 16) & 7) << 8 | ((value24 >> 8) & 0xFF));
}

// An explicit count wins; otherwise whole chunks fitting after the header (128 bytes before
// version 2, byteSkip from then on), e.g. two tracks need 192 bytes a chunk. It is 0 with no
// tracks or a start at or past the block's end.
int CardChunksPerBlock(const CARD_SEGMENT_AUDIO& a)
{
    if (a.chunksPerBlock > 0)
        return a.chunksPerBlock;
    const int channels = Tracks(a.chMask);
    const uint32_t start = a.version >= 2 ? a.byteSkip : (uint32_t)kHeaderBytes;
    if (channels == 0 || start >= CARD_BLOCK_BYTES)
        return 0;
    return (int)((CARD_BLOCK_BYTES - start) / (uint32_t)(channels * kTrackChunkBytes));
}

int CardBlockCount(const CARD_SEGMENT_AUDIO& a)
{
    // Samples round up to whole chunks, chunks to whole blocks: 100 samples make 4 chunks; a zero
    // chunks-per-block count gives 0 blocks.
    const uint64_t chunks = (a.samples + kChunkSamples - 1) / kChunkSamples;
    const int per = CardChunksPerBlock(a);
    return per ? (int)((chunks + (uint64_t)per - 1) / (uint64_t)per) : 0;
}

uint32_t CardBlockLBA(const CARD_SEGMENT_AUDIO& a, int k)
{
    // Listed LBAs come first; later blocks follow the last listed one contiguously, so with an
    // empty list block k sits at (k + 1) * CARD_BLOCK_SECTORS.
    if (k < (int)a.blockLBAs.size())
        return a.blockLBAs[(size_t)k];
    const uint32_t last = a.blockLBAs.empty() ? 0 : a.blockLBAs.back();
    return last + (uint32_t)(k - (int)a.blockLBAs.size() + 1) * CARD_BLOCK_SECTORS;
}

std::vector<uint8_t> CardAudioBlock(const CARD_SEGMENT_AUDIO& a, const CARD_DIR_ENTRY& entry, int k,
                                    uint32_t nextLBA)
{
    std::vector<uint8_t> block(CARD_BLOCK_BYTES, 0x5A);
    const int channels = Tracks(a.chMask);
    const int per = CardChunksPerBlock(a);
    const uint64_t firstChunk = (uint64_t)k * (uint64_t)per;
    const uint64_t allChunks = (a.samples + kChunkSamples - 1) / kChunkSamples;
    // The final block holds only the chunks that remain; a block past the end gets 0.
    const int chunks = (int)std::min<uint64_t>((uint64_t)per, allChunks > firstChunk ? allChunks - firstChunk : 0);

    CARD_AUDIO_HEADER h;
    h.version = a.version;
    // The planar layout is the one without the interleaved type and without the marker.
    h.fileType = a.layout == CARD_INTERLEAVED ? 10 : 0;
    h.marker = a.layout == CARD_INTERLEAVED;
    h.segNum = entry.segNum;
    // First sample number in this block; the time code advances by the same count.
    h.sampleNum = firstChunk * kChunkSamples;
    h.sampleRate = entry.sampleRate;
    h.chunkCount = (uint16_t)chunks;
    h.channelCount = (uint8_t)channels;
    h.bytesPerChunk = (uint16_t)(channels * kTrackChunkBytes);
    h.byteSkip = a.byteSkip;
    h.thisLBA = CardBlockLBA(a, k);
    h.timeCode = entry.timeCode + h.sampleNum;
    h.channelMask = a.chMask;
    h.nextLBA = nextLBA;
    h.fileId = entry.fileId;
    h.userBits = entry.userBits;
    h.folderName = "FOLDER";
    CardAudioHeader(a.headerOrder, h, block.data());

    // Must match the start CardChunksPerBlock assumed, or chunks would overrun the block.
    const size_t start = a.version >= 2 ? a.byteSkip : (size_t)kHeaderBytes;
    for (int c = 0; c < chunks; c++) {
        uint8_t* chunk = block.data() + start + (size_t)c * (size_t)(channels * kTrackChunkBytes);
        int s = 0;
        for (int t = 0; t < 24; t++) {
            if (!((a.chMask >> t) & 1))
                continue;
            for (int i = 0; i < kChunkSamples; i++) {
                const uint64_t index = (firstChunk + (uint64_t)c) * kChunkSamples + (uint64_t)i;
                // Slots past the segment's last sample take pad-track values, so they cannot pass
                // for real audio.
                const uint32_t v = index < a.samples ? CardSampleValue(t, index) : CardSampleValue(CARD_PAD_TRACK, index);
                uint8_t* p;
                // Planar keeps each track's 32 samples together, most significant byte first;
                // interleaved puts every track's sample for one instant together, least
                // significant byte first.
                if (a.layout == CARD_PLANAR) {
                    p = chunk + kTrackChunkBytes * s + 3 * i;
                    p[0] = (uint8_t)(v >> 16);
                    p[1] = (uint8_t)(v >> 8);
                    p[2] = (uint8_t)v;
                } else {
                    p = chunk + 3 * (channels * i + s);
                    p[0] = (uint8_t)v;
                    p[1] = (uint8_t)(v >> 8);
                    p[2] = (uint8_t)(v >> 16);
                }
            }
            s++;
        }
    }
    // The swap covers only the 128-byte header or the whole block; a trailing odd byte stays put.
    const size_t swapped = a.headerOnlyWordSwapped ? (size_t)kHeaderBytes : block.size();
    if (a.wordSwapped)
        for (size_t i = 0; i + 1 < swapped; i += 2)
            std::swap(block[i], block[i + 1]);
    return block;
}

void CardPlaceSegmentAudio(CARD_SPEC& card, CARD_DIR_ENTRY& entry, const CARD_SEGMENT_AUDIO& a)
{
    const int blocks = CardBlockCount(a);
    entry.chMask = a.chMask;
    entry.channelCount = (uint8_t)Tracks(a.chMask);
    entry.beginLBA = CardBlockLBA(a, 0);
    entry.sizeLBA = (uint64_t)blocks * CARD_BLOCK_SECTORS;
    entry.sizeSamples = a.samples;
    entry.sizeBytes = a.samples * (uint64_t)entry.channelCount * 3;
    for (int k = 0; k < blocks; k++) {
        // The last block's link comes from the segment description instead of a computed LBA.
        const uint32_t next = k + 1 < blocks ? CardBlockLBA(a, k + 1) : a.lastNextLBA;
        card.audio[CardBlockLBA(a, k)] = CardAudioBlock(a, entry, k, next);
    }
}

// Picks slots alternately from both ends: a count of 5 gives slots 0, 4, 1, 3, 2, each slot
// CARD_BLOCK_SECTORS + gap sectors apart.
std::vector<uint32_t> CardScatteredBlocks(uint32_t firstLBA, int count, uint32_t gap)
{
    std::vector<uint32_t> order;
    for (int lo = 0, hi = count - 1; lo <= hi; lo++, hi--) {
        order.push_back(firstLBA + (uint32_t)lo * (CARD_BLOCK_SECTORS + gap));
        if (hi != lo)
            order.push_back(firstLBA + (uint32_t)hi * (CARD_BLOCK_SECTORS + gap));
    }
    return order;
}

void CardCoverAudio(CARD_SPEC& card, uint32_t fileBytes)
{
    uint64_t end = card.audStartLBA;
    // End is the first sector past every stored block, rounding partial sectors up.
    for (const auto& blob : card.audio)
        end = std::max<uint64_t>(end, blob.first + (blob.second.size() + CARD_SECTOR - 1) / CARD_SECTOR);
    uint64_t covered = card.audStartLBA;
    for (uint32_t bytes : card.wrapperBytes)
        covered += bytes / CARD_SECTOR;
    // Adds files of fileBytes until their sectors reach the end; below one sector nothing is
    // added, since covered would never grow.
    while (covered < end && fileBytes >= CARD_SECTOR) {
        card.wrapperBytes.push_back(fileBytes);
        covered += fileBytes / CARD_SECTOR;
    }
}

std::vector<uint8_t> CardExpectedPcm(uint32_t mask, uint64_t samples, int bytesPerSample)
{
    std::vector<uint8_t> pcm;
    pcm.reserve((size_t)(samples * (uint64_t)Tracks(mask) * (uint64_t)bytesPerSample));
    for (uint64_t i = 0; i < samples; i++)
        for (int t = 0; t < 24; t++) {
            if (!((mask >> t) & 1))
                continue;
            const uint32_t v = CardSampleValue(t, i);
            // With 2 bytes per sample the low byte is dropped, keeping the top 16 bits, least
            // significant byte first.
            if (bytesPerSample == 3)
                pcm.push_back((uint8_t)v);
            pcm.push_back((uint8_t)(v >> 8));
            pcm.push_back((uint8_t)(v >> 16));
        }
    return pcm;
}
