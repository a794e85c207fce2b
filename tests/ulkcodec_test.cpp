// The transmitter subband decoder: filter step, field unpacking, bit allocation,
// dequantisation, the four codings, whole sectors, and round trips through the test encoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "recording_gui.h"
#include "ulk_test_encoder.h"
#include "ulkcodec.h"

namespace {

const double kPi = 3.14159265358979323846;
const int kFormats[4] = {0, 1, 2, 6};

// A stream of the coding, set up as a run would set it up.
STREAM FreshStream(int format)
{
    STREAM st;
    memset(&st, 0, sizeof(st));
    st.formatCode = (uint16_t)format;
    InitCodecs(&st);
    return st;
}

void ResetDecoder(int format)
{
    GuiReset();
    DECstream.formatCode = (uint16_t)format;
    InitCodecs(&DECstream);
}

// Puts a frame's fields into the stream, behind the unstored zero header word.
void LoadFrame(STREAM* st, const std::vector<uint32_t>& values, const std::vector<int>& widths)
{
    memset(st->frameWords, 0, sizeof(st->frameWords));
    UlkTestPackFields(st->frameWords, values.data(), widths.data(), (int)values.size());
}

std::vector<int32_t> Tone(size_t n, double freq, double amp, double phase = 0.0)
{
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (int32_t)std::lround(amp * sin(2.0 * kPi * freq * (double)i / 32000.0 + phase));
    return v;
}

// Decodes back-to-back sectors through the sector driver.
void DecodeSectors(const std::vector<uint8_t>& bytes, int format, int swap,
                   std::vector<int32_t>* left, std::vector<int32_t>* right)
{
    left->clear();
    right->clear();
    for (size_t s = 0; s + 512 <= bytes.size(); s += 512) {
        int32_t l[ULK_MAX_SECTOR_SAMPLES], r[ULK_MAX_SECTOR_SAMPLES];
        memset(r, 0, sizeof(r));
        int32_t n = ULK_DecodeSector(l, r, &bytes[s], format, swap);
        left->insert(left->end(), l, l + n);
        right->insert(right->end(), r, r + n);
    }
}

double SnrAtDelay(const std::vector<int32_t>& x, const std::vector<int32_t>& y, int delay)
{
    double sig = 0, err = 0;
    for (size_t n = 1000; n + (size_t)delay < y.size() && n < x.size() - 1000; n++) {
        double d = (double)x[n] - (double)y[n + (size_t)delay];
        sig += (double)x[n] * (double)x[n];
        err += d * d;
    }
    return 10.0 * log10(sig / (err > 0 ? err : 1e-30));
}

TEST(QmfMerge, DividesTowardZero)
{
    struct CASE {
        int32_t a, b, even, odd;
    } cases[] = {
        {17, 0, 1, 1},        // 17 / 16 is stored as 1, not 1.0625
        {-17, 0, -1, -1},     // a shift would give -2
        {-1, 0, 0, 0},        // a shift would give -1
        {-15, -16, -1, 0},
        {8, 40, 3, -2},       // 48 / 16 and -32 / 16
    };
    for (const CASE& c : cases) {
        QMF_STATE q;
        init_qmf_state(&q);
        int32_t o1, o2;
        qmf_merge(&q, &o1, &o2, c.a, c.b);
        EXPECT_EQ(q.history[0], c.even) << c.a << "," << c.b;
        EXPECT_EQ(q.history[1], c.odd) << c.a << "," << c.b;
        EXPECT_EQ(q.writePos, 2);
    }
}

TEST(QmfMerge, ImpulseGivesTheCoefficientsAndConstantPassesUnchanged)
{
    // An impulse comes out as the 24 coefficients, oldest pair first: 65536 is stored as
    // 4096, and each output is coefficient * 4096 / 256.
    for (int high = 0; high < 2; high++) {
        QMF_STATE q;
        init_qmf_state(&q);
        std::vector<int32_t> out;
        for (int n = 0; n < 24; n++) {
            int32_t o1, o2;
            int32_t x = n == 0 ? 65536 : 0;
            qmf_merge(&q, &o1, &o2, high ? 0 : x, high ? x : 0);
            out.push_back(o1);
            out.push_back(o2);
        }
        for (int k = 0; k < 24; k++) {
            // The upper input reaches the first output of each pair with its sign turned.
            int32_t want = 16 * qcoef16[k] * ((high && k % 2 == 0) ? -1 : 1);
            EXPECT_EQ(out[k], want) << "high " << high << " k " << k;
        }
        for (int k = 24; k < 48; k++)
            EXPECT_EQ(out[k], 0) << k;
        EXPECT_EQ(q.writePos, 0);
    }
    // A constant lower band passes unchanged once the history is full; a constant upper
    // band becomes a tone at half the rate.
    QMF_STATE lo, hi;
    init_qmf_state(&lo);
    init_qmf_state(&hi);
    int32_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    for (int n = 0; n < 12; n++) {
        qmf_merge(&lo, &a1, &a2, 1600, 0);
        qmf_merge(&hi, &b1, &b2, 0, -1600);
    }
    EXPECT_EQ(a1, 1600);
    EXPECT_EQ(a2, 1600);
    EXPECT_EQ(b1, 1600);
    EXPECT_EQ(b2, -1600);
}

TEST(UnPackBits32, FieldsAcrossWords)
{
    const uint16_t words[4] = {0xABCD, 0x1234, 0x5678, 0x9ABC};
    struct CASE {
        std::vector<uint16_t> widths;
        std::vector<uint32_t> want;
    } cases[] = {
        {{4, 12, 16}, {0xA, 0xBCD, 0x1234}},
        {{0, 4, 0, 8, 0, 4}, {0, 0xA, 0, 0xBC, 0, 0xD}},
        {{3, 18, 11}, {0x5, 0x179A2, 0x234}},          // an 18-bit field over two words
        {{1, 17, 17, 17}, {1, 0xAF34, 0x91A2, 0x16789}},
        {{32, 32}, {0xABCD1234u, 0x56789ABCu}},
    };
    for (const CASE& c : cases) {
        std::vector<uint32_t> out(c.widths.size(), 0xDEADBEEFu);
        UnPackBits32(out.data(), words, c.widths.data(), (int16_t)c.widths.size());
        EXPECT_EQ(out, c.want);
    }
}

TEST(CalcQbits, BitsGoToTheLoudestBandAndTiesToTheLower)
{
    struct CASE {
        int32_t sf[4];
        int16_t base;
        int16_t budget;
        uint16_t want[4];
    } cases[] = {
        {{15, 15, 15, 15}, 2, 24, {6, 6, 6, 6}},    // round the bands in order
        {{0, 15, 15, 15}, 2, 24, {18, 2, 2, 2}},    // 16th bit: tie at 15 goes to band 0
        {{3, 3, 3, 3}, 2, 18, {5, 5, 4, 4}},        // ST per channel
        {{0, 0, 15, 15}, 0, 16, {8, 8, 0, 0}},      // type 6: no base bits
        {{0x10003, 3, 9, 1}, 2, 24, {7, 7, 2, 8}},  // only the low 16 bits count
    };
    for (const CASE& c : cases) {
        int16_t base[4] = {c.base, c.base, c.base, c.base};
        uint16_t widths[16];
        CalcQbits(widths, c.sf, base, c.budget);
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(widths[k], c.want[k / 4]) << "sample " << k << " sf0 " << c.sf[0];
    }
}

TEST(CalcQbits, MatchesBitByBitAllocationForEveryScaleFactorSet)
{
    // The allocation as a search per bit, the plain way, against the decoder's for every
    // set of 4-bit scale factors in each coding, and for needs near the search's start value.
    auto reference = [](const int32_t* sf, int base, int budget, int* bits) {
        int need[4];
        for (int b = 0; b < 4; b++) {
            need[b] = sf[b] & 0xFFFF;
            bits[b] = base;
        }
        for (int r = 0; r < budget - 4 * base; r++) {
            int best = 0, bestNeed = 99;
            for (int b = 0; b < 4; b++)
                if (need[b] < bestNeed) {
                    bestNeed = need[b];
                    best = b;
                }
            need[best]++;
            bits[best]++;
        }
    };
    const int configs[3][2] = {{2, 24}, {2, 18}, {0, 16}};
    long mismatches = 0;
    for (const auto& c : configs) {
        for (int code = 0; code < 65536; code++) {
            int32_t sf[4] = {code & 15, (code >> 4) & 15, (code >> 8) & 15, (code >> 12) & 15};
            int want[4];
            reference(sf, c[0], c[1], want);
            int16_t base[4] = {(int16_t)c[0], (int16_t)c[0], (int16_t)c[0], (int16_t)c[0]};
            uint16_t widths[16];
            CalcQbits(widths, sf, base, (int16_t)c[1]);
            for (int k = 0; k < 16; k++)
                mismatches += widths[k] != want[k / 4];
        }
    }
    EXPECT_EQ(mismatches, 0);
    const int32_t high[][4] = {{90, 95, 97, 99}, {98, 99, 120, 200}, {99, 99, 99, 99}, {70, 85, 85, 86}};
    for (const auto& sf : high) {
        int want[4];
        reference(sf, 2, 24, want);
        int16_t base[4] = {2, 2, 2, 2};
        uint16_t widths[16];
        CalcQbits(widths, sf, base, 24);
        for (int k = 0; k < 16; k++)
            EXPECT_EQ(widths[k], want[k / 4]) << sf[0];
    }
}

TEST(QmfMerge, FourBandSynthesisIsThreeStagesOfSteps)
{
    // QMFmerge4 against the single step of each stage, over frames that carry the state on,
    // with values up to the 32-bit limits.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    QMF_STATE a1, a2, a3, b1, b2, b3;
    for (QMF_STATE* q : {&a1, &a2, &a3, &b1, &b2, &b3})
        init_qmf_state(q);
    for (int frame = 0; frame < 200; frame++) {
        SB sb;
        for (int k = 0; k < 16; k++) {
            uint32_t r = next();
            int shift = frame < 100 ? 8 : (int)(r & 7);  // later frames reach full range
            sb.s[16 + k] = (int32_t)next() >> shift;
        }
        SB copy = sb;
        int32_t want[16], got[16], lower[8], upper[8];
        for (int j = 0; j < 4; j++) {
            qmf_merge(&a1, &lower[2 * j], &lower[2 * j + 1], sb.s[16 + j], sb.s[20 + j]);
            qmf_merge(&a2, &upper[2 * j], &upper[2 * j + 1], sb.s[28 + j], sb.s[24 + j]);
        }
        for (int i = 0; i < 8; i++)
            qmf_merge(&a3, &want[2 * i], &want[2 * i + 1], lower[i], upper[i]);
        QMFmerge4(got, &b1, &b2, &b3, &copy);
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(got[i], want[i]) << "frame " << frame << " sample " << i;
        for (int i = 0; i < 8; i++) {
            ASSERT_EQ(copy.s[i], lower[i]);
            ASSERT_EQ(copy.s[8 + i], upper[i]);
        }
    }
    for (auto pair : {std::make_pair(&a1, &b1), std::make_pair(&a2, &b2), std::make_pair(&a3, &b3)}) {
        EXPECT_EQ(pair.first->writePos, pair.second->writePos);
        EXPECT_EQ(0, memcmp(pair.first->history, pair.second->history, sizeof(a1.history)));
    }
}

TEST(UnQuantizeSubbands, SignScaleAndZeroWidth)
{
    uint32_t fields[16] = {0};
    uint16_t widths[16] = {0};
    int32_t sf[4] = {0, 4, 15, 15};
    fields[0] = 0x5;  widths[0] = 3;       // -3 * 2^(24-3-0)
    fields[1] = 0x3;  widths[1] = 3;       // 3 * 2^21
    fields[4] = 0x1;  widths[4] = 1;       // a 1-bit field: -1 * 2^(24-1-4)
    fields[5] = 0x7F; widths[5] = 0;       // no bits: whatever the field holds gives 0
    fields[8] = 2048; widths[8] = 18;      // exponent 24-18-15 = -9: 2048 / 512
    fields[9] = 0x3FFFF; widths[9] = 18;   // -1 / 512 rounds toward minus infinity
    SB sb;
    memset(&sb, 0x55, sizeof(sb));
    UnQuantizeSubbands(&sb, fields, widths, sf);
    EXPECT_EQ(sb.s[16], -3 * (1 << 21));
    EXPECT_EQ(sb.s[17], 3 * (1 << 21));
    EXPECT_EQ(sb.s[20], -(1 << 19));
    EXPECT_EQ(sb.s[21], 0);
    EXPECT_EQ(sb.s[24], 4);
    EXPECT_EQ(sb.s[25], -1);
    EXPECT_EQ(sb.s[18], 0);
}

TEST(DecodeUS, ScaleSignAndRounding)
{
    struct CASE {
        uint32_t scale, field;
        int32_t want;
    } cases[] = {
        {1000, 0x003, -500}, {1000, 0x002, 500}, {1000, 0x001, 0},
        {3, 0x002, 1},       {3, 0x003, -2},      // the halving rounds toward minus infinity
        {65535, 0x3FE, 16744192}, {65535, 0x3FF, -16744193},
    };
    for (const CASE& c : cases) {
        STREAM st = FreshStream(0);
        std::vector<uint32_t> v = {0, 0, c.scale};
        std::vector<int> w = {4, 12, 16};
        for (int i = 0; i < 16; i++) {
            v.push_back(i == 7 ? c.field : 0);
            w.push_back(10);
        }
        LoadFrame(&st, v, w);
        int32_t out[16];
        ULK_DecodeChunk(out, nullptr, &st);
        EXPECT_EQ(out[7], c.want) << c.scale << " " << c.field;
        EXPECT_EQ(out[0], 0);
    }
}

TEST(DecodeChunk, ZeroFramesAndUntouchedOutputs)
{
    for (int format : kFormats) {
        STREAM st = FreshStream(format);
        int32_t l[16], r[16];
        for (int i = 0; i < 16; i++)
            l[i] = r[i] = 77;
        ULK_DecodeChunk(l, r, &st);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(l[i], 0) << "format " << format;
            // Only the two-channel coding writes the right output.
            EXPECT_EQ(r[i], format == 2 ? 0 : 77) << "format " << format;
        }
    }
    for (int format : {3, 4, 5, 9}) {
        STREAM st = FreshStream(1);
        st.formatCode = (uint16_t)format;
        int32_t l[16], r[16];
        for (int i = 0; i < 16; i++)
            l[i] = r[i] = 77;
        ULK_DecodeChunk(l, r, &st);
        EXPECT_EQ(l[0], 77);
        EXPECT_EQ(r[15], 77);
    }
}

TEST(DecodeChunk, SetUpPerCoding)
{
    struct CASE {
        int format, words, bits, chunks, cluster, fields;
    } cases[] = {
        {0, 12, 192, 23, 11753, 0}, {1, 8, 128, 36, 18396, 0},
        {2, 12, 192, 23, 11753, 42}, {6, 6, 96, 50, 25550, 26},
    };
    for (const CASE& c : cases) {
        STREAM st = FreshStream(c.format);
        EXPECT_EQ(st.wordsPerFrame, c.words);
        EXPECT_EQ(st.bitsPerFrame, c.bits);
        EXPECT_EQ(st.chunksPerSector, c.chunks);
        EXPECT_EQ(st.chunksPerCluster, c.cluster);
        EXPECT_EQ(st.samplesPerChunk, 16);
        if (c.fields) {
            EXPECT_EQ(st.fieldCount, c.fields);
        }
    }
    // A code without a coding keeps the earlier set-up.
    STREAM st = FreshStream(1);
    st.formatCode = 4;
    InitCodecs(&st);
    EXPECT_EQ(st.chunksPerSector, 36);
}

TEST(DecodeChunk, FilterHistoryCarriesOverFrames)
{
    STREAM st = FreshStream(1);
    // A loud band 0 (scale factor 0, 18-bit samples), then frames whose samples are all 0.
    std::vector<uint32_t> v = {0, 0, 0, 15, 15, 15};
    std::vector<int> w = {4, 12, 4, 4, 4, 4};
    for (int k = 0; k < 16; k++) {
        v.push_back(k < 4 ? 0x1FFFF : 0);
        w.push_back(k < 4 ? 18 : 2);
    }
    LoadFrame(&st, v, w);
    int32_t out[16];
    ULK_DecodeChunk(out, nullptr, &st);
    memset(st.frameWords, 0, sizeof(st.frameWords));
    std::vector<int32_t> tail;
    for (int f = 0; f < 6; f++) {
        ULK_DecodeChunk(out, nullptr, &st);
        tail.insert(tail.end(), out, out + 16);
    }
    double firstEnergy = 0, lastEnergy = 0;
    for (int i = 0; i < 16; i++) {
        firstEnergy += std::fabs((double)tail[(size_t)i]);
        lastEnergy += std::fabs((double)tail[tail.size() - 16 + (size_t)i]);
    }
    EXPECT_GT(firstEnergy, 0.0);
    EXPECT_EQ(lastEnergy, 0.0);
}

TEST(DecodeSector, SamplesPerSectorFromAnExactSectorBuffer)
{
    struct CASE {
        int format, samples;
    } cases[] = {{0, 368}, {1, 576}, {2, 368}, {6, 800}};
    for (const CASE& c : cases) {
        // A heap buffer of exactly one sector: reading past it trips the address sanitizer.
        std::vector<int32_t> pcm = Tone((size_t)c.samples, 1003.0, 3.0e6);
        std::vector<uint8_t> coded = UlkTestEncodeSectors(c.format, pcm, pcm, 0);
        ASSERT_EQ(coded.size(), 512u);
        uint8_t* sector = new uint8_t[512];
        memcpy(sector, coded.data(), 512);
        ResetDecoder(c.format);
        int32_t l[ULK_MAX_SECTOR_SAMPLES], r[ULK_MAX_SECTOR_SAMPLES];
        EXPECT_EQ(ULK_DecodeSector(l, r, sector, c.format, 0), c.samples);
        delete[] sector;
    }
}

TEST(DecodeSector, UnusedWordsAndByteOrder)
{
    for (int format : kFormats) {
        const int frames = UlkTestFramesPerSector(format);
        const int stored = UlkTestWordsPerFrame(format) - 1;
        std::vector<int32_t> left = Tone((size_t)frames * 16 * 3, 1003.0, 2.0e6);
        std::vector<int32_t> right = Tone(left.size(), 5003.0, 1.0e6);
        std::vector<uint8_t> le = UlkTestEncodeSectors(format, left, right, 0);
        std::vector<uint8_t> be = UlkTestEncodeSectors(format, left, right, 1);
        std::vector<int32_t> l1, r1, l2, r2, l3, r3;
        ResetDecoder(format);
        DecodeSectors(le, format, 0, &l1, &r1);
        ResetDecoder(format);
        DecodeSectors(be, format, 1, &l2, &r2);
        EXPECT_EQ(l1, l2) << "format " << format;
        EXPECT_EQ(r1, r2) << "format " << format;
        // The same frames with garbage in the unused words.
        std::vector<uint8_t> garbage = le;
        const int unused = UlkTestUnusedWords(format);
        for (size_t s = 0; s < garbage.size(); s += 512)
            for (int i = 0; i < 2 * unused; i++)
                garbage[s + 6 + (size_t)i] = (uint8_t)(0xA5 + i);
        ResetDecoder(format);
        DecodeSectors(garbage, format, 0, &l3, &r3);
        EXPECT_EQ(l1, l3) << "format " << format;
        EXPECT_EQ(r1, r3) << "format " << format;
        EXPECT_EQ((size_t)unused + (size_t)frames * stored, 253u);
    }
}

TEST(DecodeSector, UncodedFormatsGiveSilence)
{
    const int format = 1;
    std::vector<int32_t> pcm = Tone(576 * 3, 1003.0, 2.0e6);
    std::vector<uint8_t> coded = UlkTestEncodeSectors(format, pcm, pcm, 0);
    const std::vector<uint8_t> third(coded.begin() + 1024, coded.end());
    // A header code 7 and above, or an invalid header, is refused before the decoder: the
    // stream carries on, as if sectors 0 and 2 came one after the other.
    std::vector<uint8_t> twoSectors(coded.begin(), coded.begin() + 512);
    twoSectors.insert(twoSectors.end(), third.begin(), third.end());
    std::vector<int32_t> carriedOn, restarted, unusedRight;
    ResetDecoder(format);
    DecodeSectors(twoSectors, format, 0, &carriedOn, &unusedRight);
    // Codes 3 to 5 become the stream's code: a change of coding, which sets the stream up
    // again and clears the filters, and so does the return to the coding after them.
    ResetDecoder(format);
    DecodeSectors(std::vector<uint8_t>(coded.begin(), coded.begin() + 512), format, 0, &restarted,
                  &unusedRight);
    std::vector<int32_t> fresh;
    ResetDecoder(format);
    DecodeSectors(third, format, 0, &fresh, &unusedRight);
    restarted.insert(restarted.end(), fresh.begin(), fresh.end());
    ASSERT_NE(restarted, carriedOn);
    for (int bad : {3, 4, 5, 7, 15, -1}) {
        std::vector<int32_t> got, ignored;
        ResetDecoder(format);
        DecodeSectors(std::vector<uint8_t>(coded.begin(), coded.begin() + 512), format, 0, &got,
                      &ignored);
        int32_t l[ULK_MAX_SECTOR_SAMPLES], r[ULK_MAX_SECTOR_SAMPLES];
        for (int i = 0; i < ULK_MAX_SECTOR_SAMPLES; i++)
            l[i] = r[i] = 1234;
        EXPECT_EQ(ULK_DecodeSector(l, r, &coded[512], bad, 0), 576) << bad;
        for (int i = 0; i < 576; i++) {
            ASSERT_EQ(l[i], 0) << bad;
            ASSERT_EQ(r[i], 0) << bad;
        }
        EXPECT_EQ(l[576], 1234);
        std::vector<int32_t> next;
        DecodeSectors(third, format, 0, &next, &ignored);
        got.insert(got.end(), next.begin(), next.end());
        EXPECT_EQ(got, bad >= 3 && bad <= 5 ? restarted : carriedOn) << bad;
    }
    EXPECT_TRUE(gGui.log.empty());
}

TEST(DecodeSector, ResettingTheStreamMakesSegmentsIndependent)
{
    // After another segment, InitCodecs puts the decoder back to where a fresh one starts.
    std::vector<int32_t> a = Tone(576 * 2, 3001.0, 4.0e6);
    std::vector<int32_t> b = Tone(576 * 2, 440.0, 1.0e6);
    std::vector<uint8_t> ca = UlkTestEncodeSectors(1, a, a, 0);
    std::vector<uint8_t> cb = UlkTestEncodeSectors(1, b, b, 0);
    std::vector<int32_t> fresh, after, ignored;
    ResetDecoder(1);
    DecodeSectors(cb, 1, 0, &fresh, &ignored);
    ResetDecoder(1);
    DecodeSectors(ca, 1, 0, &after, &ignored);
    InitCodecs(&DECstream);
    DecodeSectors(cb, 1, 0, &after, &ignored);
    EXPECT_EQ(after, fresh);
}

TEST(RoundTrip, TonesThroughEachSubbandCoding)
{
    // The three QMF stages delay the signal by 66 samples (22 for the full-rate stage, 44 for the
    // half-rate ones); the comparison is made there.
    const int kDelay = 66;
    for (int format : {1, 2, 6}) {
        for (double freq : {250.0, 1003.0, 5003.0, 9007.0, 13001.0}) {
            const size_t n = (size_t)UlkTestFramesPerSector(format) * 16 * 12;
            std::vector<int32_t> left = Tone(n, freq, 3.0e6, 0.3);
            std::vector<int32_t> right = Tone(n, freq * 0.7, 2.0e6, 1.1);
            std::vector<uint8_t> coded = UlkTestEncodeSectors(format, left, right, 0);
            std::vector<int32_t> l, r;
            ResetDecoder(format);
            DecodeSectors(coded, format, 0, &l, &r);
            ASSERT_EQ(l.size(), n);
            EXPECT_GE(SnrAtDelay(left, l, kDelay), 40.0) << "format " << format << " " << freq;
            if (format == 2) {
                EXPECT_GE(SnrAtDelay(right, r, kDelay), 40.0) << "right " << freq;
            }
        }
    }
}

}  // namespace
