// Stand-ins for the transmitter records and converter until they are built: a transmitter
// card is refused with a clear message through the loader's usual failure, never loaded
// half-read. The transmitter records and converter replace this file.
#include "diag.h"
#include "input.h"
#include "ulkload.h"

int16_t ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(GENERIC_DISKINFO* out, uint8_t* sector)
{
    (void)out;
    (void)sector;
    eprintf("Transmitter cards cannot be read by this build yet\n");
    return -1;
}

void EndianFix_ULK_DISKINFO_struct(uint8_t* sector)
{
    (void)sector;
}

int16_t ULK_ReadFolder(int folderNum, int copy)
{
    (void)folderNum;
    (void)copy;
    return -1;
}

// The transmitter converter's codec clean-up: its buffers live for the whole process, so
// there is nothing to release.
void ULK_CleanupMirrorCodecs()
{
}
