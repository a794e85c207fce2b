/*
 * Converts between byte buffers and integers. The KF_Rd and KF_Wr functions read and write
 * little-endian values of 16, 32 and 64 bits, with the wider forms built from the narrower ones.
 * The swap and reversal helpers rewrite stored records in place before anything reads them. Sum16
 * adds host-order words with 16-bit wrap, and CountBits24 counts the set bits among the low 24.
 */
#include "kfbytes.h"

uint16_t KF_Rd16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t KF_Rd32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint64_t KF_Rd64(const uint8_t* p)
{
    return (uint64_t)KF_Rd32(p) | (uint64_t)KF_Rd32(p + 4) << 32;
}

uint16_t KF_Rd16BE(const uint8_t* p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

void KF_Wr16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void KF_Wr32(uint8_t* p, uint32_t v)
{
    KF_Wr16(p, v);
    KF_Wr16(p + 2, v >> 16);
}

void KF_Wr64(uint8_t* p, uint64_t v)
{
    KF_Wr32(p, (uint32_t)v);
    KF_Wr32(p + 4, (uint32_t)(v >> 32));
}

uint16_t Swap16(uint16_t v)
{
    return (uint16_t)(v << 8 | v >> 8);
}

void SwapBytePairs(uint8_t* buffer, size_t n)
{
    // With an odd n the last byte stays where it is.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}

void ReverseField(uint8_t* field, int width)
{
    // Any other width, including 1, negative or odd values, leaves the field untouched.
    if (width != 2 && width != 4 && width != 8)
        return;
    for (int i = 0, j = width - 1; i < j; i++, j--) {
        const uint8_t t = field[i];
        field[i] = field[j];
        field[j] = t;
    }
}

void ReverseFields(uint8_t* record, const KF_FIELD* fields, size_t count)
{
    for (size_t i = 0; i < count; i++)
        ReverseField(record + fields[i].offset, fields[i].width);
}

uint16_t Sum16(const uint8_t* words, size_t n)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < n; i++)
        sum = (uint16_t)(sum + KF_Rd16(words + 2 * i));
    return sum;
}

int CountBits24(uint32_t mask)
{
    int n = 0;
    for (int t = 0; t < 24; t++)
        n += (int)(mask >> t & 1);
    return n;
}
