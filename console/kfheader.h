// The 4096-byte Broadcast Wave header of the recovery tool's output files (RIFF/WAVE with
// bext, fmt, kfil, iXML and the data chunk header), built from the console directory entry
// and the run's switches, and the completion of a written file's sizes.
#ifndef KF_HEADER_H
#define KF_HEADER_H

#include <cstdint>

#include "kfdisk.h"

#define KF_HEADER_BYTES 4096
#define KF_SIZE_MAX 0xFFFFFFFFu

// What the header takes from the run.
struct KF_HEADER_SWITCHES {
    uint8_t trackEnable[KF_TRACKS];
    int stamp48k;
    int pullUp;
    int pullDown;
};

// Fills 4096 bytes of buffer and returns 4096. track is -1 for the poly file, else 0..23.
// tapeName is the folder's name.
int32_t KF_MakeBWFheader(uint8_t* buffer, const char* tapeName, int32_t segment, int32_t bits, int32_t track,
                         const KF_DIRENTRY* entry, const KF_HEADER_SWITCHES* sw);

// The time reference of the entry under the switches (samples since midnight).
uint64_t KF_TimeReference(const KF_DIRENTRY* entry, const KF_HEADER_SWITCHES* sw);

// Completes a closed output file whatever its writing got onto the disk: its length on disk,
// not the count of bytes its writer handed over, says what it holds. Its audio is cut to the
// whole sample frames of frameBytes, odd data gets its zero pad byte (or loses one frame more
// where the disk has no room for it), and its RIFF and data sizes state that audio (past
// 4 GiB they saturate with a warning). Returns the data bytes kept; KF_SHORT_FILE when the
// file holds less than its header (no Broadcast Wave file to keep); -1 when it cannot be
// measured or completed.
#define KF_SHORT_FILE (-2)
int64_t KF_FinishFile(const char* path, uint32_t frameBytes);

#endif
