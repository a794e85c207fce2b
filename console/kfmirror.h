// The segment mirror: follows a recorder segment's clusters on the raw disk, takes the
// enabled tracks' samples out of each cluster's blocks into a ring, and writes them as one
// poly or one mono Broadcast Wave file per track, 24 or 16 bits.
#ifndef KF_MIRROR_H
#define KF_MIRROR_H

#include <cstddef>
#include <cstdint>

#include "kfdisk.h"

#define KF_FIFO_BYTES 0x300000u
#define KF_RING_BYTES 0x20000u
#define KF_WRITE_PIECE 32768u

extern uint32_t gNonLinearLBAcount;
// Output files of the run that could not be written, closed or completed whole.
extern int gOutputFailures;

// 1 done (or nothing to do), -1 failed, cancelled or skipped.
int MirrorOneSegment(int segNum, int folder, int bits, KF_DIRENTRY* entry);
// Mode 0: mirrors directory entry n of the folder read last.
int MirrorDirEntry(int folder, int n);

void MakeWavName(char* text, size_t size, int segNum, int folder, const char* prefix, int track);

#endif
