// Card texts for test entries: a text put into a fixed field the way the cards store it,
// zero-filled behind it, with no terminator when it fills the field.
#ifndef KIV_TEST_ENTRY_TEXT_H
#define KIV_TEST_ENTRY_TEXT_H

#include <cstddef>

void SetFieldText(char* field, size_t size, const char* text);

#define SET_TEXT(field, text) SetFieldText((field), sizeof(field), (text))

#endif
