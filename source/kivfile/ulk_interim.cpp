// Stand-ins for the transmitter records and converter until they are built: a transmitter
// card is refused with a clear message through the loader's usual failure, never loaded
// half-read. The transmitter records and converter replace this file.
#include "diag.h"
#include "input.h"
#include "ulkload.h"

// Reports the message and returns -1 for every card, leaving out untouched.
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

// Reads nothing and returns -1 for any folder number and copy.
int16_t ULK_ReadFolder(int folderNum, int copy)
{
    (void)folderNum;
    (void)copy;
    return -1;
}


#include "bytes.h"
#include "ulkring_interim.h"

int16_t ULK_ReadPlayHeader(ULK_AUDHDR* header, const uint8_t* sector)
{
    header->Header = gEndianSwap ? rdU16BE(sector) : rdU16(sector);
    header->TimeCode = gEndianSwap ? rdU32BE(sector + 2) : rdU32(sector + 2);
    header->Format = (uint16_t)((header->Header >> 8) & 15);
    // The top nibble must be 5 and the low byte 0: 0x5300 passes with format 3, while 0x5301
    // fails.
    if ((header->Header & 0xF0FF) == 0x5000)
        return 1;
    header->TimeCode = 0x9994C386u;
    header->Format = 0;
    return -1;
}

// Each of the four passes moves v by at most one ring size. With S = 1000 and Z = 2048, lba 3100
// becomes 1052 on the first pass and then stays.
uint32_t ULK_WrapAudLBA(int32_t lba)
{
    uint32_t v = (uint32_t)lba;
    const uint32_t s = disk.AUDstartLBA, z = disk.AUDsizeLBA;
    for (int i = 0; i < 4; i++) {
        if (v < s)
            v += z;
        else if (v >= s + z)
            v -= z;
    }
    return v;
}

int32_t ULK_SkipClusterSector(int32_t lba)
{
    // A zero offset below 512 marks a cluster's first sector, its directory sector. With S = 1000,
    // lba 1512 gives 1513.
    return (((uint32_t)lba - disk.AUDstartLBA) & 511) == 0 ? lba + 1 : lba;
}

int32_t ULK_GetTCLBA(uint32_t* timecode, uint32_t* userBits, int32_t lba, uint8_t* buffer)
{
    // With S = 1000, lba 1700 gives d = 1512.
    const uint32_t d = disk.AUDstartLBA + (((uint32_t)lba - disk.AUDstartLBA) & ~511u);
    *userBits = 0;
    if (ReadSectors(buffer, d, 1) == 1)
        *userBits = gEndianSwap ? rdU32BE(buffer + 36) : rdU32(buffer + 36);
    if ((uint32_t)lba == d)
        lba++;
    ULK_AUDHDR h;
    *timecode = 0x9994C386u;
    // The timecode keeps the invalid-header word on a failed read or an invalid header, and the
    // result is 1 either way.
    if (ReadSectors(buffer, ULK_WrapAudLBA(lba), 1) == 1 && ULK_ReadPlayHeader(&h, buffer) > 0)
        *timecode = h.TimeCode;
    return 1;
}

int32_t ULK_CutMultiplier(const GENERIC_DISKINFO* info)
{
    (void)info;
    return 512;
}

int32_t ULK_CutDivisor(const GENERIC_DIR* entry)
{
    (void)entry;
    // 11753, whatever the entry.
    return 511 * 23;
}
