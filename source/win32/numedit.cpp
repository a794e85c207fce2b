/*
 * Converts the field's text to and from a number with the numtext functions, clamped to min..max
 * both ways.
 */
#include "numedit.h"

#include "numtext.h"

int32_t CNumEdit::GetValue()
{
    char text[TEXT_CAPACITY] = "";
    GetWindowText(text, sizeof text);
    return NumEditClamp(NumEditParse(text), min, max);
}

void CNumEdit::SetValue(int32_t value)
{
    char text[TEXT_CAPACITY];
    NumEditFormat(value, min, max, text, sizeof text);
    SetWindowText(text);
}
