// The transmitter subband decoder. See ulkcodec.h.
#include "ulkcodec.h"

#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "vectorpath.h"

#if KIV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

STREAM DECstream;
STREAM MIRstream;
SB MergeSubs;
QMF_STATE Lqm1, Lqm2, Lqm3, Rqm1, Rqm2, Rqm3;

// The G.722 QMF: the even and the odd coefficients each sum to 4096.
const int16_t qcoef16[24] = {3,    -11,  -11,  53,   12,   -156, 32,   362,
                             -210, -805, 951,  3876, 3876, 951,  -805, -210,
                             362,  32,   -156, 12,   53,   -11,  -11,  3};

const uint32_t tMaskTable32[33] = {
    0x00000000u, 0x00000001u, 0x00000003u, 0x00000007u, 0x0000000Fu, 0x0000001Fu, 0x0000003Fu,
    0x0000007Fu, 0x000000FFu, 0x000001FFu, 0x000003FFu, 0x000007FFu, 0x00000FFFu, 0x00001FFFu,
    0x00003FFFu, 0x00007FFFu, 0x0000FFFFu, 0x0001FFFFu, 0x0003FFFFu, 0x0007FFFFu, 0x000FFFFFu,
    0x001FFFFFu, 0x003FFFFFu, 0x007FFFFFu, 0x00FFFFFFu, 0x01FFFFFFu, 0x03FFFFFFu, 0x07FFFFFFu,
    0x0FFFFFFFu, 0x1FFFFFFFu, 0x3FFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu};

// The play-header format for which DECstream was last set up; survives segments and runs.
static int32_t OldFormatCode = -1;

// Frame geometry shared by every coding: a frame of wordsPerFrame words, of which the
// first (the header word) is not stored on the card.
static void SetFrameSize(STREAM* st, int16_t bitsPerFrame)
{
    st->samplesPerChunk = ULK_SAMPLES_PER_CHUNK;
    st->bitsPerFrame = bitsPerFrame;
    st->wordsPerFrame = (int16_t)(bitsPerFrame / 16);
    st->chunksPerSector = (uint16_t)(506 / (st->wordsPerFrame * 2 - 2));
    st->chunksPerCluster = (int16_t)(st->chunksPerSector * 511);
}

void init_qmf_state(QMF_STATE* q)
{
    KIV_ASSERT(q);
    memset(q->history, 0, sizeof(q->history));
    q->writePos = 0;
}

void InitCodec_US(STREAM* st)
{
    KIV_ASSERT(st);
    st->fieldWidth[0] = 4;
    st->fieldWidth[1] = 12;
    st->fieldWidth[2] = 16;
    for (int i = 0; i < 16; i++)
        st->fieldWidth[3 + i] = 10;
    SetFrameSize(st, 192);
}

void InitCodec_EU(STREAM* st)
{
    KIV_ASSERT(st);
    static const uint16_t header[6] = {4, 12, 4, 4, 4, 4};
    memcpy(st->fieldWidth, header, sizeof(header));
    for (int b = 0; b < 4; b++)
        st->baseBits[b] = 2;
    SetFrameSize(st, 128);
}

void InitCodec_ST(STREAM* st)
{
    KIV_ASSERT(st);
    const int mono = st->formatCode == ULK_FORMAT_ST6;
    st->fieldWidth[0] = 4;
    st->fieldWidth[1] = 12;
    // Type 6 carries the first channel's scale factors only.
    for (int i = 0; i < 8; i++)
        st->fieldWidth[2 + i] = (uint16_t)((mono && i >= 4) ? 0 : 4);
    for (int b = 0; b < 4; b++)
        st->baseBits[b] = (int16_t)(mono ? 0 : 2);
    st->bitBudget = (int16_t)(mono ? 32 : 36);
    st->fieldCount = (int16_t)(mono ? 26 : 42);
    SetFrameSize(st, (int16_t)(mono ? 96 : 192));
}

void InitCodecs(STREAM* st)
{
    KIV_ASSERT(st);
    memset(st->fieldValue, 0, sizeof(st->fieldValue));
    memset(st->frameWords, 0, sizeof(st->frameWords));
    memset(st->fieldWidth, 0, sizeof(st->fieldWidth));
    QMF_STATE* states[6] = {&Lqm1, &Lqm2, &Lqm3, &Rqm1, &Rqm2, &Rqm3};
    for (QMF_STATE* q : states)
        init_qmf_state(q);
    memset(&MergeSubs, 0, sizeof(MergeSubs));
    switch (st->formatCode) {
    case ULK_FORMAT_US:
        InitCodec_US(st);
        break;
    case ULK_FORMAT_EU:
        InitCodec_EU(st);
        break;
    case ULK_FORMAT_ST:
    case ULK_FORMAT_ST6:
        InitCodec_ST(st);
        break;
    default:
        break;
    }
}

// A frame's words read field by field, most significant bit first: the bits not yet taken
// are the low `available` bits of acc (64 bits: a field of up to 32 bits may start anywhere
// in a word), and next is the word after them.
struct FIELD_READER {
    uint64_t acc;
    int available;
    int next;
};

static inline void StartFields(FIELD_READER* r, const uint16_t* words)
{
    r->acc = words[0];
    r->available = 16;
    r->next = 1;
}

// FRAME: words is a stream's frameWords, whose length lets the reader take two words at a
// time, up to two past the frame's end, which only fill bits no field takes.
template <bool FRAME>
static inline void ReadFields(FIELD_READER* r, uint32_t* out, const uint16_t* words, const uint16_t* widths,
                              int count)
{
    uint64_t acc = r->acc;
    int available = r->available;
    int next = r->next;
    for (int i = 0; i < count; i++) {
        int w = widths[i] > 32 ? 32 : widths[i];
        if (FRAME && available < w && next + 2 <= ULK_MAX_FRAME_WORDS) {
            acc = (acc << 32) | ((uint64_t)words[next] << 16) | words[next + 1];
            next += 2;
            available += 32;
        }
        while (available < w) {
            acc = (acc << 16) | words[next++];
            available += 16;
        }
        available -= w;
        out[i] = (uint32_t)(acc >> available) & tMaskTable32[w];
    }
    r->acc = acc;
    r->available = available;
    r->next = next;
}

void UnPackBits32(uint32_t* out, const uint16_t* words, const uint16_t* widths, int16_t count)
{
    KIV_ASSERT(out && words && widths);
    FIELD_READER r;
    StartFields(&r, words);
    ReadFields<false>(&r, out, words, widths, count);
}

// The common level of CalcQbits: the lowest level L at or above the least need whose cost
// (the bands whose need is at or below L, each raised to L + 1) exceeds the bits remaining.
// Over the needs in rising order m0..m3, with c of them at or below L the cost is
// c (L + 1) - (m0 + ... + m(c-1)): the first such stretch that holds a level above the
// budget holds the answer.
static int32_t AllocationLevel(const int32_t* need, int32_t remaining)
{
    int32_t m[4] = {need[0], need[1], need[2], need[3]};
    static const int kOrder[5][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}};
    for (const auto& pair : kOrder) {
        if (m[pair[0]] > m[pair[1]]) {
            const int32_t t = m[pair[0]];
            m[pair[0]] = m[pair[1]];
            m[pair[1]] = t;
        }
    }
    int32_t below = 0;
    for (int c = 1; c <= 4; c++) {
        below += m[c - 1];
        int32_t level = (remaining + below) / c;
        if (level < m[c - 1])
            level = m[c - 1];
        if (c == 4 || level < m[c])
            return level;
    }
    return m[3];
}

void CalcQbits(uint16_t* widths, const int32_t* scaleFactors, const int16_t* base, int16_t budget)
{
    KIV_ASSERT(widths && scaleFactors && base);
    int32_t need[4];
    int32_t bits[4];
    int32_t remaining = budget;
    for (int b = 0; b < 4; b++) {
        need[b] = scaleFactors[b] & 0xFFFF;
        bits[b] = base[b];
        remaining -= base[b];
    }
    // Each bit goes to the loudest band counting one step per bit already given (the
    // smallest need, the search starting from 99); a tie goes to the lower band.
    int32_t least = need[0];
    for (int b = 1; b < 4; b++)
        least = need[b] < least ? need[b] : least;
    if (remaining > 0 && least + remaining < 99) {
        // The same result without a search per bit: the quietest needs are raised to a
        // common level, the highest the budget reaches, and the bits left over go one each
        // to the bands at that level, lower band first.
        const int32_t level = AllocationLevel(need, remaining);
        int32_t left = remaining;
        for (int b = 0; b < 4; b++) {
            int32_t raise = need[b] < level ? level - need[b] : 0;
            bits[b] += raise;
            left -= raise;
        }
        for (int b = 0; b < 4 && left > 0; b++) {
            if (need[b] <= level) {
                bits[b]++;
                left--;
            }
        }
    } else {
        for (int r = 0; r < remaining; r++) {
            int best = 0;
            int32_t bestNeed = 99;
            for (int b = 0; b < 4; b++) {
                if (need[b] < bestNeed) {
                    bestNeed = need[b];
                    best = b;
                }
            }
            need[best]++;
            bits[best]++;
        }
    }
    for (int k = 0; k < 16; k++)
        widths[k] = (uint16_t)bits[k / 4];
}

#if KIV_HAVE_AVX2_PATH
// UnQuantizeSubbands eight fields at a time: the same shifts, by the same counts modulo 32.
__attribute__((target("avx2"))) static void UnQuantizeWide(SB* sb, const uint32_t* fields, const uint16_t* widths,
                                                            const int32_t* scaleFactors)
{
    const __m256i low5 = _mm256_set1_epi32(31), eight = _mm256_set1_epi32(8), thirtyTwo = _mm256_set1_epi32(32);
    for (int half = 0; half < 2; half++) {
        const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)(const void*)(widths + 8 * half)));
        const __m256i f = _mm256_loadu_si256((const __m256i*)(const void*)(fields + 8 * half));
        const int32_t s0 = scaleFactors[2 * half], s1 = scaleFactors[2 * half + 1];
        const __m256i sf = _mm256_setr_epi32(s0, s0, s0, s0, s1, s1, s1, s1);
        const __m256i up = _mm256_sllv_epi32(f, _mm256_and_si256(_mm256_sub_epi32(thirtyTwo, w), low5));
        const __m256i down = _mm256_srav_epi32(up, _mm256_and_si256(_mm256_add_epi32(sf, eight), low5));
        const __m256i none = _mm256_cmpeq_epi32(w, _mm256_setzero_si256());
        _mm256_storeu_si256((__m256i*)(void*)(sb->s + 16 + 8 * half), _mm256_andnot_si256(none, down));
    }
}
#endif

void UnQuantizeSubbands(SB* sb, const uint32_t* fields, const uint16_t* widths,
                        const int32_t* scaleFactors)
{
    KIV_ASSERT(sb && fields && widths && scaleFactors);
#if KIV_HAVE_AVX2_PATH
    if (KivVectorPath() == KIV_VECTOR_AVX2) {
        UnQuantizeWide(sb, fields, widths, scaleFactors);
        return;
    }
#endif
    for (int k = 0; k < 16; k++) {
        int w = widths[k];
        if (w == 0) {
            sb->s[16 + k] = 0;
            continue;
        }
        // Sign-extend the w-bit field by moving it to the top of the word, then bring it
        // down to the band's scale with an arithmetic shift.
        int32_t x = (int32_t)(fields[k] << ((32 - w) & 31));
        sb->s[16 + k] = x >> ((scaleFactors[k / 4] + 8) & 31);
    }
}

void qmf_merge(QMF_STATE* q, int32_t* out1, int32_t* out2, int32_t a, int32_t b)
{
    KIV_ASSERT(q && out1 && out2);
    int p = q->writePos;
    // Division, not a shift: negative values truncate toward zero.
    q->history[p] = (int32_t)((uint32_t)a + (uint32_t)b) / 16;
    q->history[p + 1] = (int32_t)((uint32_t)a - (uint32_t)b) / 16;
    p += 2;
    if (p == 24)
        p = 0;
    q->writePos = (int16_t)p;
    int64_t even = 0;
    int64_t odd = 0;
    for (int k = 0; k < 12; k++) {
        even += (int64_t)qcoef16[2 * k] * q->history[p];
        odd += (int64_t)qcoef16[2 * k + 1] * q->history[p + 1];
        p += 2;
        if (p == 24)
            p = 0;
    }
    *out1 = (int32_t)(odd / 256);
    *out2 = (int32_t)(even / 256);
}

// Pairs of doubles, one vector register: the even and the odd tap of one stored pair go
// through the multiply-add side by side. Every product and partial sum is an integer far
// below 2^53, so the double sums are exact in any order, as the 64-bit ones are.
typedef double V2D __attribute__((vector_size(16)));

static const V2D kCoefPairs[12] = {{3, -11},     {-11, 53},   {12, -156},  {32, 362},
                                   {-210, -805}, {951, 3876}, {3876, 951}, {-805, -210},
                                   {362, 32},    {-156, 12},  {53, -11},   {-11, 3}};

// count steps of qmf_merge at once, with the same results and the same final state: the
// ring is laid out oldest first in a straight buffer, so that each step's twelve pairs are
// one unbroken run and the sums need no wrapping index.
static void MergeBlock(QMF_STATE* q, const int32_t* a, const int32_t* b, int count, int32_t* out)
{
    int32_t lin[24 + 16];
    V2D pairs[12 + 8];
    const int p = q->writePos;
    for (int j = 0; j < 24 - p; j++)
        lin[j] = q->history[p + j];
    for (int j = 0; j < p; j++)
        lin[24 - p + j] = q->history[j];
    for (int j = 0; j < 12; j++)
        pairs[j] = V2D{(double)lin[2 * j], (double)lin[2 * j + 1]};
    for (int i = 0; i < count; i++) {
        int32_t even = (int32_t)((uint32_t)a[i] + (uint32_t)b[i]) / 16;
        int32_t odd = (int32_t)((uint32_t)a[i] - (uint32_t)b[i]) / 16;
        lin[24 + 2 * i] = even;
        lin[25 + 2 * i] = odd;
        pairs[12 + i] = V2D{(double)even, (double)odd};
        const V2D* w = pairs + i + 1;
        V2D s0 = kCoefPairs[0] * w[0], s1 = kCoefPairs[1] * w[1], s2 = kCoefPairs[2] * w[2];
        for (int k = 3; k < 12; k += 3) {
            s0 += kCoefPairs[k] * w[k];
            s1 += kCoefPairs[k + 1] * w[k + 1];
            s2 += kCoefPairs[k + 2] * w[k + 2];
        }
        V2D sum = s0 + s1 + s2;
        // The quotients are exact; the conversion truncates toward zero like the division.
        out[2 * i] = (int32_t)(int64_t)(sum[1] / 256.0);
        out[2 * i + 1] = (int32_t)(int64_t)(sum[0] / 256.0);
    }
    const int np = (p + 2 * count) % 24;
    for (int j = 0; j < 24 - np; j++)
        q->history[np + j] = lin[2 * count + j];
    for (int j = 0; j < np; j++)
        q->history[j] = lin[2 * count + 24 - np + j];
    q->writePos = (int16_t)np;
}

#if KIV_HAVE_AVX2_PATH
// MergeBlock on 256-bit registers. The history is laid out oldest first with the even and
// the odd values apart, so that four steps side by side read four neighbouring values for
// each coefficient: no sums across a register. It is read four pairs at a time and split
// in registers; the new pairs are formed four at a time (the shift after adding 15 to
// negative values divides toward zero); and four steps' outputs are converted together
// whenever they fit 32 bits, else one at a time as MergeBlock does. Every product and sum
// is exact in doubles (see kCoefPairs), fused or not, so the results and the final state
// are MergeBlock's.
__attribute__((target("avx2,fma"))) static inline void MergeStepsWide(QMF_STATE* q, const int32_t* a,
                                                                       const int32_t* b, int count, int32_t* out)
{
    double even[12 + 8], odd[12 + 8];
    int32_t twice[48];
    memcpy(twice, q->history, sizeof q->history);
    memcpy(twice + 24, q->history, sizeof q->history);
    int p = q->writePos;
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (int k = 0; k < 12; k += 4) {
        const __m256i v = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256((const __m256i*)(const void*)(twice + p + 2 * k)), split);
        _mm256_storeu_pd(even + k, _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)));
        _mm256_storeu_pd(odd + k, _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)));
    }
    const __m128i fifteen = _mm_set1_epi32(15);
    for (int j = 0; j < count; j += 4) {
        const __m128i va = _mm_loadu_si128((const __m128i*)(const void*)(a + j));
        const __m128i vb = _mm_loadu_si128((const __m128i*)(const void*)(b + j));
        __m128i e = _mm_add_epi32(va, vb), o = _mm_sub_epi32(va, vb);
        e = _mm_srai_epi32(_mm_add_epi32(e, _mm_and_si128(_mm_srai_epi32(e, 31), fifteen)), 4);
        o = _mm_srai_epi32(_mm_add_epi32(o, _mm_and_si128(_mm_srai_epi32(o, 31), fifteen)), 4);
        _mm256_storeu_pd(even + 12 + j, _mm256_cvtepi32_pd(e));
        _mm256_storeu_pd(odd + 12 + j, _mm256_cvtepi32_pd(o));
        const __m128i pairs[2] = {_mm_unpacklo_epi32(e, o), _mm_unpackhi_epi32(e, o)};
        for (int h = 0; h < 2; h++) {
            _mm_storel_epi64((__m128i*)(void*)(q->history + p), pairs[h]);
            p = p == 22 ? 0 : p + 2;
            _mm_storel_epi64((__m128i*)(void*)(q->history + p), _mm_unpackhi_epi64(pairs[h], pairs[h]));
            p = p == 22 ? 0 : p + 2;
        }
    }
    q->writePos = (int16_t)p;
    const __m256d scale = _mm256_set1_pd(1.0 / 256);
    const __m256d high = _mm256_set1_pd(2147483648.0), low = _mm256_set1_pd(-2147483649.0);
    for (int i = 0; i < count; i += 4) {
        __m256d e[3], o[3];
        for (int k = 0; k < 3; k++) {
            e[k] = _mm256_mul_pd(_mm256_loadu_pd(even + i + 1 + k), _mm256_set1_pd(qcoef16[2 * k]));
            o[k] = _mm256_mul_pd(_mm256_loadu_pd(odd + i + 1 + k), _mm256_set1_pd(qcoef16[2 * k + 1]));
        }
        for (int k = 3; k < 12; k++) {
            e[k % 3] = _mm256_fmadd_pd(_mm256_loadu_pd(even + i + 1 + k), _mm256_set1_pd(qcoef16[2 * k]), e[k % 3]);
            o[k % 3] =
                _mm256_fmadd_pd(_mm256_loadu_pd(odd + i + 1 + k), _mm256_set1_pd(qcoef16[2 * k + 1]), o[k % 3]);
        }
        const __m256d es = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(e[0], e[1]), e[2]), scale);
        const __m256d os = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(o[0], o[1]), o[2]), scale);
        const __m256d fits = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(es, high, _CMP_LT_OQ), _mm256_cmp_pd(es, low, _CMP_GT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(os, high, _CMP_LT_OQ), _mm256_cmp_pd(os, low, _CMP_GT_OQ)));
        if (_mm256_movemask_pd(fits) == 15) {
            const __m128i ei = _mm256_cvttpd_epi32(es), oi = _mm256_cvttpd_epi32(os);
            _mm_storeu_si128((__m128i*)(void*)(out + 2 * i), _mm_unpacklo_epi32(oi, ei));
            _mm_storeu_si128((__m128i*)(void*)(out + 2 * i + 4), _mm_unpackhi_epi32(oi, ei));
        } else {
            double ev[4], ov[4];
            _mm256_storeu_pd(ev, es);
            _mm256_storeu_pd(ov, os);
            for (int j = 0; j < 4; j++) {
                out[2 * (i + j)] = (int32_t)(int64_t)ov[j];
                out[2 * (i + j) + 1] = (int32_t)(int64_t)ev[j];
            }
        }
    }
}
#endif

typedef void (*MERGE_STEPS)(QMF_STATE* q, const int32_t* a, const int32_t* b, int count, int32_t* out);

template <MERGE_STEPS STEPS>
static inline void Merge4(int32_t* out, QMF_STATE* q1, QMF_STATE* q2, QMF_STATE* q3, SB* sb)
{
    int32_t* lower = &sb->s[0];
    int32_t* upper = &sb->s[8];
    STEPS(q1, &sb->s[16], &sb->s[20], 4, lower);
    // The upper half-band is spectrally inverted: band 3 is its lower part.
    STEPS(q2, &sb->s[28], &sb->s[24], 4, upper);
    STEPS(q3, lower, upper, 8, out);
}

#if KIV_HAVE_AVX2_PATH
__attribute__((target("avx2,fma"), flatten)) static void Merge4Wide(int32_t* out, QMF_STATE* q1, QMF_STATE* q2,
                                                                     QMF_STATE* q3, SB* sb)
{
    Merge4<MergeStepsWide>(out, q1, q2, q3, sb);
}
#endif

void QMFmerge4(int32_t* out, QMF_STATE* q1, QMF_STATE* q2, QMF_STATE* q3, SB* sb)
{
    KIV_ASSERT(out && q1 && q2 && q3 && sb);
#if KIV_HAVE_AVX2_PATH
    if (KivVectorPath() == KIV_VECTOR_AVX2) {
        Merge4Wide(out, q1, q2, q3, sb);
        return;
    }
#endif
    Merge4<MergeBlock>(out, q1, q2, q3, sb);
}

void Decode_US(int32_t* out, STREAM* st)
{
    KIV_ASSERT(out && st);
    UnPackBits32(st->fieldValue, st->frameWords, st->fieldWidth, 19);
    int32_t scale = (int32_t)st->fieldValue[2];
    for (int i = 0; i < 16; i++) {
        uint32_t f = st->fieldValue[3 + i] & 0x3FF;
        int32_t m = (int32_t)(f >> 1);
        if (f & 1)
            m = -m;
        // Arithmetic shift: rounds toward minus infinity.
        out[i] = (scale * m) >> 1;
    }
}

void Decode_EU(int32_t* out, STREAM* st)
{
    KIV_ASSERT(out && st);
    // The header, then the samples from where the header ends: the same fields as
    // unpacking all 22 from the frame's start once the widths are known.
    FIELD_READER r;
    StartFields(&r, st->frameWords);
    ReadFields<true>(&r, st->fieldValue, st->frameWords, st->fieldWidth, 6);
    int32_t sf[4];
    for (int b = 0; b < 4; b++)
        sf[b] = (int32_t)st->fieldValue[2 + b];
    CalcQbits(&st->fieldWidth[6], sf, st->baseBits, 24);
    ReadFields<true>(&r, &st->fieldValue[6], st->frameWords, &st->fieldWidth[6], 16);
    UnQuantizeSubbands(&MergeSubs, &st->fieldValue[6], &st->fieldWidth[6], sf);
    QMFmerge4(out, &Lqm1, &Lqm2, &Lqm3, &MergeSubs);
}

void Decode_ST(int32_t* left, int32_t* right, STREAM* st)
{
    KIV_ASSERT(left && right && st);
    FIELD_READER r;
    StartFields(&r, st->frameWords);
    ReadFields<true>(&r, st->fieldValue, st->frameWords, st->fieldWidth, 10);
    int32_t sfLeft[4];
    int32_t sfRight[4];
    for (int b = 0; b < 4; b++) {
        sfLeft[b] = (int32_t)st->fieldValue[2 + b];
        sfRight[b] = (int32_t)st->fieldValue[6 + b];
    }
    int16_t perChannel = (int16_t)(st->bitBudget / 2);
    CalcQbits(&st->fieldWidth[10], sfLeft, st->baseBits, perChannel);
    CalcQbits(&st->fieldWidth[26], sfRight, st->baseBits, perChannel);
    // The samples from where the header ends (see Decode_EU).
    ReadFields<true>(&r, &st->fieldValue[10], st->frameWords, &st->fieldWidth[10], st->fieldCount - 10);
    UnQuantizeSubbands(&MergeSubs, &st->fieldValue[10], &st->fieldWidth[10], sfLeft);
    QMFmerge4(left, &Lqm1, &Lqm2, &Lqm3, &MergeSubs);
    if (st->formatCode == ULK_FORMAT_ST) {
        UnQuantizeSubbands(&MergeSubs, &st->fieldValue[26], &st->fieldWidth[26], sfRight);
        QMFmerge4(right, &Rqm1, &Rqm2, &Rqm3, &MergeSubs);
    }
}

void ULK_DecodeChunk(int32_t* left, int32_t* right, STREAM* st)
{
    KIV_ASSERT(st);
    switch (st->formatCode) {
    case ULK_FORMAT_US:
        Decode_US(left, st);
        break;
    case ULK_FORMAT_EU:
        Decode_EU(left, st);
        break;
    case ULK_FORMAT_ST:
    case ULK_FORMAT_ST6:
        Decode_ST(left, right, st);
        break;
    default:
        break;
    }
}

static int IsCodedFormat(int32_t format)
{
    return format == ULK_FORMAT_US || format == ULK_FORMAT_EU || format == ULK_FORMAT_ST ||
           format == ULK_FORMAT_ST6;
}

int32_t ULK_DecodeSector(int32_t* left, int32_t* right, const uint8_t* sector, int32_t format,
                         int32_t swap)
{
    KIV_ASSERT(left && right && sector);
    STREAM* st = &DECstream;
    // Every code below 7 becomes the stream's, those without a coding (3 to 5) too: a change
    // sets the stream up again and clears the filters, and so does the return after them.
    // A stream set up elsewhere for another coding (a run's start) is set up again too.
    if (format >= 0 && format < 7 && (format != OldFormatCode || st->formatCode != format)) {
        st->formatCode = (uint16_t)format;
        InitCodecs(st);
        OldFormatCode = format;
    }
    if (!IsCodedFormat(format)) {
        // Codes 3 to 5 keep the geometry of the coding before them.
        int32_t n = st->chunksPerSector * ULK_SAMPLES_PER_CHUNK;
        if (n > ULK_MAX_SECTOR_SAMPLES)
            n = ULK_MAX_SECTOR_SAMPLES;
        memset(left, 0, sizeof(int32_t) * (size_t)n);
        memset(right, 0, sizeof(int32_t) * (size_t)n);
        return n;
    }
    const int stored = st->wordsPerFrame - 1;
    const int frames = st->chunksPerSector;
    // The frames lie packed against the end of the sector; the unused words come first.
    const uint8_t* area = sector + ULK_PLAY_HEADER_BYTES + 2 * (ULK_PAYLOAD_WORDS - frames * stored);
    for (int k = 0; k < frames; k++) {
        const uint8_t* p = area + 2 * k * stored;
        st->frameWords[0] = 0;
        // Only the frame's own words are read: the last frame ends at the sector's end.
        for (int j = 0; j < stored; j++) {
            uint16_t v = rdU16(p + 2 * j);
            st->frameWords[1 + j] = swap ? bswap2(v) : v;
        }
        ULK_DecodeChunk(left + ULK_SAMPLES_PER_CHUNK * k, right + ULK_SAMPLES_PER_CHUNK * k, st);
    }
    return frames * ULK_SAMPLES_PER_CHUNK;
}
