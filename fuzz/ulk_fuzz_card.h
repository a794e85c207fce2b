// The transmitter card behind the fuzz target's transmitter inputs: a compact directory
// (so that seeds stay small) over a ring of three clusters holding two closed recordings
// and an open one that has run over the first. The fuzz target writes the ring's wrapper
// file once per byte order; the seeds are directory files of this card and of its state
// before the open recording.
#ifndef KIV_FUZZ_ULK_FUZZ_CARD_H
#define KIV_FUZZ_ULK_FUZZ_CARD_H

#include "ulkcard.h"

inline ULK_CARD_SPEC UlkFuzzCard(bool bigEndian, size_t recordings)
{
    ULK_CARD_SPEC c;
    c.bigEndian = bigEndian;
    c.dirFileLBA = 100;
    c.folderAreaLBA = 101;
    c.folderSizeTerm = 2;
    c.rawSegmentCount = 12;
    c.ringEntryCount = 10;
    c.audStartLBA = 16;
    c.ringClusters = 3;
    c.wrapperBytes = {3 * 512 * 512};
    const uint32_t audio[] = {300, 600, 700};
    for (size_t i = 0; i < recordings && i < 3; i++) {
        ULK_CARD_RECORDING r;
        r.audioSectors = audio[i];
        r.timeCode = (uint32_t)(10 + 2 * i) * 3600 * ULK_CARD_RATE;
        r.userBits = 0x12051900 + (uint32_t)i;
        r.transmitterName = i == 1 ? "LAV_" : "BOOM";
        r.open = i == 2;
        c.recordings.push_back(r);
    }
    return c;
}

#endif
