#include "kfunpack.h"

#include <cstring>

#include "kfdisk.h"

// x86-64 always has SSE2; the byte shuffles (SSSE3) are used where the processor running the
// tool has them.
#if defined(__GNUC__) && defined(__x86_64__)
#define KF_HAVE_SHUFFLE 1
#include <immintrin.h>
#endif

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KF_LITTLE_HOST 1
#endif

inline uint32_t Word(const uint8_t* p)
{
#ifdef KF_LITTLE_HOST
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
#else
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
#endif
}

// Stores the low 24 bits of v little-endian, and the fourth byte as well where the host lets
// one store do it: the caller sees to it that a later store covers that byte.
inline void Put24Over(uint8_t* p, uint32_t v)
{
#ifdef KF_LITTLE_HOST
    memcpy(p, &v, 4);
#else
    p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16);
#endif
}

inline void Put24(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16);
}

inline void Put16(uint8_t* p, uint32_t v)
{
#ifdef KF_LITTLE_HOST
    const uint16_t x = (uint16_t)(v >> 8);
    memcpy(p, &x, 2);
#else
    p[0] = (uint8_t)(v >> 8), p[1] = (uint8_t)(v >> 16);
#endif
}

// A 12-byte group b0..b11 of a planar track holds the samples (b3 b0 b1), (b4 b5 b2),
// (b9 b6 b7), (b10 b11 b8), low byte first.
inline void Group(const uint8_t* s, uint32_t* v)
{
    const uint32_t w0 = Word(s), w1 = Word(s + 4), w2 = Word(s + 8);
    v[0] = w0 >> 24 | (w0 & 0xFFFF) << 8;
    v[1] = (w1 & 0xFFFF) | (w0 >> 16 & 0xFF) << 16;
    v[2] = (w2 >> 8 & 0xFF) | (w1 >> 16) << 8;
    v[3] = w2 >> 16 | (w2 & 0xFF) << 16;
}

// Track by track into the frames: a 24-bit sample may spill its fourth byte onto the next
// track's place in the frame, which that track writes later; the last track's would fall on
// the next frame, written already, so it is stored exactly.
void PlanarFramesPortable(const uint8_t* const* tracks, int n, int bytes, uint8_t* dst)
{
    const int frame = n * bytes;
    for (int i = 0; i < n; i++) {
        const uint8_t* s = tracks[i];
        uint8_t* d = dst + i * bytes;
        uint32_t v[4];
        for (int g = 0; g < 8; g++, s += 12) {
            Group(s, v);
            for (int j = 0; j < 4; j++, d += frame) {
                if (bytes == 2)
                    Put16(d, v[j]);
                else if (i < n - 1)
                    Put24Over(d, v[j]);
                else
                    Put24(d, v[j]);
            }
        }
    }
}

#ifdef KF_HAVE_SHUFFLE
// Where the quarter of four tracks starting at q is stored: whole 16 bytes where the last
// four fall on samples of the same frame that a later quarter writes; else exactly.
int QuarterStore(int n, int q, int bytes)
{
    return bytes == 3 && n - q >= 6 ? 16 : (n - q < 4 ? n - q : 4) * bytes;
}

// One packed frame quarter.
inline void StoreQuarter(uint8_t* o, __m128i v, int len)
{
    if (len == 16) {
        _mm_storeu_si128((__m128i*)o, v);
    } else if (len == 8) {
        _mm_storel_epi64((__m128i*)o, v);
    } else if (len == 12) {
        // Packed as bytes 0..7 and 4..11: two stores, no shift.
        _mm_storel_epi64((__m128i*)o, v);
        _mm_storeh_pi((__m64*)(o + 4), _mm_castsi128_ps(v));
    } else {
        uint8_t t[16];
        _mm_storeu_si128((__m128i*)t, v);
        memcpy(o, t, (size_t)len);
    }
}

// Four tracks at a time: a shuffle takes each track's group of four samples into 32-bit
// lanes, a transpose turns the four tracks' groups into four frames of four samples, and a
// second shuffle packs each frame's samples to 3 or 2 bytes. A last quarter of fewer than
// four tracks repeats its last track; those extra samples are never stored.
__attribute__((target("ssse3"))) void PlanarFramesShuffle(const uint8_t* const* tracks, int n, int bytes,
                                                          uint8_t* dst)
{
    // A planar group into four 32-bit samples; the last group is loaded with the four bytes
    // before it, so no byte past the track's 96 is read.
    const __m128i order = _mm_setr_epi8(3, 0, 1, -1, 4, 5, 2, -1, 9, 6, 7, -1, 10, 11, 8, -1);
    const __m128i orderLast = _mm_setr_epi8(7, 4, 5, -1, 8, 9, 6, -1, 13, 10, 11, -1, 14, 15, 12, -1);
    const __m128i pack = bytes == 3 ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                    : _mm_setr_epi8(1, 2, 5, 6, 9, 10, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i pack12 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 5, 6, 8, 9, 10, 12, 13, 14);
    const int frame = n * bytes;
    for (int q = 0; q < n; q += 4) {
        const uint8_t* s[4];
        for (int j = 0; j < 4; j++)
            s[j] = tracks[q + j < n ? q + j : n - 1];
        const int len = QuarterStore(n, q, bytes);
        const __m128i packed = len == 12 ? pack12 : pack;
        uint8_t* o = dst + q * bytes;
        // Written out rather than looped: arrays of registers stay registers at any level of
        // optimisation.
        for (int g = 0; g < 8; g++, o += 4 * frame) {
            const int at = g < 7 ? 12 * g : 80;
            const __m128i sel = g < 7 ? order : orderLast;
            const __m128i x0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s[0] + at)), sel);
            const __m128i x1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s[1] + at)), sel);
            const __m128i x2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s[2] + at)), sel);
            const __m128i x3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(s[3] + at)), sel);
            const __m128i t0 = _mm_unpacklo_epi32(x0, x1), t1 = _mm_unpacklo_epi32(x2, x3);
            const __m128i t2 = _mm_unpackhi_epi32(x0, x1), t3 = _mm_unpackhi_epi32(x2, x3);
            StoreQuarter(o, _mm_shuffle_epi8(_mm_unpacklo_epi64(t0, t1), packed), len);
            StoreQuarter(o + frame, _mm_shuffle_epi8(_mm_unpackhi_epi64(t0, t1), packed), len);
            StoreQuarter(o + 2 * frame, _mm_shuffle_epi8(_mm_unpacklo_epi64(t2, t3), packed), len);
            StoreQuarter(o + 3 * frame, _mm_shuffle_epi8(_mm_unpackhi_epi64(t2, t3), packed), len);
        }
    }
}

int HasShuffle(void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? 1 : 0;
}
#endif

KF_PLANAR_FN gPlanar = NULL;

} // namespace

int KF_SelectUnpacker(int which)
{
    if (which == KF_UNPACK_PORTABLE) {
        gPlanar = PlanarFramesPortable;
        return 1;
    }
#ifdef KF_HAVE_SHUFFLE
    if (which == KF_UNPACK_SHUFFLE && HasShuffle()) {
        gPlanar = PlanarFramesShuffle;
        return 1;
    }
#endif
    return 0;
}

KF_PLANAR_FN KF_PlanarFrames(void)
{
    if (!gPlanar && !KF_SelectUnpacker(KF_UNPACK_SHUFFLE))
        KF_SelectUnpacker(KF_UNPACK_PORTABLE);
    return gPlanar;
}

void KF_UnpackFrames(const uint8_t* s, int srcStride, uint32_t* v)
{
    for (int k = 0; k < KF_BLOCK_SAMPLES; k++, s += srcStride)
        v[k] = (uint32_t)s[0] | (uint32_t)s[1] << 8 | (uint32_t)s[2] << 16;
}

void KF_PutFrames(const uint32_t (*v)[KF_BLOCK_SAMPLES], int n, int bytes, uint8_t* d)
{
    if (n < 1)
        return;
    if (bytes == 2) {
        for (int k = 0; k < KF_BLOCK_SAMPLES; k++)
            for (int i = 0; i < n; i++, d += 2)
                Put16(d, v[i][k]);
        return;
    }
    // Every sample but the very last may spill its fourth byte onto the next one's first.
    for (int k = 0; k < KF_BLOCK_SAMPLES - 1; k++)
        for (int i = 0; i < n; i++, d += 3)
            Put24Over(d, v[i][k]);
    for (int i = 0; i < n - 1; i++, d += 3)
        Put24Over(d, v[i][KF_BLOCK_SAMPLES - 1]);
    Put24(d, v[n - 1][KF_BLOCK_SAMPLES - 1]);
}
