// Frame-rate tables, timecode texts and user-bits dates.
//
// Timecode here is a display of time: frames are time divided by the nominal frame
// duration; "DF" only names the rate, no frame numbers are skipped.
//
// The frame-rate index comes from the card (one byte), so every function here accepts any
// value: outside 0..6 the texts are "" and the arithmetic uses 30 frames per second.
#ifndef KIV_TIMECODE_H
#define KIV_TIMECODE_H

#include <cstdint>

#define FRAME_RATE_COUNT 7
#define FRAME_RATE_FALLBACK_FPS 30.0

// Room for any text GetTimeCodeString makes ("hh:mm:ss:ff" is 11 characters up to 99
// hours; hours, and the other fields of absurd rates, may need more digits).
#define TIMECODE_TEXT_MAX 64

extern const char* const pFrameRateStrTbl[FRAME_RATE_COUNT];
extern const float itofFrameRate_LUT[FRAME_RATE_COUNT];
extern const char* const BWFframeRateStringLUT[FRAME_RATE_COUNT];
extern const char* const IXMLframeRateStringLUT[FRAME_RATE_COUNT];

// The entry of one of the four text tables for a card's index; "" outside 0..6.
const char* FrameRateText(const char* const table[FRAME_RATE_COUNT], int32_t index);
// Frames per second of the index (the single-precision table value, widened).
double FrameRateFps(int32_t index);

// out holds at least 12 characters.
void GetFrameRateString(char* out, int32_t index);

// Samples since midnight as "hh:mm:ss:ff" (separator ':'), or with another separator, or
// with separator 0 as eight digits "hhmmssff". Hours are not wrapped at 24. A sample rate
// of 0 or below gives all zeros. out holds at least TIMECODE_TEXT_MAX characters.
void GetTimeCodeString(char* out, int64_t samples, int32_t rate, int32_t index);
void GetTimeCodeString(char* out, int64_t samples, int32_t rate, int32_t index, char separator);

// "h:m:s:f" to samples past midnight. Missing numbers count as 0, negative ones as 0.
int64_t TCstrToSPM(const char* text, int32_t rate, int32_t index);

// Turns typed text into the template "00:00:00:00": digits fill the template in order,
// punctuation jumps to the next field, anything else is ignored. A capacity below 12 or
// an empty typed text gives "".
void TimecodeValidate(const char* typed, char* out, int32_t capacity);

// (a + b) modulo one day of samples at the rate; a rate of 0 gives the plain sum.
uint64_t TimecodeAdd64(uint64_t a, uint64_t b, uint32_t rate);

// Date in user bits: month in bits 24-31, day in 16-23, two-digit year in 8-15, each BCD.
int32_t GetUserbitsYear2digit(uint32_t userBits);
int32_t GetUserbitsMonth(uint32_t userBits);
int32_t GetUserbitsDay(uint32_t userBits);
// 1 when the user bits hold a plausible date (month and day either way round), else 0.
int32_t UserBitsIsValidDate(uint32_t userBits);

#endif
