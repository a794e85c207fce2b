// A timecode field (start and end of the conversion range): Enter or leaving the field puts
// its text into the engine's timecode form.
#ifndef KIV_TCEDIT_H
#define KIV_TCEDIT_H

#include "validedit.h"

class CTimecodeEdit : public CValidatingEdit<CTimecodeEdit> {
public:
    // The text becomes what TimecodeValidate makes of it.
    void Validate();
};

#endif
