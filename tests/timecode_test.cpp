// Frame-rate tables, timecode texts both ways, typed timecode, day wrap and user-bits dates.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "recording_gui.h"
#include "timecode.h"

namespace {

const int64_t kHour48k = 48000LL * 3600;

std::string Tc(int64_t samples, int32_t rate, int32_t index, char separator = ':')
{
    char out[TIMECODE_TEXT_MAX];
    memset(out, 'x', sizeof out);
    GetTimeCodeString(out, samples, rate, index, separator);
    return out;
}

TEST(Timecode, FrameRateTables)
{
    GuiReset();  // the engine's callbacks live in the test support library
    EXPECT_STREQ(FrameRateText(pFrameRateStrTbl, 0), "23.98");
    EXPECT_STREQ(FrameRateText(pFrameRateStrTbl, 3), "29.97NDF");
    EXPECT_STREQ(FrameRateText(BWFframeRateStringLUT, 4), "29.97DF");
    EXPECT_STREQ(FrameRateText(IXMLframeRateStringLUT, 0), "24000/1001");
    EXPECT_STREQ(FrameRateText(IXMLframeRateStringLUT, 6), "30/1");
    // The index is a byte from the card: out of range is "" and 30 frames per second.
    for (int32_t bad : {7, 9, 255, -1}) {
        EXPECT_STREQ(FrameRateText(pFrameRateStrTbl, bad), "") << bad;
        EXPECT_STREQ(FrameRateText(BWFframeRateStringLUT, bad), "") << bad;
        EXPECT_EQ(FrameRateFps(bad), 30.0) << bad;
        char name[12] = "junk";
        GetFrameRateString(name, bad);
        EXPECT_STREQ(name, "") << bad;
    }
    char name[12];
    GetFrameRateString(name, 5);
    EXPECT_STREQ(name, "30NDF");
    // Single precision, not the decimal value.
    EXPECT_EQ(FrameRateFps(0), (double)23.976f);
    EXPECT_NE(FrameRateFps(0), 23.976);
}

TEST(Timecode, SamplesToText)
{
    struct {
        int64_t samples;
        int32_t rate;
        int32_t index;
        char separator;
        const char* text;
    } cases[] = {
        {172800000, 48000, 2, ':', "01:00:00:00"},
        {172823040, 48000, 2, ':', "01:00:00:12"},
        {172823040, 48000, 2, 0, "01000012"},
        {172823040, 48000, 2, '.', "01.00.00.12"},
        // rest / (rate / fps): 2002 samples are just short of one frame (rest x fps / rate
        // would reach it).
        {2002, 48000, 0, ':', "00:00:00:00"},
        {2003, 48000, 0, ':', "00:00:00:01"},
        // The rates are single-precision floats: with the decimal 23.976 and 29.97 these
        // would be frame 01.
        {2000, 47952, 0, ':', "00:00:00:00"},
        {1000, 29970, 3, ':', "00:00:00:00"},
        {48000 + 1601, 48000, 3, ':', "00:00:01:00"},
        {48000 + 1602, 48000, 3, ':', "00:00:01:01"},
        // Hours are not wrapped, and beyond 99 the separators stay where they belong.
        {24 * kHour48k, 48000, 2, ':', "24:00:00:00"},
        {100 * kHour48k + 48000 * 61 + 5 * 1920, 48000, 2, ':', "100:01:01:05"},
        {100 * kHour48k + 48000 * 61 + 5 * 1920, 48000, 2, '.', "100.01.01.05"},
        {100 * kHour48k + 48000 * 61 + 5 * 1920, 48000, 2, 0, "100010105"},
        {10 * 3600 * 32000LL + 20 * 60 * 32000 + 30 * 32000 + 5 * 1280, 32000, 2, ':', "10:20:30:05"},
        // Index out of range: 30 frames per second (1600 samples a frame).
        {3200, 48000, 9, ':', "00:00:00:02"},
        {3200, 48000, 2, ':', "00:00:00:01"},
        // No rate, no time.
        {172823040, 0, 2, ':', "00:00:00:00"},
        {172823040, 0, 2, 0, "00000000"},
        {172823040, -48000, 2, ':', "00:00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tc(c.samples, c.rate, c.index, c.separator), c.text)
            << c.samples << " @" << c.rate << " index " << c.index;

    EXPECT_EQ(Tc(172823040, 48000, 2, ':'), [] {
        char out[TIMECODE_TEXT_MAX];
        GetTimeCodeString(out, 172823040, 48000, 2);
        return std::string(out);
    }());

    // Absurd values from a damaged card stay within the text size.
    for (int64_t s : {INT64_MAX, INT64_MIN, (int64_t)-1})
        for (int32_t rate : {1, 7, INT32_MAX})
            EXPECT_LT(Tc(s, rate, 0).size(), (size_t)TIMECODE_TEXT_MAX - 1) << s << " @" << rate;
}

TEST(Timecode, TextToSamples)
{
    struct {
        const char* text;
        int32_t rate;
        int32_t index;
        int64_t samples;
    } cases[] = {
        {"01:00:00:12", 48000, 2, 172823040},
        {"01:00:00:12", 48000, 0, 172800000 + 24024},
        {"00:00:00:12", 48000, 3, 19219},
        {"00:00:00:15", 48000, 9, 24000},
        {"10:20:30:05", 32000, 2, (10 * 3600 + 20 * 60 + 30) * 32000LL + 6400},
        // Fewer than four numbers: the missing ones are 0.
        {"1:2", 48000, 2, (3600 + 120) * 48000LL},
        {"5", 48000, 2, 5 * kHour48k},
        {"", 48000, 2, 0},
        {"1:2:3:", 48000, 2, (3600 + 120 + 3) * 48000LL},
        // Any white space in front of a number is skipped; after it, it ends the text.
        {"\n01:\r\v\f00: 00:\t12", 48000, 2, 172823040},
        {"01 :00:00:12", 48000, 2, kHour48k},
        // Negative numbers count as 0.
        {"-1:00:00:00", 48000, 2, 0},
        {"01:-5:00:-3", 48000, 2, kHour48k},
        {"01:00:00:12", 0, 2, 0},
        // Beyond 24 hours, as typed.
        {"25:00:00:00", 48000, 2, 25 * kHour48k},
        // Runaway digits saturate instead of overflowing.
        {"99999999999:0:0:0", 48000, 2, 999999LL * 3600 * 48000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCstrToSPM(c.text, c.rate, c.index), c.samples) << '"' << c.text << "\" @" << c.rate;

    const int64_t big = TCstrToSPM("999999999:999999999:999999999:999999999", INT32_MAX, 0);
    EXPECT_GT(big, 0);
}

TEST(Timecode, RoundTripDropsAFrameAtFractionalRates)
{
    // Both directions truncate, so at 23.976 and 29.97 a frame is lost on the way back.
    struct {
        int32_t index;
        const char* back;
    } cases[] = {{0, "01:00:00:11"}, {3, "01:00:00:11"}, {4, "01:00:00:11"}, {2, "01:00:00:12"},
                 {5, "01:00:00:12"}};
    for (const auto& c : cases)
        EXPECT_EQ(Tc(TCstrToSPM("01:00:00:12", 48000, c.index), 48000, c.index), c.back) << c.index;
}

TEST(Timecode, TypedTextValidation)
{
    struct {
        const char* typed;
        int32_t capacity;
        const char* out;
    } cases[] = {
        {"1:2", 11, ""},
        {"", 64, ""},
        {":5", 12, "00:50:00:00"},
        {"1:2", 12, "10:20:00:00"},
        {"12345678", 64, "12:34:56:78"},
        {"1", 64, "10:00:00:00"},
        {"123456789", 64, "12:34:56:78"},
        {"1.2.3.4", 64, "10:20:30:40"},
        {"a1 b2", 64, "12:00:00:00"},
        {"1:2:3:4:5:6", 64, "10:20:30:40"},
        {"\xC3\xA9" "9", 64, "90:00:00:00"},
    };
    for (const auto& c : cases) {
        char out[64];
        memset(out, '#', sizeof out);
        TimecodeValidate(c.typed, out, c.capacity);
        EXPECT_STREQ(out, c.out) << '"' << c.typed << "\" capacity " << c.capacity;
        // Nothing is written past the capacity.
        EXPECT_EQ(out[c.capacity < 12 ? 1 : 12], '#') << c.typed;
    }
    char untouched[4] = "abc";
    TimecodeValidate("12", untouched, 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST(Timecode, AddWrapsAtOneDay)
{
    EXPECT_EQ(TimecodeAdd64(23 * kHour48k, 2 * kHour48k, 48000), (uint64_t)kHour48k);
    EXPECT_EQ(TimecodeAdd64(24 * kHour48k, 0, 48000), 0u);
    EXPECT_EQ(TimecodeAdd64(5, 7, 48000), 12u);
    // No rate: the plain sum.
    EXPECT_EQ(TimecodeAdd64(30 * kHour48k, 5, 0), (uint64_t)(30 * kHour48k + 5));
    // A day of samples at a rate whose rate x 24 does not fit 32 bits.
    const uint64_t day = 200000000ull * 86400;
    EXPECT_EQ(TimecodeAdd64(day, 5, 200000000u), 5u);
    EXPECT_EQ(TimecodeAdd64(day - 1, 0, 200000000u), day - 1);
}

TEST(Timecode, UserBitsDate)
{
    EXPECT_EQ(GetUserbitsMonth(0x12251500u), 12);
    EXPECT_EQ(GetUserbitsDay(0x12251500u), 25);
    EXPECT_EQ(GetUserbitsYear2digit(0x12251500u), 15);
    struct {
        uint32_t bits;
        int32_t valid;
    } cases[] = {
        {0x12251500u, 1}, {0x25121500u, 1}, {0x12250900u, 0}, {0x12254100u, 0},
        {0x12251000u, 1}, {0x12254000u, 1}, {0x00251500u, 0}, {0x12001500u, 0},
        {0x13321500u, 0}, {0x01011599u, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserBitsIsValidDate(c.bits), c.valid) << std::hex << c.bits;
}

}  // namespace
