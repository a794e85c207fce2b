// The per-folder run (mode 0, which no switch selects): each folder's directory rebuilt from
// its clusters without its folder block (-R) or read from the block, its clusters tested
// against the directory (-S), or its segments mirrored into a folder named after it.
#ifndef KF_RECOVER_H
#define KF_RECOVER_H

#include <cstdint>

// The number of segments found in folder n.
int RebuildSarnDirectory(int n);
// Fills directory entry `segment` of folder n from the cluster at first; end is the LBA
// behind the segment. 1, or -1 when the header cannot be read or is no header.
int FillDirWithRecoveredInfo(int n, int segment, uint32_t first, uint32_t end);
// The number of clusters of folder n whose header disagrees with its directory entry.
int TestAudioInFolder(int n);
// The whole per-folder run over the start to end folders.
void RunFolders(void);

#endif
