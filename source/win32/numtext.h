// The numeric edit field's reading of its text, without Win32: a decimal integer (leading
// white space and a sign allowed, reading stops at the first non-digit, no digits give 0)
// held within the int32 range however long the digits run, then clamped to the field's range.
#ifndef KIV_NUMTEXT_H
#define KIV_NUMTEXT_H

#include <cstdint>

int32_t NumEditParse(const char* text);
// Raised to minimum when below it, then lowered to maximum when above it (so with minimum
// above maximum every value becomes maximum).
int32_t NumEditClamp(int32_t value, int32_t minimum, int32_t maximum);
// The text a field shows for a value: clamped, then "%d".
void NumEditFormat(int32_t value, int32_t minimum, int32_t maximum, char* out, int32_t capacity);

#endif
