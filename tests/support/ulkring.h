// A transmitter audio ring for the segment converter's tests: clusters of 512 sectors, each
// led by a directory sector, the audio sectors coded by the test encoder with their play
// headers and running timecodes, in either byte order, written into wrapper files of odd
// sizes. Laid out from the card's layout tables, apart from the engine's readers.
#ifndef KIV_TEST_ULKRING_H
#define KIV_TEST_ULKRING_H

#include <cstdint>
#include <string>
#include <vector>

#include "disk.h"

#define ULK_RING_CLUSTER 512

struct ULK_RING_SEGMENT {
    int format = 0;               // play-header format: 0, 1, 2 (two channels) or 6
    uint32_t begin = 512;         // ring offset of the first (directory) sector
    uint32_t sizeLBA = 3 * 512;   // sectors, directory sectors included
    uint32_t timecode = 0;        // samples since midnight of the first sample
    uint32_t userBits = 0;        // the same in every cluster, unless userBitsStep is set
    uint32_t userBitsStep = 0;    // added per cluster, so each cluster's user bits differ
    uint16_t segIndex = 1;
    uint8_t frameRateIndex = 2;
    std::string transmitterName = "BOOM2";
    std::vector<int32_t> left, right;  // PCM (24 significant bits); zero-padded
};

struct ULK_RING {
    uint32_t start = 3000;        // AUDstartLBA
    uint32_t size = 8 * 512;      // AUDsizeLBA
    int bigEndian = 0;            // the card's byte order
    std::vector<uint8_t> sectors; // size x 512 bytes once a segment is placed
};

// Samples per channel of one audio sector of the format.
int UlkRingSectorSamples(int format);
// Audio sectors of a segment of sizeLBA sectors starting at a directory sector.
uint32_t UlkRingAudioSectors(uint32_t sizeLBA);

// Codes the segment into the ring. The PCM must hold at least the segment's samples.
void UlkRingPlace(ULK_RING* ring, const ULK_RING_SEGMENT& seg);
// The segment's entry as the card loader leaves it.
GENERIC_DIR UlkRingEntry(const ULK_RING& ring, const ULK_RING_SEGMENT& seg);
// Writes the ring into wrapper files KBLK0000.KIV onwards of the folder (sizes in sectors,
// the last one taking the rest) and makes it the engine's current source.
void UlkRingUse(const ULK_RING& ring, const std::string& folder, const std::vector<uint32_t>& fileSectors);

// A sine of the given frequency and peak (24-bit scale) at 32000 Hz.
std::vector<int32_t> UlkRingTone(double freq, double peak, size_t samples);

#endif
