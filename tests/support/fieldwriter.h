// Places the fields of a stored record into its bytes, for the fixture writers: numeric
// fields little- or big-endian as the card stores them, texts as they are. It touches only
// the bytes of the fields it is given.
#ifndef KIV_TEST_FIELDWRITER_H
#define KIV_TEST_FIELDWRITER_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

struct FIELD_WRITER {
    uint8_t* bytes;
    bool bigEndian;

    // forceLittle: a field the card keeps little-endian whatever its order.
    void Field(int offset, int width, uint64_t value, bool forceLittle = false) const
    {
        for (int i = 0; i < width; i++)
            bytes[bigEndian && !forceLittle ? offset + width - 1 - i : offset + i] = (uint8_t)(value >> (8 * i));
    }
    void U8(int offset, uint8_t value) const { bytes[offset] = value; }
    void U16(int offset, uint64_t value) const { Field(offset, 2, value); }
    void U32(int offset, uint64_t value) const { Field(offset, 4, value); }
    void U64(int offset, uint64_t value) const { Field(offset, 8, value); }
    void Text(int offset, int width, const std::string& text) const
    {
        memcpy(bytes + offset, text.data(), std::min((size_t)width, text.size()));
    }
};

#endif
