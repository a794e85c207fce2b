// Stand-ins for the segment converters until they are built: a selected segment fails the
// run with a clear message instead of producing a file that is not there.
#include "converters.h"
#include "diag.h"

int SARN_MirrorOneSegment(int32_t segment, int32_t folderNum, int32_t bits, GENERIC_DIR* entry,
                          GENERIC_FOLDER* fold)
{
    (void)bits;
    (void)entry;
    (void)fold;
    eprintf("Recorder conversion is not available in this build (folder %d, segment %d)\n", folderNum, segment);
    return -1;
}

int Ulk2WAV(int folderNum, int segment, int bits, uint64_t maxFileSize, GENERIC_DIR* entry)
{
    (void)bits;
    (void)maxFileSize;
    (void)entry;
    eprintf("Transmitter conversion is not available in this build (folder %d, segment %d)\n", folderNum, segment);
    return -1;
}
