/*
 * Zeroes the field, then copies at most size bytes of text.
 */
#include "entry_text.h"

#include <cstring>

void SetFieldText(char* field, size_t size, const char* text)
{
    memset(field, 0, size);
    memcpy(field, text, strnlen(text, size));
}
