/*
 * Turns sample counts into timecode texts and back, cleans typed timecode, and reads a BCD date
 * out of user bits. Every function that takes a frame-rate index goes through IsRateIndex, so
 * texts come from FrameRateText and arithmetic from FrameRateFps. GetTimeCodeString splits a
 * sample count into hours, minutes, seconds and frames at the sample rate, and TCstrToSPM
 * multiplies the fields back out with the same frames-per-second table. The three date getters
 * each decode one BCD byte, and UserBitsIsValidDate combines them.
 */
#include "timecode.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "kivplatform.h"

// All four tables share one index order. Entries 3 and 4, and 5 and 6, differ only in their text,
// so the arithmetic treats each pair alike.
const char* const pFrameRateStrTbl[FRAME_RATE_COUNT] = {
    "23.98", "24", "25", "29.97NDF", "29.97DF", "30NDF", "30DF"};

// Single precision on purpose: 23.976f is 23.97599983..., and the frame numbers printed
// at that rate depend on it (2002 samples at 48 kHz are frame 00, not 01).
const float itofFrameRate_LUT[FRAME_RATE_COUNT] = {23.976f, 24.0f, 25.0f, 29.97f,
                                                   29.97f,  30.0f, 30.0f};

const char* const BWFframeRateStringLUT[FRAME_RATE_COUNT] = {
    "23.976FF", "24", "25", "29.97FF", "29.97DF", "30FF", "30DF"};

// Rates as exact fractions, with one fraction for both entries of a pair.
const char* const IXMLframeRateStringLUT[FRAME_RATE_COUNT] = {
    "24000/1001", "24/1", "25/1", "30000/1001", "30000/1001", "30/1", "30/1"};

static int IsRateIndex(int32_t index)
{
    return index >= 0 && index < FRAME_RATE_COUNT;
}

// The table is asserted, while the index is only range-checked, because the index is a raw card
// byte.
const char* FrameRateText(const char* const table[FRAME_RATE_COUNT], int32_t index)
{
    KIV_ASSERT(table);
    return IsRateIndex(index) ? table[index] : "";
}

double FrameRateFps(int32_t index)
{
    return IsRateIndex(index) ? (double)itofFrameRate_LUT[index] : FRAME_RATE_FALLBACK_FPS;
}

// The longest entry of pFrameRateStrTbl, "29.97NDF", fits the 12 characters with room for its
// terminator.
void GetFrameRateString(char* out, int32_t index)
{
    KIV_ASSERT(out);
    KivStrCopy(out, 12, FrameRateText(pFrameRateStrTbl, index));
}

void GetTimeCodeString(char* out, int64_t samples, int32_t rate, int32_t index)
{
    GetTimeCodeString(out, samples, rate, index, ':');
}

// Example: samples 48000 × 3661 + 24000 at rate 48000 and index 2 (25 fps) give 1 hour, 1 minute
// and 1 second, with 24000 samples left over; 24000 / (48000 / 25) is 12.5, which truncates to
// frame 12, so the text is "01:01:01:12".
void GetTimeCodeString(char* out, int64_t samples, int32_t rate, int32_t index, char separator)
{
    KIV_ASSERT(out);
    int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    if (rate > 0) {
        // Double precision and truncation at every step, as the recorders display it.
        const double r = rate;
        const double fps = FrameRateFps(index);
        double rest = (double)samples;
        hours = (int64_t)(rest / (r * 3600.0));
        rest -= (double)hours * r * 3600.0;
        minutes = (int64_t)(rest / (r * 60.0));
        rest -= (double)minutes * r * 60.0;
        seconds = (int64_t)(rest / r);
        rest -= (double)seconds * r;
        frames = (int64_t)(rest / (r / fps));
    }
    char text[TIMECODE_TEXT_MAX];
    // A separator of 0 leaves the separators out, giving "hhmmssff".
    if (separator)
        snprintf(text, sizeof text, "%02" PRId64 "%c%02" PRId64 "%c%02" PRId64 "%c%02" PRId64,
                 hours, separator, minutes, separator, seconds, separator, frames);
    else
        snprintf(text, sizeof text, "%02" PRId64 "%02" PRId64 "%02" PRId64 "%02" PRId64, hours,
                 minutes, seconds, frames);
    // The text is built in a local buffer and then copied, so out never receives a partial
    // snprintf result.
    KivStrCopy(out, TIMECODE_TEXT_MAX, text);
}

// One field of "h:m:s:f": optional white space and sign, then digits. Stops at the first
// character that is not part of a number. Values saturate at 999999, which keeps
// seconds x rate inside 64 bits for any 32-bit rate.
static const char* ReadTimecodeField(const char* p, int64_t* value)
{
    while (isspace((unsigned char)*p))
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        // Once v is past 99999 it sticks at 999999. For example, "1234567" reaches 123456, and the
        // next digit gives 999999.
        v = v <= 99999 ? v * 10 + (*p - '0') : 999999;
        p++;
    }
    *value = negative ? 0 : v;
    return p;
}

// Up to four fields are read, and the scan stops at the first field not followed by ':'. Example:
// "00:00:01:12" at rate 48000 and index 2 gives 48000 + 48000 × 12 / 25 = 71040 samples, and "1:2"
// reads as 1 hour and 2 minutes.
int64_t TCstrToSPM(const char* text, int32_t rate, int32_t index)
{
    KIV_ASSERT(text);
    int64_t field[4] = {0, 0, 0, 0};
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        p = ReadTimecodeField(p, &field[i]);
        if (*p != ':')
            break;
        p++;
    }
    const int64_t seconds = field[0] * 3600 + field[1] * 60 + field[2];
    // The product is formed in 64 bits before the division, and the result is truncated.
    const int64_t frameSamples = (int64_t)((double)((int64_t)rate * field[3]) / FrameRateFps(index));
    return seconds * rate + frameSamples;
}

static int IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The characters that end a field when typed (C-locale punctuation).
static int IsAsciiPunct(char c)
{
    // Without the '\0' test, strchr would match the pattern's own terminator.
    return c != '\0' && strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != NULL;
}

// Example: typed "1:2" first writes '1' at position 0. The ':' then skips the digit at position 1,
// and '2' lands at position 3, giving "10:20:00:00".
void TimecodeValidate(const char* typed, char* out, int32_t capacity)
{
    static const char kTemplate[] = "00:00:00:00";
    if (!out || capacity <= 0)
        return;
    // 12 is the size of the template including its terminator.
    if (!typed || !typed[0] || capacity < (int32_t)sizeof kTemplate) {
        out[0] = '\0';
        return;
    }
    memcpy(out, kTemplate, sizeof kTemplate);
    const int end = (int)sizeof kTemplate - 1;
    int cursor = 0;
    // Digits typed after the template is full are dropped.
    for (const char* p = typed; *p && cursor < end; p++) {
        if (IsAsciiDigit(*p)) {
            while (cursor < end && !IsAsciiDigit(out[cursor]))
                cursor++;
            if (cursor < end)
                out[cursor++] = *p;
        } else if (IsAsciiPunct(*p)) {
            while (cursor < end && IsAsciiDigit(out[cursor]))
                cursor++;
        }
    }
}

// Example: at rate 48000 a day is 4147200000 samples, so a sum one day plus 10 samples long comes
// back as 10.
uint64_t TimecodeAdd64(uint64_t a, uint64_t b, uint32_t rate)
{
    const uint64_t day = (uint64_t)rate * 24u * 3600u;
    if (day == 0)
        return a + b;
    return (a + b) % day;
}

int32_t GetUserbitsYear2digit(uint32_t userBits)
{
    return bcd2int((uint8_t)(userBits >> 8));
}

int32_t GetUserbitsMonth(uint32_t userBits)
{
    return bcd2int((uint8_t)(userBits >> 24));
}

int32_t GetUserbitsDay(uint32_t userBits)
{
    return bcd2int((uint8_t)(userBits >> 16));
}

// Only two-digit years from 10 to 40 count. Month 12 with day 5 passes directly, while month 25
// with day 3 passes only through the swapped test.
int32_t UserBitsIsValidDate(uint32_t userBits)
{
    const int32_t year = GetUserbitsYear2digit(userBits);
    const int32_t month = GetUserbitsMonth(userBits);
    const int32_t day = GetUserbitsDay(userBits);
    if (year < 10 || year > 40)
        return 0;
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31)
        return 1;
    // Some recorders store day and month the other way round.
    return (day >= 1 && day <= 12 && month >= 1 && month <= 31) ? 1 : 0;
}
