// Which arithmetic the decoder's QMF synthesis and the sample-rate converter run on: the
// portable vector code, or the 256-bit code for x86 processors that have AVX2 and FMA.
// Chosen once from the processor at the first use; both give the same samples. Owns that
// choice.
#ifndef KIV_VECTORPATH_H
#define KIV_VECTORPATH_H

#include <cstdint>

#define KIV_VECTOR_PORTABLE 0
#define KIV_VECTOR_AVX2 1

// The wide code is built where the compiler can aim single functions at AVX2: x86 GCC and
// Clang (the Windows build with unaligned vector moves only, see source/kivfile's
// CMakeLists.txt).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KIV_HAVE_AVX2_PATH 1
#else
#define KIV_HAVE_AVX2_PATH 0
#endif

// The path in use.
int32_t KivVectorPath();

// Uses path from now on where this processor can run it, else the portable one; returns the
// path now in use. For tests that must check both paths.
int32_t KivSelectVectorPath(int32_t path);

#endif
