// Taking a cluster's blocks apart: one track's 32 samples of a block, from the recorder's
// planar layout (big-endian 24-bit samples with the bytes of every 16-bit word exchanged) or
// from natively written frames, as 24-bit values; and the values of the enabled tracks as
// the little-endian 24- or 16-bit frames of a Broadcast Wave file. The planar unpack has a
// byte-shuffle form, chosen at start where the processor has it, and a portable form; both
// give the same frames.
#ifndef KF_UNPACK_H
#define KF_UNPACK_H

#include <cstdint>

#define KF_BLOCK_SAMPLES 32
#define KF_PLANAR_TRACK_BYTES 96

// Portable, or byte shuffles of 16-byte registers (SSSE3).
enum KF_UNPACKER { KF_UNPACK_PORTABLE = 0, KF_UNPACK_SHUFFLE = 1 };

// The 32 frames of a planar block's enabled tracks: track i's 96 bytes at tracks[i], n
// tracks (1 to 24) to a frame, samples of 3 or 2 bytes (the upper 16 of the 24 bits).
// Exactly 32 * n * bytes bytes are written to dst.
typedef void (*KF_PLANAR_FN)(const uint8_t* const* tracks, int n, int bytes, uint8_t* dst);

// Makes the given unpacker the one KF_PlanarFrames returns; 0 (and no change) when this
// build or processor lacks it.
int KF_SelectUnpacker(int which);
// The unpacker in use: the shuffles where they can run, else the portable one.
KF_PLANAR_FN KF_PlanarFrames(void);

// Samples of 3 little-endian bytes, srcStride bytes apart, into v[0..31].
void KF_UnpackFrames(const uint8_t* src, int srcStride, uint32_t* v);
// Tracks v[0..n-1] as 32 frames of n samples, as a KF_PLANAR_FN writes them.
void KF_PutFrames(const uint32_t (*v)[KF_BLOCK_SAMPLES], int n, int bytes, uint8_t* dst);

#endif
