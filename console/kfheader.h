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

// Sets the RIFF and data sizes of a closed file to the dataBytes that follow its header and
// appends the pad byte behind odd data. Sizes past 4 GiB saturate with a warning. 0, or -1
// when the file cannot be completed.
int KF_FinishFile(const char* path, uint64_t dataBytes);

#endif
