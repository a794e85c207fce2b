// A transmitter-codec encoder for tests: makes coded frames and whole 512-byte audio
// sectors from PCM, written from the frame layouts and the encoder's description, apart
// from the product's decoder (it has its own QMF analysis, bit allocation and packing).
#ifndef KIV_TEST_ULK_TEST_ENCODER_H
#define KIV_TEST_ULK_TEST_ENCODER_H

#include <cstdint>
#include <vector>

// Frame geometry of a format code (0, 1, 2 or 6): words per frame including the unstored
// header word, and frames per sector.
int UlkTestWordsPerFrame(int format);
int UlkTestFramesPerSector(int format);
// Unused payload words in front of the frames.
int UlkTestUnusedWords(int format);

// Packs fields most significant bit first into 16-bit words (words must be zeroed by the
// caller and long enough).
void UlkTestPackFields(uint16_t* words, const uint32_t* values, const int* widths, int count);

// Analysis state of the encoder: three QMF stages per channel.
struct ULK_TEST_QMF {
    int32_t history[24];
    int pos;
};
struct ULK_TEST_ENCODER {
    ULK_TEST_QMF left[3];
    ULK_TEST_QMF right[3];
};
void UlkTestEncoderReset(ULK_TEST_ENCODER* enc);

// Encodes 16 samples per channel (right is read only for format 2) into the stored words of
// one frame (words per frame - 1 of them, the header word left out).
void UlkTestEncodeFrame(ULK_TEST_ENCODER* enc, int format, const int32_t* left,
                        const int32_t* right, uint16_t* stored);

// Lays one audio sector out: the play header (word 0x5000 | format << 8, or headerWord when
// it is not negative) and the timecode, the unused words set to fill, then the stored
// frames against the sector's end. Every 16-bit word (and the timecode) is written in the
// card's byte order: big-endian when bigEndian is set, else little-endian.
void UlkTestBuildSector(uint8_t* sector, int format, const uint16_t* storedFrames,
                        int bigEndian, uint16_t fill, uint32_t timecode, int32_t headerWord = -1);

// Encodes PCM (one or two channels, a whole number of sectors' worth, zero-padded) into
// audio sectors of 512 bytes each, back to back.
std::vector<uint8_t> UlkTestEncodeSectors(int format, const std::vector<int32_t>& left,
                                          const std::vector<int32_t>& right, int bigEndian);

#endif
