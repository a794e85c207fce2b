// The 32000 Hz sample-rate converter. See srate.h.
#include "srate.h"

#include <cmath>
#include <cstring>
#include <new>

#include "diag.h"
#include "vectorpath.h"

#if KIV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

SRATE_CONVERT gSRC_LEFT;
SRATE_CONVERT gSRC_RITE;

struct SRATE_SETTING {
    int32_t rate;
    int32_t L;
    int32_t M;
    int32_t N;   // filter length
};

// Each ratio is rate / 32000. The 44100 and 48048 filters have as many taps per phase as
// the 48000 one (81): with fewer, the images of high tones come through (at 48048 with 6
// taps a 10 kHz tone keeps only 16 dB SINAD; at 44100 with 38 taps tones above 10 kHz fall
// to 75 dB). The length is kept even so that the window's centre is the sinc's.
static const SRATE_SETTING kSettings[] = {
    {48000, 51, 34, 4096},
    {96000, 51, 17, 8192},
    {44100, 441, 320, 81 * 441 + 1},
    {48048, 3003, 2000, 81 * 3003 + 1},
};

// Four floats side by side in one vector register (GCC and Clang lay these out for the
// target's SIMD unit, SSE or NEON).
typedef float V4F __attribute__((vector_size(16)));

static inline V4F Load4(const float* p)
{
    V4F v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// Taps of one phase, rounded up to whole vectors; the extra taps are zero.
static inline int32_t TapStride(int32_t taps)
{
    return (taps + 3) & ~3;
}

// K outputs that share their newest input (the phases due at one read position) in one
// pass over the inputs, each in sixteen running sums held in four registers so that the
// additions do not wait on each other. Each output's sums are formed in the same order
// whatever K is, so the grouping never changes a result. n is a multiple of 4.
template <int K>
static inline void Dot(const float* const* h, const float* x, int32_t n, float* out)
{
    V4F a[K][4];
    for (int k = 0; k < K; k++)
        for (int j = 0; j < 4; j++)
            a[k][j] = V4F{0, 0, 0, 0};
    int32_t t = 0;
    for (; t + 16 <= n; t += 16) {
        V4F x0 = Load4(x + t), x1 = Load4(x + t + 4), x2 = Load4(x + t + 8), x3 = Load4(x + t + 12);
        for (int k = 0; k < K; k++) {
            a[k][0] += Load4(h[k] + t) * x0;
            a[k][1] += Load4(h[k] + t + 4) * x1;
            a[k][2] += Load4(h[k] + t + 8) * x2;
            a[k][3] += Load4(h[k] + t + 12) * x3;
        }
    }
    for (; t < n; t += 4) {
        V4F x0 = Load4(x + t);
        for (int k = 0; k < K; k++)
            a[k][0] += Load4(h[k] + t) * x0;
    }
    for (int k = 0; k < K; k++) {
        V4F s = (a[k][0] + a[k][1]) + (a[k][2] + a[k][3]);
        out[k] = (s[0] + s[1]) + (s[2] + s[3]);
    }
}

SRATE_CONVERT::SRATE_CONVERT()
    : L(0), tapsPerPhase(0), M(0), writePos(0), readPos(0), phase(0), coefficients(nullptr)
{
    memset(ring, 0, sizeof(ring));
}

SRATE_CONVERT::~SRATE_CONVERT()
{
    delete[] coefficients;
}

int32_t SRATE_CONVERT::Initalize(int32_t outputRate)
{
    writePos = 0;
    readPos = 0;
    phase = 0;
    const SRATE_SETTING* set = nullptr;
    for (const SRATE_SETTING& s : kSettings)
        if (s.rate == outputRate)
            set = &s;
    if (!set)
        return 0;

    const int32_t n = set->N;
    const int32_t taps = (n - 1 + set->L - 1) / set->L;
    delete[] coefficients;
    coefficients = nullptr;
    memset(ring, 0, sizeof(ring));
    const int32_t stride = TapStride(taps);
    float* h = new (std::nothrow) float[(size_t)(n + set->L)];
    float* poly = new (std::nothrow) float[(size_t)set->L * (size_t)stride];
    if (!h || !poly) {
        delete[] h;
        delete[] poly;
        L = M = tapsPerPhase = 0;
        eprintf("could not allocate the %d Hz resampling filter\n", (int)outputRate);
        return -1;
    }
    L = set->L;
    M = set->M;
    tapsPerPhase = taps;

    // Blackman window over N - 1 points; the last point and the L spare ones stay 0.
    memset(h, 0, sizeof(float) * (size_t)(n + L));
    for (int32_t i = 0; i <= n - 2; i++) {
        double x = (double)i * 6.283185307 / (double)(n - 2);
        h[i] = (float)(0.42 - 0.5 * cos(x) + 0.08 * cos(2.0 * x));
    }
    // Sinc with its zeros every L taps: the cut-off is half the input rate.
    const int32_t c = n / 2 - 1;
    for (int32_t j = 1; j <= n / 2 - 2; j++) {
        double a = (double)j * 3.141592654;
        double s = sin((1.0 / (double)L) * a) * (double)L / a;
        h[c + j] = (float)((double)h[c + j] * s);
        h[c - j] = (float)((double)h[c - j] * s);
    }
    // Phase p uses taps p, p + L, p + 2L, ...; the first of them meets the newest input.
    // Stored oldest-input first so that an output is one forward run over the ring, behind
    // zero taps that round the phase up to whole vectors.
    memset(poly, 0, sizeof(float) * (size_t)L * (size_t)stride);
    for (int32_t p = 0; p < L; p++)
        for (int32_t u = 0; u < taps; u++)
            poly[p * stride + (stride - taps) + u] = h[p + (taps - 1 - u) * L];
    delete[] h;
    coefficients = poly;
    return 0;
}

void SRATE_CONVERT::Reset()
{
    writePos = 0;
    readPos = 0;
    phase = 0;
    memset(ring, 0, sizeof(ring));
}

// floor() into an int32_t, held at the type's limits; truncation corrected by one below
// zero, which is all floor needs and cheaper than the library call.
static inline int32_t FloorToInt32(float v)
{
    if (v >= -2147483648.0f && v < 2147483648.0f) {
        int32_t t = (int32_t)v;
        return t - ((float)t > v ? 1 : 0);
    }
    return v > 0 ? INT32_MAX : INT32_MIN;
}

#if KIV_HAVE_AVX2_PATH
// The same sixteen running sums as Dot, in two 256-bit registers per output: register 0
// holds the sums of Dot's a[k][0] and a[k][1], register 1 those of a[k][2] and a[k][3]. Each
// product and addition is the same single-precision operation in the same order (no fused
// multiply-add: that would round differently), so both paths give the same outputs. The
// outputs are written as FloorToInt32 gives them.
typedef float V8F __attribute__((vector_size(32)));

__attribute__((target("avx2"))) static inline V8F Load8(const float* p)
{
    V8F v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// K is 1, 2 or 3; the third output's newest input is the one after x's (x2).
template <int K>
__attribute__((target("avx2"))) static inline void DotWide(const float* const* h, const float* x,
                                                            const float* x2, int32_t n, int32_t* out)
{
    // The sums start from the first products rather than from zero plus them: the same
    // values, but for the sign of a zero, which neither the later sums nor the floor can tell.
    const float* xs[3] = {x, x, x2};
    V8F a[K][2];
    int32_t t = 0;
    if (n >= 16) {
        const V8F x0 = Load8(x), x1 = Load8(x + 8);
        for (int k = 0; k < K; k++) {
            a[k][0] = Load8(h[k]) * (k < 2 ? x0 : Load8(x2));
            a[k][1] = Load8(h[k] + 8) * (k < 2 ? x1 : Load8(x2 + 8));
        }
        t = 16;
    } else {
        for (int k = 0; k < K; k++)
            a[k][0] = a[k][1] = V8F{0, 0, 0, 0, 0, 0, 0, 0};
    }
    for (; t + 16 <= n; t += 16) {
        V8F x0 = Load8(x + t), x1 = Load8(x + t + 8);
        for (int k = 0; k < K; k++) {
            a[k][0] += Load8(h[k] + t) * (k < 2 ? x0 : Load8(x2 + t));
            a[k][1] += Load8(h[k] + t + 8) * (k < 2 ? x1 : Load8(x2 + t + 8));
        }
    }
    __m128 s[3];
    for (int k = 0; k < K; k++) {
        __m128 lo = _mm256_castps256_ps128((__m256)a[k][0]);
        for (int32_t u = t; u < n; u += 4)
            lo = _mm_add_ps(lo, _mm_mul_ps(_mm_loadu_ps(h[k] + u), _mm_loadu_ps(xs[k] + u)));
        const __m128 a1 = _mm256_extractf128_ps((__m256)a[k][0], 1);
        const __m128 a2 = _mm256_castps256_ps128((__m256)a[k][1]);
        const __m128 a3 = _mm256_extractf128_ps((__m256)a[k][1], 1);
        s[k] = _mm_add_ps(_mm_add_ps(lo, a1), _mm_add_ps(a2, a3));
    }
    // (s0 + s1) + (s2 + s3) of each output, side by side.
    const __m128 pairs = _mm_hadd_ps(s[0], s[K > 1 ? 1 : 0]);
    const __m128 sums = _mm_hadd_ps(pairs, K > 2 ? _mm_hadd_ps(s[K - 1], s[K - 1]) : pairs);
    // floor, then held at the int32 limits: the conversion gives INT32_MIN below the range
    // (and for NaN), the comparison INT32_MAX above it.
    const __m128i whole = _mm_cvttps_epi32(_mm_floor_ps(sums));
    const __m128i above = _mm_castps_si128(_mm_cmpge_ps(sums, _mm_set1_ps(2147483648.0f)));
    const __m128i held = _mm_blendv_epi8(whole, _mm_set1_epi32(INT32_MAX), above);
    if (K >= 2)
        _mm_storel_epi64((__m128i*)(void*)out, held);
    else
        out[0] = _mm_cvtsi128_si32(held);
    if (K == 3)
        out[2] = _mm_extract_epi32(held, 2);
}
#endif

// K outputs into out, on the path WIDE picks.
template <int K, bool WIDE>
static inline void DotOn(const float* const* h, const float* x, int32_t n, int32_t* out)
{
#if KIV_HAVE_AVX2_PATH
    if (WIDE) {
        // The rows of every rate in use but 96000 Hz: a fixed length unrolls.
        if (n == 84)
            DotWide<K>(h, x, x, 84, out);
        else
            DotWide<K>(h, x, x, n, out);
        return;
    }
#endif
    float sum[K];
    Dot<K>(h, x, n, sum);
    for (int k = 0; k < K; k++)
        out[k] = FloorToInt32(sum[k]);
}

// Every output now due, from readPos and phase on, by the dot product WIDE picks. Returns
// the number of outputs.
template <bool WIDE>
static inline int32_t Produce(SRATE_CONVERT* c, int32_t* output)
{
    const int32_t mask = SRATE_RING - 1;
    // An output is due only once its newest input has been written.
    const int32_t stride = TapStride(c->tapsPerPhase);
    const int32_t L = c->L, M = c->M, writePos = c->writePos;
    int32_t readPos = c->readPos, phase = c->phase;
    int32_t i = 0;
    while (i < SRATE_MAX_OUTPUT && readPos != writePos) {
        const float* x = c->ring + readPos + SRATE_RING - (stride - 1);
        const float* h[3] = {c->coefficients + phase * stride, nullptr, nullptr};
#if KIV_HAVE_AVX2_PATH
        // At 48000 Hz two outputs at one read position and one at the next follow each other
        // throughout: the wide path makes the three in one pass when the next input is there.
        const int32_t next = (readPos + 1) & mask, third = phase + 2 * M - L;
        if (WIDE && stride == 84 && phase + M < L && third >= 0 && third + M >= L && next != writePos &&
            i + 3 <= SRATE_MAX_OUTPUT) {
            h[1] = h[0] + M * stride;
            h[2] = c->coefficients + third * stride;
            DotWide<3>(h, x, c->ring + next + SRATE_RING - (stride - 1), 84, output + i);
            i += 3;
            phase = third + M - L;
            readPos = (next + 1) & mask;
            continue;
        }
#endif
        if (phase + M < L && i + 1 < SRATE_MAX_OUTPUT) {
            h[1] = h[0] + M * stride;
            DotOn<2, WIDE>(h, x, stride, output + i);
            i += 2;
            phase += 2 * M;
        } else {
            DotOn<1, WIDE>(h, x, stride, output + i);
            i++;
            phase += M;
        }
        if (phase >= L) {
            phase -= L;
            readPos = (readPos + 1) & mask;
        }
    }
    c->readPos = readPos;
    c->phase = phase;
    return i;
}

#if KIV_HAVE_AVX2_PATH
__attribute__((target("avx2"), flatten)) static int32_t ProduceWide(SRATE_CONVERT* c, int32_t* output)
{
    return Produce<true>(c, output);
}
#endif

int32_t SRATE_CONVERT::Process(int32_t count, const int32_t* input, int32_t* output)
{
    if (!coefficients || count < 0 || (count > 0 && !input) || !output)
        return -1;
    const int32_t mask = SRATE_RING - 1;
    // The new input must not overwrite samples still waiting to be used or the history
    // the next output reaches back into.
    const int32_t pending = (writePos - readPos) & mask;
    if (pending + count + tapsPerPhase - 1 > SRATE_RING)
        return -1;
    // In at most two unbroken runs (the second after the ring's end), which vectorise.
    for (int32_t k = 0; k < count;) {
        const int32_t run = count - k < SRATE_RING - writePos ? count - k : SRATE_RING - writePos;
        float* first = ring + writePos;
        float* second = ring + writePos + SRATE_RING;
        for (int32_t j = 0; j < run; j++)
            first[j] = second[j] = (float)input[k + j];
        k += run;
        writePos = (writePos + run) & mask;
    }
#if KIV_HAVE_AVX2_PATH
    if (KivVectorPath() == KIV_VECTOR_AVX2)
        return ProduceWide(this, output);
#endif
    return Produce<false>(this, output);
}
