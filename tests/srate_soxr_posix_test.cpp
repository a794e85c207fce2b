// The sample-rate converter against libsoxr on the same tones: gain, SINAD and length at
// every output rate the engine uses. Outputs are compared per tone through a sine fitted at
// the known frequency, never sample by sample (the two filters differ in delay).
#include <gtest/gtest.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "recording_gui.h"
#include "srate.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kAmp = 4194304.0;   // half of 24-bit full scale
const int kInputLength = 64000;  // two seconds at 32000 Hz
const int kBlock = 576;          // one EU sector of decoded samples

struct FIT {
    double gain;   // fitted amplitude / kAmp
    double sinad;  // dB: fitted tone against everything else but DC
};

// Least-squares fit of a cos + b sin + c at the known frequency over y[skip .. size - skip).
FIT FitTone(const std::vector<double>& y, double freq, double rate, size_t skip)
{
    double m[3][3] = {{0}}, v[3] = {0};
    const double w = 2.0 * kPi * freq / rate;
    for (size_t n = skip; n + skip < y.size(); n++) {
        double basis[3] = {cos(w * (double)n), sin(w * (double)n), 1.0};
        for (int i = 0; i < 3; i++) {
            v[i] += basis[i] * y[n];
            for (int j = 0; j < 3; j++)
                m[i][j] += basis[i] * basis[j];
        }
    }
    // Gaussian elimination; the system is well conditioned over many periods.
    for (int i = 0; i < 3; i++)
        for (int r = i + 1; r < 3; r++) {
            double f = m[r][i] / m[i][i];
            for (int j = i; j < 3; j++)
                m[r][j] -= f * m[i][j];
            v[r] -= f * v[i];
        }
    double x[3];
    for (int i = 2; i >= 0; i--) {
        double s = v[i];
        for (int j = i + 1; j < 3; j++)
            s -= m[i][j] * x[j];
        x[i] = s / m[i][i];
    }
    double res = 0;
    size_t count = 0;
    for (size_t n = skip; n + skip < y.size(); n++) {
        double e = y[n] - (x[0] * cos(w * (double)n) + x[1] * sin(w * (double)n) + x[2]);
        res += e * e;
        count++;
    }
    double amp = sqrt(x[0] * x[0] + x[1] * x[1]);
    FIT f;
    f.gain = amp / kAmp;
    f.sinad = 10.0 * log10((amp * amp / 2.0) / (res / (double)count));
    return f;
}

std::vector<int32_t> Tone(double freq)
{
    std::vector<int32_t> v(kInputLength);
    for (int i = 0; i < kInputLength; i++)
        v[(size_t)i] = (int32_t)std::lround(kAmp * sin(2.0 * kPi * freq * i / 32000.0 + 0.4));
    return v;
}

std::vector<double> Ours(SRATE_CONVERT* src, const std::vector<int32_t>& in)
{
    std::vector<double> out;
    int32_t buf[SRATE_MAX_OUTPUT];
    for (size_t at = 0; at < in.size(); at += kBlock) {
        int32_t n = (int32_t)std::min((size_t)kBlock, in.size() - at);
        int32_t got = src->Process(n, &in[at], buf);
        EXPECT_GE(got, 0);
        out.insert(out.end(), buf, buf + std::max(got, 0));
    }
    return out;
}

std::vector<double> Soxr(const std::vector<int32_t>& in, double rate)
{
    std::vector<double> x(in.begin(), in.end());
    std::vector<double> y((size_t)((double)in.size() * rate / 32000.0) + 64);
    size_t done = 0;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = soxr_oneshot(32000.0, rate, 1, x.data(), x.size(), NULL, y.data(), y.size(),
                                    &done, &io, &q, NULL);
    EXPECT_EQ(err, (soxr_error_t)0);
    y.resize(done);
    return y;
}

TEST(SrateAgainstSoxr, GainSinadAndLengthPerTone)
{
    GuiReset();
    const double tones[] = {100.0, 1003.0, 3001.0, 7001.0, 10007.0, 11753.0, 12503.0, 13001.0};
    for (int rate : {48000, 48048, 44100}) {
        SRATE_CONVERT src;
        ASSERT_EQ(src.Initalize(rate), 0);
        for (double freq : tones) {
            ASSERT_EQ(src.Initalize(rate), 0);
            std::vector<int32_t> in = Tone(freq);
            std::vector<double> ours = Ours(&src, in);
            std::vector<double> ref = Soxr(in, rate);
            const double ideal = (double)kInputLength * rate / 32000.0;
            EXPECT_NEAR((double)ours.size(), ideal, 2.0) << rate;
            FIT a = FitTone(ours, freq, rate, 1000);
            FIT b = FitTone(ref, freq, rate, 1000);
            double diff = 20.0 * log10(a.gain / b.gain);
            printf("%5d Hz %7.0f Hz: gain %+.4f dB (soxr %+.4f), SINAD %.1f dB (soxr %.1f)\n", rate,
                   freq, 20.0 * log10(a.gain), 20.0 * log10(b.gain), a.sinad, b.sinad);
            EXPECT_LE(std::fabs(diff), 0.05) << rate << " Hz, tone " << freq;
            EXPECT_GE(a.sinad, freq < 2000.0 && freq > 500.0 ? 96.0 : 85.0)
                << rate << " Hz, tone " << freq;
        }
    }
    EXPECT_TRUE(gGui.errorBoxes.empty());
}

}  // namespace
