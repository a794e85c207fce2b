// The two segment converters the run hands each selected segment to.
#ifndef KIV_CONVERTERS_H
#define KIV_CONVERTERS_H

#include <cstdint>

#include "disk.h"

// Recorder: 1 done (also when skipped), -1 failed or stopped, -2 stopped past the folder's
// segment count.
int SARN_MirrorOneSegment(int32_t segment, int32_t folderNum, int32_t bits, GENERIC_DIR* entry,
                          GENERIC_FOLDER* fold);
// Transmitter: 1 converted, 0 nothing to convert, negative: failed or stopped.
int Ulk2WAV(int folderNum, int segment, int bits, uint64_t maxFileSize, GENERIC_DIR* entry);

#endif
