// Byte order, little-endian fields, ring fill level and the text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bytes.h"
#include "diag.h"
#include "recording_gui.h"

namespace {

// Each check fixes how a swap routine treats its length argument, including lengths that do not
// fill a whole unit.
TEST(Bytes, SwapsAndFields)
{
    EXPECT_EQ(bswap2(0x1234), 0x3412);
    EXPECT_EQ(bswap4(0x11223344u), 0x44332211u);
    // The signed form swaps the bit pattern as it is, so the sign bit of 0x80000001 ends up in the
    // low byte and the result 0x01000080 is positive.
    EXPECT_EQ(bswap4((int32_t)0x80000001), (int32_t)0x01000080);

    uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t three[3] = {1, 2, 3};
    uint8_t sixteen[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EndianSwap(b, 8);
    EXPECT_EQ(0, memcmp(b, "\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    // A second swap over only the first four bytes reverses 08 07 06 05 into 05 06 07 08 and
    // leaves the other four bytes untouched.
    EndianSwap(b, 4);
    EXPECT_EQ(0, memcmp(b, "\x05\x06\x07\x08\x04\x03\x02\x01", 8));
    // A 3-byte buffer comes back unchanged, and a 16-byte one keeps 0 and 15 at its ends.
    EndianSwap(three, 3);
    EXPECT_EQ(0, memcmp(three, "\x01\x02\x03", 3));
    EndianSwap(sixteen, 16);
    EXPECT_EQ(sixteen[0], 0);
    EXPECT_EQ(sixteen[15], 15);

    uint8_t odd[5] = {1, 2, 3, 4, 5};
    // Neighbouring byte pairs are exchanged; with an odd length of 5 the last byte has no partner
    // and stays in place.
    ByteSwapBlock(odd, 5);
    EXPECT_EQ(0, memcmp(odd, "\x02\x01\x04\x03\x05", 5));
    uint16_t words[2] = {0x0102, 0x0304};
    BlockSwap(words, 1);  // under one word: nothing
    EXPECT_EQ(words[0], 0x0102);
    // The length counts bytes, so 4 covers both words and each word has its two bytes exchanged,
    // turning 0x0102 into 0x0201.
    BlockSwap(words, 4);
    EXPECT_EQ(words[0], 0x0201);
    EXPECT_EQ(words[1], 0x0403);
}

TEST(Bytes, LittleEndianAccess)
{
    uint8_t p[8] = {0};
    wr2(p, 74565);  // 0x12345: the high bits are dropped
    EXPECT_EQ(p[0], 0x45);
    EXPECT_EQ(p[1], 0x23);
    // The third byte stays zero, so wr2 writes exactly two bytes.
    EXPECT_EQ(p[2], 0);
    wr4(p, 0xA1B2C3D4u);
    EXPECT_EQ(0, memcmp(p, "\xD4\xC3\xB2\xA1", 4));
    // The same four bytes read as little-endian give back the written value, and read as
    // big-endian give it reversed.
    EXPECT_EQ(rdU32(p), 0xA1B2C3D4u);
    EXPECT_EQ(rdU32BE(p), 0xD4C3B2A1u);
    wr8(p, 0x0102030405060708ull);
    EXPECT_EQ(0, memcmp(p, "\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    EXPECT_EQ(rdU64(p), 0x0102030405060708ull);
    EXPECT_EQ(rdU64BE(p), 0x0807060504030201ull);

    const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // rd4 yields a signed value, so all-ones reads as -1, while rd2 yields 65535 rather than -1.
    EXPECT_EQ(rd4(ff), -1);
    EXPECT_EQ((uint32_t)rd4(ff), 0xFFFFFFFFu);
    EXPECT_EQ(rd2(ff), 65535);
    EXPECT_EQ(rdU16BE((const uint8_t*)"\x12\x34"), 0x1234);
}

TEST(Bytes, FifoSumAndBcd)
{
    uint8_t ring[100] = {0};
    // The count runs from the second pointer forward to the first, wrapping at the ring size: 10
    // after 90 gives (10 - 90 + 100) = 20, and 90 after 10 gives 80; equal pointers count as
    // empty.
    EXPECT_EQ(ItemsInFifoP(100, ring + 10, ring + 90), 20u);
    EXPECT_EQ(ItemsInFifoP(100, ring + 40, ring + 40), 0u);
    EXPECT_EQ(ItemsInFifoP(100, ring + 90, ring + 10), 80u);
    // The index form gives the same counts as the pointer form.
    EXPECT_EQ(ItemsInFifo(100, 10, 90), 20u);
    EXPECT_EQ(ItemsInFifo(100, 5, 5), 0u);

    uint16_t w[3] = {0xFFFF, 0x0002, 0x0010};
    // The sum wraps at 16 bits: 0xFFFF + 0x0002 + 0x0010 = 0x10011, kept as 0x0011.
    EXPECT_EQ(CalcSum16(w, 3), 0x0011);
    EXPECT_EQ(bcd2int(0x59), 59);
    // Digits are not checked: 0x1A gives 1 * 10 + 0xA = 20.
    EXPECT_EQ(bcd2int(0x1A), 20);
}

TEST(Bytes, DumpLines)
{
    // The line mixes the letters A to H, 126, 125 and the bytes 130 to 135, so it shows which
    // bytes the text column prints.
    uint8_t line[16];
    for (int i = 0; i < 16; i++)
        line[i] = (uint8_t)(i < 8 ? 'A' + i : 120 + i);  // 'A'..'H', then 128..135
    line[8] = 126;
    line[9] = 125;
    testing::internal::CaptureStdout();
    DumpLines(line, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // One 16-byte line is upper-case hex, two spaces, then text where '}' prints but 126 and every
    // byte from 128 up show as '.'; a count of 0 prints nothing.
    DumpLines(line, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "41 42 43 44 45 46 47 48 7E 7D 82 83 84 85 86 87  ABCDEFGH.}......\n");
}

// One input string and the text expected after editing it in place.
struct TEXT_CASE {
    const char* in;
    const char* out;
};

TEST(Bytes, TrailingAndLeading)
{
    // A string made only of spaces keeps one space, and an empty string stays empty.
    const TEXT_CASE trailingSpaces[] = {
        {"   ", " "}, {"AB  ", "AB"}, {"", ""}, {"A B", "A B"}, {" ", " "},
    };
    for (const TEXT_CASE& c : trailingSpaces) {
        char buf[32];
        // The helpers edit in place, so each input is copied into a writable buffer first.
        snprintf(buf, sizeof buf, "%s", c.in);
        DeleteTrailingSpaces(buf);
        EXPECT_STREQ(buf, c.out) << "'" << c.in << "'";
    }
    char u[] = "NAME__";
    DeleteTrailingUnderscores(u);
    EXPECT_STREQ(u, "NAME");
    // Every trailing backslash is removed, not just the last one.
    char bs[] = "C:\\out\\\\";
    DeleteTrailingChars(bs, '\\');
    EXPECT_STREQ(bs, "C:\\out");

    // Unlike the trailing case, a lone space becomes an empty string.
    const TEXT_CASE leading[] = {{"  x", "x"}, {"x  ", "x  "}, {" ", ""}, {"    ab c", "ab c"}};
    for (const TEXT_CASE& c : leading) {
        char buf[32];
        snprintf(buf, sizeof buf, "%s", c.in);
        DeleteLeadingSpaces(buf);
        EXPECT_STREQ(buf, c.out) << "'" << c.in << "'";
    }
}

TEST(Bytes, LeadingSpacesStopAfter200Characters)
{
    // The recorded window log is cleared so that exactly one entry can be expected.
    GuiReset();
    std::string text = " " + std::string(250, 'y');
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    // Both streams are captured and dropped so the warning does not clutter test output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DeleteLeadingSpaces(buf.data());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Past 200 characters the function logs F32_DelSpaces_STR_ERR through the break-point report,
    // yet the first 200 characters have already moved left by one.
    ASSERT_EQ(gGui.log.size(), 1u);
    EXPECT_EQ(gGui.log[0], "WARNING:(0,<F32_DelSpaces_STR_ERR>)\n");
    EXPECT_EQ(std::string(buf.data(), 200), std::string(200, 'y'));
}

TEST(Bytes, SizeTexts)
{
    // 1048575 rounds to 1024.0 in K, 0 shows as 0.0K so K is the smallest unit, and 5 << 40 shows
    // as 5120.0G so G is the largest.
    struct {
        int64_t n;
        const char* text;
    } cases[] = {
        {1048575, "1024.0Kbytes"}, {1048576, "1.0Mbytes"}, {1073741824LL, "1.0Gbytes"},
        {-2048, "-2.0Kbytes"},     {0, "0.0Kbytes"},       {5LL << 40, "5120.0Gbytes"},
    };
    for (auto& c : cases) {
        char buf[64];
        NumToKMGstring(buf, sizeof buf, c.n, "bytes");
        EXPECT_STREQ(buf, c.text) << c.n;
    }
    char small[4];
    // A 4-byte buffer keeps three characters and the terminator.
    NumToKMGstring(small, sizeof small, 1048576, "bytes");
    EXPECT_STREQ(small, "1.0");
}

}  // namespace
