// Recorder audio block conversion: turns one 64 KB audio block of a recorder segment (its
// header already in host order) into 16- or 24-bit little-endian output samples appended
// to the mirror FIFO, interleaved for a poly file or the MP3 mix (SARN_Kiv2BWFP) or one FIFO
// lane per track for mono files (SARN_Kiv2BWFM), with the sample reorder routines they use.
// Owns the mirror FIFO's memory layout and its two pointers; the segment mirror
// (sarnmirror.cpp) allocates the FIFO and drains it.
#ifndef KIV_SARNBLOCK_H
#define KIV_SARNBLOCK_H

#include <cstdint>

#include "disk.h"

#define SARN_BLOCK_BYTES 0x10000       // one audio block: 128 sectors
#define SARN_BLOCK_SECTORS 128
#define SARN_CHUNK_SAMPLES 32          // samples of each track in one chunk
#define SARN_TRACK_CHUNK_BYTES 96      // one track's part of a chunk: 32 samples of 3 bytes
#define SARN_MAX_TRACKS 24

// The mirror FIFO: 24 lanes, each a ring of MIRROR_LANE_BYTES, lane t at t x
// MIRROR_LANE_BYTES, followed by spare bytes that take what a block writes past the last
// lane's end. Poly and MP3 output use lane 0 only; mono output puts track t in lane t.
#define MIRROR_LANE_BYTES 0x40000
#define MIRROR_FIFO_BYTES 0x642000

extern uint8_t* MirrorFifoBeg;  // null until the first recorder conversion
extern uint8_t* pMirFifoIn;     // write position, in lane 0; the same offset in every lane
extern uint8_t* pMirFifoOut;    // read position, likewise

// The layout of a block's chunks: true for the interleaved little-endian form (header
// FileType 10, or a header that carries the byte-order marker), false for the planar form.
bool SARN_BlockIsInterleaved(const uint8_t* block);

// Where the block's audio starts and how many whole chunks of `channels` tracks it holds,
// both held inside the block whatever the header claims. Returns the chunk count (0 for
// no channels).
int32_t SARN_BlockChunks(const uint8_t* block, int32_t channels, int32_t* dataStart);

// The track mask a block's data follows: the entry's ChMask, unless the block header is
// older than version 5 or the mask's track count differs from the entry's ChannelCount;
// then the low ChannelCount bits. Stores it in the entry; when that changes the mask and
// tag is not null, reports tag once as a warning. Returns the mask.
uint32_t SARN_BlockTrackMask(const uint8_t* block, GENERIC_DIR* entry, const char* tag);

// Tracks both enabled in the run's configuration and set in mask.
uint32_t SARN_SelectedTracks(uint32_t mask);
int32_t SARN_TrackCount(uint32_t mask);

// Appends the block's samples of the selected tracks, interleaved, at pMirFifoIn in lane
// 0 and advances it (wrapping inside the lane). bytesPerSample is 2 or 3. Returns the bytes
// appended, 0 when the block holds no chunk or no track is selected.
int32_t SARN_Kiv2BWFP(const uint8_t* block, int16_t bytesPerSample, int16_t segment, GENERIC_DIR* entry);
// Appends each selected track t's samples at pMirFifoIn in lane t and advances the
// pointer. Returns the bytes appended to each selected lane, 0 as above.
int32_t SARN_Kiv2BWFM(const uint8_t* block, int16_t bytesPerSample, int16_t segment, GENERIC_DIR* entry);

// Sample reorder: each call moves the 32 samples of one track's part of one chunk.
// Planar source (96 bytes, each sample most significant byte first) to 24-bit or 16-bit
// little-endian output samples dstStride bytes apart.
void fastswap24(const uint8_t* src, uint8_t* dst, int dstStride);
void fastswap16(const uint8_t* src, uint8_t* dst, int dstStride);
// Interleaved source (little-endian 3-byte samples srcStride bytes apart) likewise.
void fastswap24_NUBB(const uint8_t* src, uint8_t* dst, int16_t srcStride, int16_t dstStride);
void fastswap16_NUBB(const uint8_t* src, uint8_t* dst, int16_t srcStride, int16_t dstStride);

#endif
