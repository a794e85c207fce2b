/*
 * Replaces the field's typed text with the text TimecodeValidate writes from it.
 */
#include "tcedit.h"

#include "timecode.h"

void CTimecodeEdit::Validate()
{
    char typed[TEXT_CAPACITY] = "";
    GetWindowText(typed, sizeof typed);
    char valid[TEXT_CAPACITY] = "";
    TimecodeValidate(typed, valid, sizeof valid);
    SetWindowText(valid);
}
