/*
 * Turns field text into an int32 and back: parsing saturates at the int32 limits instead of
 * overflowing, and both clamping and formatting apply the minimum-then-maximum rule.
 */
#include "numtext.h"

#include <cctype>
#include <cstdio>

int32_t NumEditParse(const char* text)
{
    if (!text) return 0;
    const char* c = text;
    while (isspace((unsigned char)*c)) c++;
    bool negative = *c == '-';
    if (*c == '-' || *c == '+') c++;
    // Accumulated towards the sign's side, stopping at the limit rather than overflowing.
    int64_t value = 0;
    // The negative limit is 2147483648, so "-2147483649" stops there and negates to INT32_MIN,
    // while "99999999999" stops at INT32_MAX.
    const int64_t limit = negative ? -(int64_t)INT32_MIN : (int64_t)INT32_MAX;
    for (; isdigit((unsigned char)*c); c++) {
        value = value * 10 + (*c - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return (int32_t)(negative ? -value : value);
}

int32_t NumEditClamp(int32_t value, int32_t minimum, int32_t maximum)
{
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

void NumEditFormat(int32_t value, int32_t minimum, int32_t maximum, char* out, int32_t capacity)
{
    if (capacity <= 0) return;
    snprintf(out, (size_t)capacity, "%d", (int)NumEditClamp(value, minimum, maximum));
}
