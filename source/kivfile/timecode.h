// Frame-rate tables, timecode texts and user-bits dates.
#ifndef KIV_TIMECODE_H
#define KIV_TIMECODE_H

#include <cstdint>

#define FRAME_RATE_COUNT 7

extern const char* pFrameRateStrTbl[FRAME_RATE_COUNT];
extern const float itofFrameRate_LUT[FRAME_RATE_COUNT];
extern const char* BWFframeRateStringLUT[FRAME_RATE_COUNT];
extern const char* IXMLframeRateStringLUT[FRAME_RATE_COUNT];

// Texts are at least 12 characters ("hh:mm:ss:ff" and the terminator).
void GetFrameRateString(char* out, int32_t index);
void GetTimeCodeString(char* out, int64_t samples, int32_t rate, int32_t index);
void GetTimeCodeString(char* out, int64_t samples, int32_t rate, int32_t index, char separator);
int64_t TCstrToSPM(const char* text, int32_t rate, int32_t index);
void TimecodeValidate(const char* typed, char* out, int32_t capacity);
uint64_t TimecodeAdd64(uint64_t a, uint64_t b, uint32_t rate);
int32_t GetUserbitsYear2digit(uint32_t userBits);
int32_t GetUserbitsMonth(uint32_t userBits);
int32_t GetUserbitsDay(uint32_t userBits);

#endif
