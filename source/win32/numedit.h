// An integer field with a range (the timecode offset in milliseconds): Enter or leaving the
// field turns its text into the clamped decimal number.
#ifndef KIV_NUMEDIT_H
#define KIV_NUMEDIT_H

#include <cstdint>

#include "validedit.h"

class CNumEdit : public CValidatingEdit<CNumEdit> {
public:
    // Stored as given: a minimum above the maximum makes every value the maximum.
    void SetRange(int32_t minimum, int32_t maximum)
    {
        min = minimum;
        max = maximum;
    }
    // The text as a decimal integer, raised to min, then lowered to max.
    int32_t GetValue();
    void SetValue(int32_t value);
    void Validate() { SetValue(GetValue()); }

private:
    int32_t min = 0;
    int32_t max = 100;
};

#endif
