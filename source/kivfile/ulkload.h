// The transmitter (Ulk) functions the card loader calls. The transmitter records supply
// them with these signatures; until they are built, ulk_interim.cpp stands in and refuses
// transmitter cards.
#ifndef KIV_ULKLOAD_H
#define KIV_ULKLOAD_H

#include <cstdint>

#include "disk.h"

// Fills out from the transmitter disk information in sector (512 bytes, already in host
// order). 1 on success, negative when the card cannot be read.
int16_t ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(GENERIC_DISKINFO* out, uint8_t* sector);
// Byte-reverses the numeric fields of a transmitter disk information sector in place.
void EndianFix_ULK_DISKINFO_struct(uint8_t* sector);
// Reads the folder records and the directory (copy 0 or 1) into the working records.
// 1 on success, negative on failure.
int16_t ULK_ReadFolder(int folderNum, int copy);

#endif
