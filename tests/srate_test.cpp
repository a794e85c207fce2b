// The sample-rate converter's behaviour across calls: how many outputs each call gives,
// independence from the block size, the constant-input gain, set-up and reset, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "recording_gui.h"
#include "srate.h"

namespace {

const double kPi = 3.14159265358979323846;

struct RATE {
    int32_t rate, L, M;
};
const RATE kRates[] = {{48000, 51, 34}, {48048, 3003, 2000}, {44100, 441, 320}};

std::vector<int32_t> Tone(size_t n, double freq, double amp)
{
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (int32_t)std::lround(amp * sin(2.0 * kPi * freq * (double)i / 32000.0 + 0.2));
    return v;
}

// Feeds the input in blocks of the given size; every call's result must be usable.
std::vector<int32_t> Convert(SRATE_CONVERT* src, const std::vector<int32_t>& in, size_t block)
{
    std::vector<int32_t> out;
    int32_t buf[SRATE_MAX_OUTPUT];
    for (size_t at = 0; at < in.size(); at += block) {
        int32_t n = (int32_t)std::min(block, in.size() - at);
        int32_t got = src->Process(n, &in[at], buf);
        EXPECT_GE(got, 0);
        if (got > 0)
            out.insert(out.end(), buf, buf + got);
    }
    return out;
}

TEST(Srate, OutputsAreDueOnlyOnceTheirInputIsWritten)
{
    // After W inputs exactly the outputs whose newest input is among them exist:
    // ceil(W * L / M), from the first call on (368 inputs at 48000 give 552 every time).
    for (const RATE& r : kRates) {
        for (int32_t block : {368, 576, 800, 7, 1}) {
            SRATE_CONVERT src;
            ASSERT_EQ(src.Initalize(r.rate), 0);
            std::vector<int32_t> in(2000, 12345);
            int32_t out[SRATE_MAX_OUTPUT];
            int64_t written = 0, produced = 0;
            for (int call = 0; call < 40; call++) {
                int32_t got = src.Process(block, in.data(), out);
                ASSERT_GE(got, 0);
                written += block;
                produced += got;
                int64_t due = (written * r.L + r.M - 1) / r.M;
                ASSERT_EQ(produced, due) << r.rate << " block " << block << " call " << call;
                if (r.rate == 48000 && block == 368) {
                    ASSERT_EQ(got, 552);
                }
            }
        }
    }
}

TEST(Srate, OutputDoesNotDependOnTheBlockSize)
{
    // The last outputs of a call used to meet a ring slot not yet written: a glitch at
    // every block end. Any way of cutting the input must give the same samples.
    std::vector<int32_t> in = Tone(9000, 10007.0, 4.0e6);
    for (const RATE& r : kRates) {
        SRATE_CONVERT src;
        ASSERT_EQ(src.Initalize(r.rate), 0);
        std::vector<int32_t> whole = Convert(&src, in, 800);
        for (size_t block : {368, 576, 1, 13}) {
            ASSERT_EQ(src.Initalize(r.rate), 0);
            EXPECT_EQ(Convert(&src, in, block), whole) << r.rate << " block " << block;
        }
    }
    // At 96000, 700 inputs are due 2100 outputs: each call stops at 2048 and the rest come
    // first in the next call.
    SRATE_CONVERT src;
    ASSERT_EQ(src.Initalize(96000), 0);
    std::vector<int32_t> capped = Convert(&src, in, 700);
    ASSERT_EQ(src.Initalize(96000), 0);
    std::vector<int32_t> single = Convert(&src, in, 1);
    ASSERT_LT(capped.size(), single.size());
    EXPECT_TRUE(std::equal(capped.begin(), capped.end(), single.begin()));
}

TEST(Srate, ConstantInputKeepsItsLevel)
{
    for (const RATE& r : kRates) {
        SRATE_CONVERT src;
        ASSERT_EQ(src.Initalize(r.rate), 0);
        for (int32_t level : {1000, 1000000, -1000}) {
            ASSERT_EQ(src.Initalize(r.rate), 0);
            std::vector<int32_t> out = Convert(&src, std::vector<int32_t>(8000, level), 576);
            // Once the ring holds only the constant, every output is it to within the phase
            // gains (a few millionths off 1) and the floor (up to one below).
            const double slack = std::fabs((double)level) * 3e-6;
            for (size_t i = 1000; i < out.size(); i++) {
                ASSERT_LE(out[i], level + slack) << r.rate << " output " << i;
                ASSERT_GE(out[i], level - 1 - slack) << r.rate << " output " << i;
            }
        }
    }
}

TEST(Srate, InitalizeBuildsTheSameFilterAndEmptiesTheHistory)
{
    for (const RATE& r : kRates) {
        SRATE_CONVERT src;
        ASSERT_EQ(src.Initalize(r.rate), 0);
        EXPECT_EQ(src.L, r.L);
        EXPECT_EQ(src.M, r.M);
        EXPECT_EQ(src.tapsPerPhase, 81);
        const int32_t row = (src.tapsPerPhase + 3) & ~3;
        const size_t count = (size_t)src.L * (size_t)row;
        // Every phase passes a constant with a gain of 1 (within a few millionths).
        for (int32_t p = 0; p < src.L; p++) {
            double sum = 0;
            for (int32_t t = 0; t < row; t++)
                sum += src.coefficients[(size_t)p * (size_t)row + (size_t)t];
            ASSERT_NEAR(sum, 1.0, 3e-6) << r.rate << " phase " << p;
        }
        std::vector<float> first(src.coefficients, src.coefficients + count);
        std::vector<int32_t> fresh = Convert(&src, Tone(3000, 1003.0, 2.0e6), 576);
        Convert(&src, Tone(5000, 7001.0, 3.0e6), 800);

        ASSERT_EQ(src.Initalize(r.rate), 0);
        EXPECT_EQ(0, memcmp(first.data(), src.coefficients, count * sizeof(float)));
        EXPECT_EQ(src.readPos, 0);
        EXPECT_EQ(src.writePos, 0);
        EXPECT_EQ(src.phase, 0);
        for (float v : src.ring)
            ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(Convert(&src, Tone(3000, 1003.0, 2.0e6), 576), fresh) << r.rate;
    }
}

TEST(Srate, OtherRatesOnlyResetThePositions)
{
    SRATE_CONVERT src;
    ASSERT_EQ(src.Initalize(96000), 0);
    EXPECT_EQ(src.L, 51);
    EXPECT_EQ(src.M, 17);
    EXPECT_EQ(src.tapsPerPhase, 161);
    ASSERT_EQ(src.Initalize(48000), 0);
    Convert(&src, Tone(1000, 1003.0, 2.0e6), 333);
    const float* coefficients = src.coefficients;
    std::vector<float> ring(src.ring, src.ring + 2 * SRATE_RING);
    EXPECT_EQ(src.Initalize(32000), 0);
    EXPECT_EQ(src.coefficients, coefficients);
    EXPECT_EQ(src.L, 51);
    EXPECT_EQ(src.M, 34);
    EXPECT_EQ(src.readPos, 0);
    EXPECT_EQ(src.writePos, 0);
    EXPECT_EQ(src.phase, 0);
    EXPECT_EQ(0, memcmp(ring.data(), src.ring, ring.size() * sizeof(float)));
}

TEST(Srate, RefusesWithoutAFilterAndInputBeyondTheRing)
{
    GuiReset();
    int32_t in[SRATE_RING] = {0};
    int32_t out[SRATE_MAX_OUTPUT];
    out[0] = 4242;
    SRATE_CONVERT unset;
    EXPECT_EQ(unset.Process(100, in, out), -1);
    EXPECT_EQ(unset.Initalize(32000), 0);
    EXPECT_EQ(unset.Process(100, in, out), -1);
    EXPECT_EQ(out[0], 4242);

    // 81 taps reach 80 inputs back: at most 2048 - 80 new inputs fit an empty ring.
    SRATE_CONVERT src, ref;
    ASSERT_EQ(src.Initalize(48000), 0);
    ASSERT_EQ(ref.Initalize(48000), 0);
    std::vector<int32_t> tone = Tone(SRATE_RING, 3001.0, 1.0e6);
    EXPECT_EQ(src.Process(SRATE_RING - 80 + 1, tone.data(), out), -1);
    EXPECT_EQ(src.Process(-1, tone.data(), out), -1);
    EXPECT_EQ(src.writePos, 0);
    // Nothing was taken: the converter goes on as a fresh one.
    EXPECT_EQ(Convert(&src, tone, SRATE_RING - 80), Convert(&ref, tone, SRATE_RING - 80));
    EXPECT_TRUE(gGui.errorBoxes.empty());
}

TEST(Srate, TheGlobalChannelsMatchAfterAMonoSegment)
{
    // A mono segment runs through the left channel only; the next segment is stereo with
    // the same signal on both sides. Set up again at the segment's start, both channels
    // give the same samples.
    for (const RATE& r : kRates) {
        ASSERT_EQ(gSRC_LEFT.Initalize(r.rate), 0);
        ASSERT_EQ(gSRC_RITE.Initalize(r.rate), 0);
        Convert(&gSRC_LEFT, Tone(5000, 440.0, 3.0e6), 576);
        ASSERT_EQ(gSRC_LEFT.Initalize(r.rate), 0);
        ASSERT_EQ(gSRC_RITE.Initalize(r.rate), 0);
        std::vector<int32_t> stereo = Tone(4000, 1003.0, 2.0e6);
        std::vector<int32_t> left, right;
        int32_t buf[SRATE_MAX_OUTPUT];
        for (size_t at = 0; at < stereo.size(); at += 368) {
            int32_t n = (int32_t)std::min((size_t)368, stereo.size() - at);
            int32_t a = gSRC_LEFT.Process(n, &stereo[at], buf);
            ASSERT_GE(a, 0);
            left.insert(left.end(), buf, buf + a);
            int32_t b = gSRC_RITE.Process(n, &stereo[at], buf);
            ASSERT_GE(b, 0);
            right.insert(right.end(), buf, buf + b);
        }
        EXPECT_EQ(left, right) << r.rate;
    }
}

}  // namespace
