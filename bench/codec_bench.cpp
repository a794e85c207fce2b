// Decoding and resampling of 60 s of coded stereo (format 2) to 48000 Hz, sector by sector
// as the transmitter converter does it, libsoxr (HQ) resampling the same decoded PCM, and
// the whole transmitter converter on a 60 s stereo segment of a card's ring to a 24-bit
// WAV file at 48000 Hz (output into the folder of the first argument, default the working
// folder). Prints the best of several runs of each, in milliseconds and as multiples of
// real time, and the ratios between them. Everything runs on one core.
// A second argument sets the number of runs of each step (at least 1); a third,
// "portable", keeps the decoder, the resampler and the writer on the portable arithmetic.
// Under callgrind (valgrind --tool=callgrind --dump-instr=no) each step's first run is
// dumped on its own ("decode", "decode+resample", "libsoxr", "converter"), so its
// instruction count holds on a machine whose load makes the times swing.
#include <soxr.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <filesystem>
#include <string>

#include "converters.h"
#include "disk.h"
#include "kivmain.h"
#include "scratch.h"
#include "srate.h"
#include "ulk_test_encoder.h"
#include "ulkcodec.h"
#include "ulkconvcheck.h"
#include "ulkring.h"
#include "vectorpath.h"

static const int kSeconds = 60;
static int kRuns = 15;

static double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Bracket the first run of a step for callgrind: its counts go into a dump of their own.
// Outside valgrind these do nothing.
static void CountBegin(int run)
{
    if (run == 0)
        CALLGRIND_ZERO_STATS;
}

static void CountEnd(int run, const char* step)
{
    if (run == 0)
        CALLGRIND_DUMP_STATS_AT(step);
}

static std::vector<int32_t> Music(size_t n, double f1, double f2)
{
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / 32000.0;
        v[i] = (int32_t)(2.0e6 * sin(2 * M_PI * f1 * t) + 1.0e6 * sin(2 * M_PI * f2 * t) +
                         3.0e5 * sin(2 * M_PI * 7001.0 * t));
    }
    return v;
}

// The whole converter: a 60 s stereo segment (from the ring's first cluster) to one 24-bit
// WAV file at 48000 Hz, best of kConvertRuns. Returns the milliseconds, or -1.
static int kConvertRuns = 7;
static double TimeConverter(const std::string& where, const std::vector<int32_t>& left,
                            const std::vector<int32_t>& right)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path card = fs::path(where) / "codec_bench_card";
    fs::remove_all(card, ec);
    fs::create_directories(card);
    ULK_RING ring;
    ULK_RING_SEGMENT seg;
    seg.format = ULK_FORMAT_ST;
    seg.begin = 0;
    const uint32_t audio = (uint32_t)((left.size() + 367) / 368);
    seg.sizeLBA = audio + (audio + 510) / 511;
    ring.size = (seg.sizeLBA / 512 + 2) * 512;
    seg.left = left;
    seg.right = right;
    UlkRingPlace(&ring, seg);
    UlkRingUse(ring, card.string(), {});
    snprintf(folder[1].Name, sizeof folder[1].Name, "BENCH");
    double best = 1e30;
    for (int run = 0; run < kConvertRuns; run++) {
        GENERIC_DIR entry = UlkRingEntry(ring, seg);
        UlkConvertSetup(MIRROR_BWF_POLY, 24, 48000);
        CountBegin(run);
        auto t0 = std::chrono::steady_clock::now();
        const int r = Ulk2WAV(1, 1, 24, 0xFF000000u, &entry);
        const double ms = Milliseconds(t0);
        CountEnd(run, "converter");
        if (r != 1)
            return -1;
        best = std::min(best, ms);
    }
    fs::remove_all(card, ec);
    fs::remove_all(fs::path(cmdFlags.outputFolder), ec);
    return best;
}

int main(int argc, char** argv)
{
    if (argc > 2) {
        kRuns = std::max(1, atoi(argv[2]));
        kConvertRuns = std::max(1, (kRuns + 1) / 2);
    }
    if (argc > 3 && std::string(argv[3]) == "portable")
        KivSelectVectorPath(KIV_VECTOR_PORTABLE);
    const size_t samples = (size_t)kSeconds * 32000;
    std::vector<uint8_t> coded =
        UlkTestEncodeSectors(ULK_FORMAT_ST, Music(samples, 440.0, 3001.0), Music(samples, 523.0, 2003.0), 0);
    const size_t sectors = coded.size() / ULK_SECTOR_BYTES;

    std::vector<int32_t> pcmL, pcmR;      // decoded, for libsoxr
    int32_t decL[ULK_MAX_SECTOR_SAMPLES], decR[ULK_MAX_SECTOR_SAMPLES];
    int32_t resL[SRATE_MAX_OUTPUT], resR[SRATE_MAX_OUTPUT];
    DECstream.formatCode = ULK_FORMAT_ST;
    InitCodecs(&DECstream);
    for (size_t s = 0; s < sectors; s++) {
        int32_t m = ULK_DecodeSector(decL, decR, &coded[s * ULK_SECTOR_BYTES], ULK_FORMAT_ST, 0);
        pcmL.insert(pcmL.end(), decL, decL + m);
        pcmR.insert(pcmR.end(), decR, decR + m);
    }

    double bestDecode = 1e30, bestBoth = 1e30;
    size_t outputs = 0;
    for (int run = 0; run < kRuns; run++) {
        InitCodecs(&DECstream);
        CountBegin(run);
        auto t0 = std::chrono::steady_clock::now();
        for (size_t s = 0; s < sectors; s++)
            ULK_DecodeSector(decL, decR, &coded[s * ULK_SECTOR_BYTES], ULK_FORMAT_ST, 0);
        bestDecode = std::min(bestDecode, Milliseconds(t0));
        CountEnd(run, "decode");

        InitCodecs(&DECstream);
        gSRC_LEFT.Initalize(48000);
        gSRC_RITE.Initalize(48000);
        outputs = 0;
        CountBegin(run);
        auto t1 = std::chrono::steady_clock::now();
        for (size_t s = 0; s < sectors; s++) {
            int32_t m = ULK_DecodeSector(decL, decR, &coded[s * ULK_SECTOR_BYTES], ULK_FORMAT_ST, 0);
            int32_t n = gSRC_LEFT.Process(m, decL, resL);
            gSRC_RITE.Process(m, decR, resR);
            outputs += (size_t)n;
        }
        bestBoth = std::min(bestBoth, Milliseconds(t1));
        CountEnd(run, "decode+resample");
    }

    std::vector<int32_t> interleaved(pcmL.size() * 2);
    for (size_t i = 0; i < pcmL.size(); i++) {
        interleaved[2 * i] = pcmL[i];
        interleaved[2 * i + 1] = pcmR[i];
    }
    std::vector<int32_t> soxrOut((size_t)((double)pcmL.size() * 1.5) * 2 + 256);
    double bestSoxr = 1e30;
    size_t soxrDone = 0;
    for (int run = 0; run < kRuns; run++) {
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT32_I, SOXR_INT32_I);
        soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
        soxr_runtime_spec_t rt = soxr_runtime_spec(1);  // one thread, like the engine
        CountBegin(run);
        auto t0 = std::chrono::steady_clock::now();
        soxr_error_t err = soxr_oneshot(32000.0, 48000.0, 2, interleaved.data(), pcmL.size(), NULL,
                                        soxrOut.data(), soxrOut.size() / 2, &soxrDone, &io, &q, &rt);
        if (err) {
            printf("libsoxr: %s\n", err);
            return 1;
        }
        bestSoxr = std::min(bestSoxr, Milliseconds(t0));
        CountEnd(run, "libsoxr");
    }

    std::vector<int32_t> inL = Music(samples, 440.0, 3001.0), inR = Music(samples, 523.0, 2003.0);
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(argc > 1 ? argv[1] : ".");
    const double whole = TimeConverter(std::filesystem::current_path().string(), inL, inR);
    std::filesystem::current_path(here);
    if (whole < 0) {
        printf("the converter failed\n");
        return 1;
    }

    const double audioMs = kSeconds * 1000.0;
    printf("arithmetic: %s\n", KivVectorPath() == KIV_VECTOR_AVX2 ? "AVX2" : "portable");
    printf("coded stereo (format 2): %d s, %zu sectors, %zu outputs per channel at 48000 Hz\n",
           kSeconds, sectors, outputs);
    printf("decode only:                 %8.1f ms  (%6.0f x real time)\n", bestDecode,
           audioMs / bestDecode);
    printf("decode + resample to 48000:  %8.1f ms  (%6.0f x real time)\n", bestBoth,
           audioMs / bestBoth);
    printf("libsoxr HQ on the same PCM:  %8.1f ms  (%6.0f x real time), %zu outputs\n", bestSoxr,
           audioMs / bestSoxr, soxrDone);
    printf("whole converter to 24-bit WAV at 48000 Hz: %8.1f ms  (%6.0f x real time; goal 1000)\n", whole,
           audioMs / whole);
    printf("ratios: converter / decode %.2f, converter / (decode + resample) %.2f, "
           "libsoxr / (decode + resample) %.2f\n",
           whole / bestDecode, whole / bestBoth, bestSoxr / bestBoth);
    return 0;
}
