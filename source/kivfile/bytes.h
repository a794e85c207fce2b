// Byte order and text helpers shared by the record readers, header builders and converters.
// Nothing here allocates or keeps state.
#ifndef KIV_BYTES_H
#define KIV_BYTES_H

#include <cstdint>

uint16_t bswap2(uint16_t v);
uint32_t bswap4(uint32_t v);
int32_t bswap4(int32_t v);
void BlockSwap(uint16_t* words, int32_t lengthBytes);
void ByteSwapBlock(uint8_t* bytes, int32_t lengthBytes);
// Reverses a field of 2, 4 or 8 bytes in place; other sizes are left alone.
void EndianSwap(void* field, int32_t size);

// The numeric fields of a stored record: the offsets of its 2-, 4- and 8-byte fields.
// Single bytes and texts are not listed, so they are never touched.
struct FIELD_LIST {
    const uint16_t* f16;
    int n16;
    const uint16_t* f32;
    int n32;
    const uint16_t* f64;
    int n64;
};
// Entries of a field table, for the lists above.
#define FIELD_COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))
// Reverses every listed field of rec in place, each once at its own width.
void EndianSwapFields(uint8_t* rec, const FIELD_LIST& list);

// Little-endian file fields.
void wr2(uint8_t* p, uint32_t v);
void wr4(uint8_t* p, uint32_t v);
void wr8(uint8_t* p, uint64_t v);
int32_t rd2(const uint8_t* p);
int32_t rd4(const uint8_t* p);
uint16_t rdU16(const uint8_t* p);
uint32_t rdU32(const uint8_t* p);
uint64_t rdU64(const uint8_t* p);
// Big-endian reads, for records stored in the other byte order.
uint16_t rdU16BE(const uint8_t* p);
uint32_t rdU32BE(const uint8_t* p);
uint64_t rdU64BE(const uint8_t* p);

uint32_t ItemsInFifo(uint32_t size, uint32_t writeIndex, uint32_t readIndex);
uint32_t ItemsInFifoP(uint32_t size, const uint8_t* write, const uint8_t* read);
uint16_t CalcSum16(const uint16_t* words, int32_t count);
int32_t bcd2int(uint8_t v);
void DumpLines(const uint8_t* bytes, int32_t lines);

void DeleteLeadingSpaces(char* text);
void DeleteTrailingChars(char* text, char c);
void DeleteTrailingSpaces(char* text);
void DeleteTrailingUnderscores(char* text);
// Makes a card text safe as one file or folder name, in place: path separators, "..",
// characters Windows reserves (<>:"|?*) and control bytes become "_"; the rest is kept.
void MakeFileNameSafe(char* text);
// "1.5Mbytes" style sizes.
void NumToKMGstring(char* buf, int size, int64_t bytes, const char* suffix);

#endif
