// The wide (AVX2) arithmetic against the portable one: the resampler at every rate, the QMF
// synthesis at full range, whole sectors of every coding, coded and arbitrary, and the
// two-channel 24-bit writer must give the same samples (and bytes) and leave the same state. Skipped where the processor or the build
// has no wide path; the other checks of the decoder and the resampler run on both paths
// (their *_portable copies).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "srate.h"
#include "ulk_test_encoder.h"
#include "ulkcodec.h"
#include "ulkconvert.h"
#include "vectorpath.h"

namespace {

const double kPi = 3.14159265358979323846;

uint32_t gSeed = 20240601u;
uint32_t Next()
{
    gSeed = gSeed * 1664525u + 1013904223u;
    return gSeed;
}

// Runs fn once on each path and returns both results.
template <typename FN>
auto OnBothPaths(FN fn) -> std::vector<decltype(fn())>
{
    std::vector<decltype(fn())> results;
    for (int32_t path : {KIV_VECTOR_PORTABLE, KIV_VECTOR_AVX2}) {
        KivSelectVectorPath(path);
        results.push_back(fn());
    }
    KivSelectVectorPath(KIV_VECTOR_AVX2);
    return results;
}

class VectorPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (KivSelectVectorPath(KIV_VECTOR_AVX2) != KIV_VECTOR_AVX2)
            GTEST_SKIP() << "no wide path on this processor or in this build";
    }
};

TEST_F(VectorPath, ResamplerGivesTheSameOutputs)
{
    // Tones near full scale, noise at the 32-bit limits (the sums saturate), silence, and
    // odd block sizes so that both the paired and the single outputs occur at block ends.
    std::vector<int32_t> in(40000);
    for (size_t i = 0; i < in.size(); i++) {
        const double t = (double)i / 32000.0;
        if (i < 15000)
            in[i] = (int32_t)(8.0e6 * sin(2 * kPi * 997.0 * t) + 1.0e5 * sin(2 * kPi * 15001.0 * t));
        else if (i < 30000)
            in[i] = (int32_t)Next();
        else
            in[i] = i < 35000 ? 0 : (int32_t)(Next() >> 8) - (1 << 23);
    }
    for (int32_t rate : {48000, 48048, 44100, 96000}) {
        for (size_t block : {368, 576, 800, 13}) {
            if (rate == 96000 && block == 800)
                continue;  // more outputs than one call gives: the ring would fill up
            auto out = OnBothPaths([&]() {
                SRATE_CONVERT src;
                EXPECT_EQ(src.Initalize(rate), 0);
                std::vector<int32_t> all;
                int32_t buf[SRATE_MAX_OUTPUT];
                for (size_t at = 0; at < in.size(); at += block) {
                    const int32_t n = (int32_t)std::min(block, in.size() - at);
                    const int32_t got = src.Process(n, &in[at], buf);
                    EXPECT_GE(got, 0);
                    all.insert(all.end(), buf, buf + std::max(got, 0));
                }
                return all;
            });
            ASSERT_FALSE(out[0].empty());
            EXPECT_EQ(out[0], out[1]) << rate << " block " << block;
        }
    }
}

TEST_F(VectorPath, SynthesisGivesTheSameSamplesAndState)
{
    struct RESULT {
        std::vector<int32_t> samples;
        std::vector<int32_t> state;
    };
    auto out = OnBothPaths([]() {
        gSeed = 7;
        QMF_STATE q[3];
        for (QMF_STATE& s : q)
            init_qmf_state(&s);
        RESULT r;
        for (int frame = 0; frame < 300; frame++) {
            SB sb;
            memset(&sb, 0, sizeof sb);
            // Band values of a real frame stay below 2^23; later frames use the whole range.
            const int shift = frame < 150 ? 9 : (int)(Next() & 7);
            for (int k = 0; k < 16; k++)
                sb.s[16 + k] = (int32_t)Next() >> shift;
            int32_t samples[16];
            QMFmerge4(samples, &q[0], &q[1], &q[2], &sb);
            r.samples.insert(r.samples.end(), samples, samples + 16);
            r.samples.insert(r.samples.end(), sb.s, sb.s + 16);
        }
        for (const QMF_STATE& s : q) {
            r.state.insert(r.state.end(), s.history, s.history + 24);
            r.state.push_back(s.writePos);
        }
        return r;
    });
    EXPECT_EQ(out[0].samples, out[1].samples);
    EXPECT_EQ(out[0].state, out[1].state);
}

TEST_F(VectorPath, SectorsOfEveryCodingDecodeTheSame)
{
    std::vector<int32_t> left(23 * 16 * 60), right(left.size());
    for (size_t i = 0; i < left.size(); i++) {
        left[i] = (int32_t)(6.0e6 * sin(2 * kPi * 1003.0 * (double)i / 32000.0));
        right[i] = (int32_t)(3.0e6 * sin(2 * kPi * 7001.0 * (double)i / 32000.0));
    }
    for (int format : {ULK_FORMAT_US, ULK_FORMAT_EU, ULK_FORMAT_ST, ULK_FORMAT_ST6}) {
        std::vector<uint8_t> sectors = UlkTestEncodeSectors(format, left, right, 0);
        // Then sectors of arbitrary bytes: any bit pattern decodes, to any level.
        for (int s = 0; s < 20; s++)
            for (int b = 0; b < 512; b++)
                sectors.push_back((uint8_t)(Next() >> 24));
        auto out = OnBothPaths([&]() {
            DECstream.formatCode = (uint16_t)format;
            InitCodecs(&DECstream);
            std::vector<int32_t> all;
            int32_t l[ULK_MAX_SECTOR_SAMPLES], r[ULK_MAX_SECTOR_SAMPLES];
            for (size_t at = 0; at + 512 <= sectors.size(); at += 512) {
                memset(r, 0, sizeof r);
                const int32_t n = ULK_DecodeSector(l, r, &sectors[at], format, 0);
                all.insert(all.end(), l, l + n);
                all.insert(all.end(), r, r + n);
            }
            return all;
        });
        EXPECT_EQ(out[0], out[1]) << "format " << format;
    }
}

TEST_F(VectorPath, StereoWriterGivesTheSameBytes)
{
    // Values inside and beyond the 24-bit range, every count from 0 to 21 frames (the wide
    // steps and the frames after them), against the single-channel writer.
    for (int32_t count = 0; count <= 21; count++) {
        std::vector<int32_t> left(count), right(count);
        for (int32_t i = 0; i < count; i++) {
            left[i] = (int32_t)Next() >> (Next() % 10);
            right[i] = (int32_t)Next() >> (Next() % 10);
        }
        std::vector<uint8_t> want(6 * count + 8, 0xA5);
        Int32TOWAV24(want.data(), left.data(), 6, count);
        Int32TOWAV24(want.data() + 3, right.data(), 6, count);
        auto out = OnBothPaths([&]() {
            std::vector<uint8_t> got(6 * count + 8, 0xA5);
            Int32TOWAV24Pair(got.data(), left.data(), right.data(), count);
            return got;
        });
        EXPECT_EQ(out[0], want) << count;
        EXPECT_EQ(out[1], want) << count;
    }
}

}  // namespace
