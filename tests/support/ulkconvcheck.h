// Runs the transmitter segment converter on a test ring and reads back what it wrote:
// shared by the converter's portable tests and those that run the native file tools.
#ifndef KIV_TEST_ULKCONVCHECK_H
#define KIV_TEST_ULKCONVCHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "scratch_test.h"
#include "ulkring.h"

// A Broadcast Wave file as the tests look at it.
struct ULK_WAV {
    bool ok = false;              // RIFF/WAVE with fmt, bext and data, sizes matching the file
    int channels = 0, bits = 0, rate = 0;
    uint64_t timeReference = 0;
    std::string ixml;             // the iXML chunk without the spaces that fill it
    std::vector<uint8_t> data;
};
ULK_WAV UlkReadWav(const std::string& path);

// Sets the run's output configuration and timecode window; the output folder is a fresh
// "out" scratch folder of the working folder. type is a mirror type (MIRROR_BWF_POLY, MIRROR_MP3, MIRROR_MP3_MONO).
void UlkConvertSetup(int type, int bits, int rate, const std::string& startTc = "",
                     const std::string& endTc = "");

// The ring's audio sectors of the segment from sector `first` (counted over the segment's
// sectors, directory sectors included) for `count` sectors, decoded at 32000 Hz as the card
// holds them: left and right.
void UlkDecodeSegment(const ULK_RING& ring, const ULK_RING_SEGMENT& seg, uint32_t first, uint32_t count,
                      std::vector<int32_t>* left, std::vector<int32_t>* right);

// Samples as the WAV data of the given depth: interleaved when right is given.
std::vector<uint8_t> UlkPcmBytes(const std::vector<int32_t>& left, const std::vector<int32_t>* right, int bits);

// The samples of one channel of 16- or 24-bit WAV data (24-bit scale).
std::vector<int32_t> UlkWavChannel(const ULK_WAV& w, int channel);
// The frequency (by rising zero crossings) and RMS of samples[from, to).
double UlkToneFrequency(const std::vector<int32_t>& s, size_t from, size_t to, int rate);
double UlkToneRms(const std::vector<int32_t>& s, size_t from, size_t to);

// Files of the output folder's sub-folder name, sorted.
std::vector<std::string> UlkOutputFiles(const std::string& name);

// One segment "BOOM2" number 7 at 10:20:30:00, user bits 12051900, in cluster 1 onwards of
// a ring whose wrapper files cut the clusters at odd places: a 1000 Hz tone on the left,
// a quieter 3000 Hz one on the right of a two-channel stream. Build makes it the engine's
// current source; entry is its entry as the loader leaves it.
struct UlkConvertTest : ScratchTest {
    ULK_RING ring;
    ULK_RING_SEGMENT seg;
    GENERIC_DIR entry;
    std::string card;

    void Build(int format, uint32_t sizeLBA, int bigEndian = 0, double rightFreq = 3000.0);
    // The path of an output file in the transmitter's folder.
    std::string Out(const std::string& leaf) const;
};

#endif
