// Stand-in declarations of the transmitter records and ring helpers the converter uses,
// until the transmitter records are built (ulk_interim.cpp holds their stand-ins).
#ifndef KIV_ULKRING_INTERIM_H
#define KIV_ULKRING_INTERIM_H

#include <cstdint>

#include "disk.h"

struct ULK_AUDHDR {
    uint16_t Header;
    uint32_t TimeCode;
    uint16_t Format;
};

int16_t ULK_ReadPlayHeader(ULK_AUDHDR* header, const uint8_t* sector);
uint32_t ULK_WrapAudLBA(int32_t lba);
int32_t ULK_SkipClusterSector(int32_t lba);
int32_t ULK_GetTCLBA(uint32_t* timecode, uint32_t* userBits, int32_t lba, uint8_t* buffer);
// The window cut's multiplier K (disk information) and divisor D (entry).
int32_t ULK_CutMultiplier(const GENERIC_DISKINFO* info);
int32_t ULK_CutDivisor(const GENERIC_DIR* entry);

#endif
