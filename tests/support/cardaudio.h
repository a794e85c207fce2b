// Audio of recorder segments for card fixtures: 64 KB audio blocks in both chunk layouts,
// with their headers, placed into a CARD_SPEC's `audio` map along a NextLBA chain of any
// order. Every sample tells its track and index (CardSampleValue), so a test can prove each
// byte of an output file. Written from the block layout (128-byte header, then chunks of 32
// samples of every recorded track) independently of the engine's block conversion.
#ifndef KIV_TEST_CARDAUDIO_H
#define KIV_TEST_CARDAUDIO_H

#include <cstdint>
#include <vector>

#include "cardfolder.h"

#define CARD_BLOCK_BYTES 65536
#define CARD_BLOCK_SECTORS 128

// Track number of the samples that fill a last chunk behind the segment's end: no real
// track has it, so such a sample in an output file shows at once.
#define CARD_PAD_TRACK 31

enum CARD_LAYOUT {
    CARD_PLANAR,       // per track 32 samples of 3 bytes, most significant byte first
    CARD_INTERLEAVED,  // sample frames of all tracks, each sample least significant byte first
};

// The 24-bit value of sample `index` of track `track` (0..23). Its upper 16 bits hold the
// track (5 bits) and bits 0..10 of the index, so 16-bit output still tells both; its low
// byte holds bits 11..18 of the index, scrambled with the rest so that every byte differs.
uint32_t CardSampleValue(int track, uint64_t index);
// The track and index bits 0..10 a 16-bit (or the upper part of a 24-bit) sample carries.
void CardSampleDescribe(uint32_t value24, int* track, int* indexLow11);

struct CARD_SEGMENT_AUDIO {
    uint32_t chMask = 0xF;            // tracks the blocks carry, bit t for track t + 1
    CARD_LAYOUT layout = CARD_INTERLEAVED;
    uint8_t version = 5;              // AudHdrVersion
    uint32_t byteSkip = 128;          // where the chunks start (version 2 and later)
    uint64_t samples = 0;             // the segment's length
    int chunksPerBlock = 0;           // 0: as many as fit behind byteSkip
    // Where each block goes, in chain order. Missing entries follow the last one, 128
    // sectors apart.
    std::vector<uint32_t> blockLBAs;
    uint32_t lastNextLBA = 0xFFFFFFFFu;  // NextLBA of the last block
    CARD_ORDER headerOrder = CARD_NATIVE;
    // The whole block (header and audio) has its 16-bit words swapped, as on a word-swapped
    // card.
    bool wordSwapped = false;
    // With wordSwapped: the header's words alone, as a card both field-reversed and
    // word-swapped stores the blocks of a segment whose directory entry has file type 6 or
    // more.
    bool headerOnlyWordSwapped = false;
};

// One block of the segment: block `k` of the plan, with the given NextLBA.
std::vector<uint8_t> CardAudioBlock(const CARD_SEGMENT_AUDIO& a, const CARD_DIR_ENTRY& entry, int k,
                                    uint32_t nextLBA);
// Chunks one block holds in the plan.
int CardChunksPerBlock(const CARD_SEGMENT_AUDIO& a);
// Blocks the plan's samples need.
int CardBlockCount(const CARD_SEGMENT_AUDIO& a);
// The LBA of block k of the plan.
uint32_t CardBlockLBA(const CARD_SEGMENT_AUDIO& a, int k);

// Places every block of the segment into card.audio and sets the entry's BeginLBA, SizeLBA
// (128 per block), SizeSamples, SizeBytes, ChMask and ChannelCount to match.
void CardPlaceSegmentAudio(CARD_SPEC& card, CARD_DIR_ENTRY& entry, const CARD_SEGMENT_AUDIO& a);

// `count` block places from firstLBA, `gap` sectors apart beyond their 128, in a scattered
// chain order: first, last, second, second to last, ...
std::vector<uint32_t> CardScatteredBlocks(uint32_t firstLBA, int count, uint32_t gap);

// Adds wrapper files of fileBytes each until the audio area reaches past every placed byte.
void CardCoverAudio(CARD_SPEC& card, uint32_t fileBytes);

// What an output file must hold: the samples 0..samples-1 of the tracks in mask, in rising
// track order per frame, as little-endian 24-bit or 16-bit (the upper two bytes) values.
std::vector<uint8_t> CardExpectedPcm(uint32_t mask, uint64_t samples, int bytesPerSample);

#endif
