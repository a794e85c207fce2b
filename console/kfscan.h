// The cluster scan: finds the disk information sector and the first audio cluster, corrects
// the LBA offset by both, reads the header sector of every cluster to the end of the disk,
// gathers the clusters into segments by segment number and file identity, writes the table
// to "dirlistfile.txt", and deals the segments out into folders "F001".. to the mirror. Also
// the sector dump of -Z and -Gn and the size text.
#ifndef KF_SCAN_H
#define KF_SCAN_H

#include <cstddef>
#include <cstdint>

#include "kfdisk.h"

#define KF_DSCAN_ROWS 98900
#define KF_ROWS_PER_FOLDER 998

struct DSCAN_ENTRY {
    uint32_t SegNum;
    uint32_t FileID;
    uint32_t BeginLBA;
    uint32_t SizeLBA;
    uint32_t StartingSampleNum;
};

extern DSCAN_ENTRY gDscan[KF_DSCAN_ROWS];
extern int gMaxUsedDscanIndex;

// The LBA where the disk information was found (its normalised sector copied to dest), or -1.
int64_t FindDiskInfo(uint8_t* dest);
// The first LBA from start whose header passes the first-header test, or -1. The sector at
// diskInfoLBA (the disk information's own) is never taken.
int64_t FindFirstAudHdr(KF_AUDHDR* h, uint32_t start, uint32_t diskInfoLBA);
// The row for this segment, or -1 when the table has no room.
int FindDscanEntry(int last, uint32_t fileID, uint32_t segNum);
// MaxUsedDscanIndex after the mirror, or -1.
int ScanV3DiskClusters(void);
void ClearDscanTable(void);
// Writes "Dump.bin": count sectors from first (0 reads as 63) in whole clusters.
void DumpSectors(uint32_t first, uint32_t count);
void SizeText(char* text, size_t size, uint32_t sectors);

#endif
