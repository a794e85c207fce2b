/*
 * Byte order, byte field and text helpers that keep no state and work only on the caller's
 * buffers. There are little- and big-endian readers and writers, in-place swaps of single fields,
 * pairs and listed record fields, fill counts for ring buffers, a 16-bit checksum, a BCD decode
 * and a hex dump to the debug output. The text helpers trim leading spaces and trailing
 * characters, and make a name usable as a file name, all in place.
 */
#include "bytes.h"

#include <cstdio>
#include <cstring>

#include "diag.h"

uint16_t bswap2(uint16_t v)
{
    return (uint16_t)((v >> 8) | (v << 8));
}

uint32_t bswap4(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

int32_t bswap4(int32_t v)
{
    return (int32_t)bswap4((uint32_t)v);
}

// Swaps each pair of bytes. An odd last byte stays where it is: with 5 bytes it swaps 0/1 and 2/3
// and leaves byte 4. A length below 2 does nothing.
void ByteSwapBlock(uint8_t* bytes, int32_t lengthBytes)
{
    if (!bytes)
        return;
    for (int32_t i = 0; i + 1 < lengthBytes; i += 2) {
        uint8_t t = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = t;
    }
}

// The length here is in bytes, not in words.
void BlockSwap(uint16_t* words, int32_t lengthBytes)
{
    ByteSwapBlock((uint8_t*)words, lengthBytes);
}

// Each offset is taken from rec. An offset listed twice is reversed twice, which leaves that field
// as it was.
void EndianSwapFields(uint8_t* rec, const FIELD_LIST& list)
{
    for (int i = 0; i < list.n16; i++)
        EndianSwap(rec + list.f16[i], 2);
    for (int i = 0; i < list.n32; i++)
        EndianSwap(rec + list.f32[i], 4);
    for (int i = 0; i < list.n64; i++)
        EndianSwap(rec + list.f64[i], 8);
}

void EndianSwap(void* field, int32_t size)
{
    if (!field || (size != 2 && size != 4 && size != 8))
        return;
    uint8_t* p = (uint8_t*)field;
    // Makes size/2 swaps from both ends toward the middle: for 4 bytes, 0 with 3 and 1 with 2.
    for (int32_t i = 0; i < size / 2; i++) {
        uint8_t t = p[i];
        p[i] = p[size - 1 - i];
        p[size - 1 - i] = t;
    }
}

// Only the low 16 bits of v are stored.
void wr2(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void wr4(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// Stores the low 32 bits first, so the whole 8 bytes read little-endian.
void wr8(uint8_t* p, uint64_t v)
{
    wr4(p, (uint32_t)v);
    wr4(p + 4, (uint32_t)(v >> 32));
}

uint16_t rdU16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t rdU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint64_t rdU64(const uint8_t* p)
{
    return (uint64_t)rdU32(p) | ((uint64_t)rdU32(p + 4) << 32);
}

uint16_t rdU16BE(const uint8_t* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

uint32_t rdU32BE(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

uint64_t rdU64BE(const uint8_t* p)
{
    return ((uint64_t)rdU32BE(p) << 32) | (uint64_t)rdU32BE(p + 4);
}

// Zero-extends, so the bytes FF FF give 65535, not -1.
int32_t rd2(const uint8_t* p)
{
    return (int32_t)rdU16(p);
}

int32_t rd4(const uint8_t* p)
{
    return (int32_t)rdU32(p);
}

// The unsigned difference wraps when the reader is ahead of the writer, and the signed test then
// adds size back. For example, size 100, write 10 and read 90 give 20. Equal indexes mean empty.
uint32_t ItemsInFifo(uint32_t size, uint32_t writeIndex, uint32_t readIndex)
{
    uint32_t n = writeIndex - readIndex;
    if ((int32_t)n < 0)
        n += size;
    return n;
}

// Both pointers must point into the same buffer. A negative distance is taken as wrapped and has
// size added to it.
uint32_t ItemsInFifoP(uint32_t size, const uint8_t* write, const uint8_t* read)
{
    int64_t n = (int64_t)(write - read);
    if (n < 0)
        n += size;
    return (uint32_t)n;
}

// The sum wraps modulo 65536. A count of zero or less gives 0.
uint16_t CalcSum16(const uint16_t* words, int32_t count)
{
    uint16_t sum = 0;
    for (int32_t i = 0; i < count; i++)
        sum = (uint16_t)(sum + words[i]);
    return sum;
}

// 0x59 gives 59. Nibbles above 9 are not rejected: 0x1A gives 20.
int32_t bcd2int(uint8_t v)
{
    return (v >> 4) * 10 + (v & 0x0F);
}

// Reads lines*16 bytes. Each line shows 16 hex bytes, then the same bytes as characters, with any
// byte outside 32..125 shown as '.'.
void DumpLines(const uint8_t* bytes, int32_t lines)
{
    for (int32_t l = 0; l < lines; l++) {
        const uint8_t* p = bytes + l * 16;
        char text[16 * 3 + 1 + 16 + 2];
        int n = 0;
        for (int i = 0; i < 16; i++)
            n += snprintf(text + n, sizeof text - n, "%02X ", p[i]);
        n += snprintf(text + n, sizeof text - n, " ");
        for (int i = 0; i < 16; i++)
            n += snprintf(text + n, sizeof text - n, "%c", (p[i] >= 32 && p[i] <= 125) ? p[i] : '.');
        snprintf(text + n, sizeof text - n, "\n");
        dprintf("%s", text);
    }
}

// Acts only when the first character is a space. It skips up to 200 spaces and copies up to 200
// characters, terminator included. When no terminator is found in that span it reports a warning
// instead of copying further.
void DeleteLeadingSpaces(char* text)
{
    if (!text || text[0] != ' ')
        return;
    int skip = 0;
    while (skip < 200 && text[skip] == ' ')
        skip++;
    for (int i = 0; i < 200; i++) {
        char c = text[skip + i];
        text[i] = c;
        if (c == 0)
            return;
    }
    brkpt(0, "F32_DelSpaces_STR_ERR");
}

void DeleteTrailingChars(char* text, char c)
{
    if (!text || !text[0])
        return;
    // The loop stops before index 0, so the first character is never removed: "___" becomes "_".
    for (size_t i = strlen(text) - 1; i > 0 && text[i] == c; i--)
        text[i] = 0;
}

void DeleteTrailingSpaces(char* text)
{
    DeleteTrailingChars(text, ' ');
}

void DeleteTrailingUnderscores(char* text)
{
    DeleteTrailingChars(text, '_');
}

// Divides by powers of 1024 and keeps one decimal: 1572864 bytes with suffix "bytes" gives
// "1.5Mbytes". Anything below 1 MiB, including values below 1024 and negative ones, uses K: 512
// gives "0.5K".
void NumToKMGstring(char* buf, int size, int64_t bytes, const char* suffix)
{
    if (!buf || size <= 0)
        return;
    if (!suffix)
        suffix = "";
    if (bytes >= 1073741824LL)
        snprintf(buf, size, "%.1fG%s", (double)bytes / 1073741824.0, suffix);
    else if (bytes >= 1048576LL)
        snprintf(buf, size, "%.1fM%s", (double)bytes / 1048576.0, suffix);
    else
        snprintf(buf, size, "%.1fK%s", (double)bytes / 1024.0, suffix);
}

// Bytes of 128 and above are kept.
void MakeFileNameSafe(char* text)
{
    if (!text)
        return;
    for (char* p = text; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c < 32 || c == 127 || strchr("/\\<>:\"|?*", c))
            *p = '_';
    }
    // Each ".." found is overwritten and the search goes on from the same place, so "..." becomes
    // "__." and "...." becomes "____".
    for (char* p = strstr(text, ".."); p; p = strstr(p, "..")) {
        p[0] = '_';
        p[1] = '_';
    }
}
