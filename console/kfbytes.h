// Byte-order helpers of the disk recovery tool: little-endian field readers and writers, the
// pair swap and field reversal that bring the recorder's disk records into host order, and
// the 16-bit sums. The tool keeps its own copy: it links nothing of the converters.
#ifndef KF_BYTES_H
#define KF_BYTES_H

#include <cstddef>
#include <cstdint>

uint16_t KF_Rd16(const uint8_t* p);
uint32_t KF_Rd32(const uint8_t* p);
uint64_t KF_Rd64(const uint8_t* p);
uint16_t KF_Rd16BE(const uint8_t* p);
void KF_Wr16(uint8_t* p, uint32_t v);
void KF_Wr32(uint8_t* p, uint32_t v);
void KF_Wr64(uint8_t* p, uint64_t v);

uint16_t Swap16(uint16_t v);
// Exchanges the bytes of each of the n/2 pairs.
void SwapBytePairs(uint8_t* buffer, size_t n);
// Reverses 2, 4 or 8 bytes in place; width 1 changes nothing.
void ReverseField(uint8_t* field, int width);
// Reverses every field of a list of {offset, width} pairs.
struct KF_FIELD {
    int offset;
    int width;
};
void ReverseFields(uint8_t* record, const KF_FIELD* fields, size_t count);
// 16-bit wrap-around sum of n words as stored (host order).
uint16_t Sum16(const uint8_t* words, size_t n);
int CountBits24(uint32_t mask);

#endif
