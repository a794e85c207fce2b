// Stand-in for the transmitter converter until it is built: a selected segment fails the
// run with a clear message instead of producing a file that is not there.
#include "converters.h"
#include "diag.h"
#include "input.h"

int Ulk2WAV(int folderNum, int segment, int bits, uint64_t maxFileSize, GENERIC_DIR* entry)
{
    (void)bits;
    (void)maxFileSize;
    (void)entry;
    eprintf("Transmitter conversion is not available in this build (folder %d, segment %d)\n", folderNum, segment);
    return -1;
}

// The transmitter converter's codec clean-up: its buffers live for the whole process, so
// there is nothing to release.
void ULK_CleanupMirrorCodecs()
{
}
