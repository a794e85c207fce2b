// The recorder mirror against cp: a 24-track 24-bit segment of more than 2 GB of output
// (interleaved blocks on a chain that swaps neighbours), converted to one poly file and to
// 24 mono files through KIVmain, and cp of a file as large as the poly file, all on the
// disk of the data folder (first argument, default "sarnmirror_bench_data" in the working
// folder). On a shared machine one run of each swings widely, so the steps alternate over
// several rounds (second argument, at least and by default 5): poly, cp, mono, cp, each
// from the same state (the previous output removed and everything synced). Prints each
// round, the medians, the ratios to cp and the peak resident memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "cardaudio.h"
#include "cardfolder.h"
#include "disk.h"
#include "kivmain.h"
#include "recording_gui.h"
#include "settings.h"

namespace fs = std::filesystem;

static const int kBlocks = 33000;              // 28 chunks of 24 tracks each
static const uint32_t kWrapperSectors = 1u << 20;  // 512 MB wrapper files

static double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

static long PeakKB()
{
#ifdef _WIN32
    return -1;
#else
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
#endif
}

static int Run(const std::string& command)
{
    return system(command.c_str());
}

// Writes "KDIR.KKK" through the card writer and the wrapper files block by block.
static bool WriteCard(const std::string& folder, CARD_SEGMENT_AUDIO* plan)
{
    CARD_SPEC card;
    card.folderCount = 2;
    CARD_FOLDER_SPEC f;
    f.number = 1;
    f.name = "BENCH";
    f.totalSegs = 1;
    f.dirCount = 1;
    CARD_DIR_ENTRY e;
    e.slot = 1;
    e.segNum = 1;
    e.fileType = 10;
    e.scene = "BENCH";
    e.take = "1";

    plan->chMask = 0xFFFFFF;
    plan->layout = CARD_INTERLEAVED;
    plan->samples = (uint64_t)kBlocks * 28 * 32;
    // Chain index c lies in block place c ^ 1: every step of the chain jumps.
    for (int c = 0; c < kBlocks; c++)
        plan->blockLBAs.push_back(card.audStartLBA + (uint32_t)(c ^ 1) * CARD_BLOCK_SECTORS);
    // The blocks go straight to the files, not through the card's audio map.
    e.chMask = plan->chMask;
    e.channelCount = 24;
    e.beginLBA = plan->blockLBAs[0];
    e.sizeLBA = (uint64_t)kBlocks * CARD_BLOCK_SECTORS;
    e.sizeSamples = plan->samples;
    e.sizeBytes = plan->samples * 24 * 3;
    f.entries.push_back(e);
    card.folders.push_back(f);
    if (!CardWrite(folder, card))
        return false;

    FILE* out = NULL;
    for (int place = 0; place < kBlocks; place++) {
        const uint64_t sector = (uint64_t)place * CARD_BLOCK_SECTORS;
        if (sector % kWrapperSectors == 0) {
            if (out && fclose(out) != 0)
                return false;
            char name[32];
            snprintf(name, sizeof name, "KBLK%04d.KIV", (int)(sector / kWrapperSectors));
            out = fopen((fs::path(folder) / name).string().c_str(), "wb");
            if (!out)
                return false;
        }
        const int k = place ^ 1;
        const uint32_t next = k + 1 < kBlocks ? plan->blockLBAs[(size_t)k + 1] : 0xFFFFFFFFu;
        const std::vector<uint8_t> block = CardAudioBlock(*plan, e, k, next);
        if (fwrite(block.data(), 1, block.size(), out) != block.size())
            return false;
    }
    return out && fclose(out) == 0;
}

static int Convert(int outtype, const std::string& outDir)
{
    GuiReset();
    CommandFlagsReset();
    SettingsInit(&cmdFlags.settings);
    cmdFlags.settings.outtype = outtype;
    cmdFlags.settings.bitdepth = 1;
    snprintf(cmdFlags.settings.outpath, sizeof cmdFlags.settings.outpath, "%s", outDir.c_str());
    cmdFlags.convert = 1;
    return KIVmain();
}

int main(int argc, char** argv)
{
#ifdef _WIN32
    // It measures against cp and sync: a POSIX benchmark.
    (void)argc;
    (void)argv;
    return 0;
#endif
    const fs::path data = fs::absolute(argc > 1 ? argv[1] : "sarnmirror_bench_data");
    const int rounds = std::max(5, argc > 2 ? atoi(argv[2]) : 5);
    const fs::path cardDir = data / "card", outDir = data / "out";
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(cardDir);
    fs::create_directories(outDir);

    CARD_SEGMENT_AUDIO plan;
    auto t = std::chrono::steady_clock::now();
    if (!WriteCard(cardDir.string(), &plan)) {
        fprintf(stderr, "could not write the card into %s\n", cardDir.string().c_str());
        return 1;
    }
    printf("card: %d blocks, %.2f GB, written in %.1f s; peak memory so far %ld KB\n", kBlocks,
           kBlocks * 65536.0 / 1e9, Seconds(t), PeakKB());

    CommandFlagsReset();
    cmdFlags.listing = 1;
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", cardDir.string().c_str());
    if (KIVmain() != 0 || DiskSegmentCount() != 1) {
        fprintf(stderr, "the card did not load\n");
        return 1;
    }
    DiskSegmentSelectAll();

    const uint64_t polyBytes = 6144 + plan.samples * 72;
    const uint64_t monoBytes = 6144 + plan.samples * 3 + ((plan.samples * 3) & 1);
    const fs::path source = data / "cp_source.bin", copy = data / "cp_copy.bin";
    Run("head -c " + std::to_string(polyBytes) + " /dev/zero | tr '\\0' '\\132' > '" + source.string() + "'");
    const fs::path folder = outDir / "BENCH";
    // Each step is timed as it returns and again once its data is on the disk (sync): the
    // first favours whoever leaves more in the page cache, the second does not.
    struct STEP {
        const char* name;
        int outtype;  // -1: cp
        std::vector<double> times, synced;
    } steps[4] = {{"poly", 0, {}, {}}, {"cp", -1, {}, {}}, {"mono, 24 files", 1, {}, {}}, {"cp", -1, {}, {}}};
    bool allRight = true;
    for (int round = 0; round < rounds; round++) {
        for (STEP& step : steps) {
            fs::remove_all(folder, ec);
            fs::remove(copy, ec);
            Run("sync");
            t = std::chrono::steady_clock::now();
            bool right;
            if (step.outtype < 0) {
                right = Run("cp '" + source.string() + "' '" + copy.string() + "'") == 0;
            } else {
                right = Convert(step.outtype, outDir.string()) == 0;
            }
            step.times.push_back(Seconds(t));
            Run("sync");
            step.synced.push_back(Seconds(t));
            if (step.outtype == 0)
                right = right && fs::file_size(folder / "BENCH001.WAV", ec) == polyBytes;
            for (int track = 1; step.outtype == 1 && track <= 24; track++)
                right = right && fs::file_size(folder / ("BENCH001_" + std::to_string(track) + ".WAV"), ec) == monoBytes;
            allRight = allRight && right;
            printf("round %d %-15s %6.2f s, %6.2f s with sync%s\n", round + 1, step.name, step.times.back(),
                   step.synced.back(), right ? "" : "  WRONG RESULT OR SIZES");
        }
    }
    fs::remove_all(folder, ec);
    fs::remove(copy, ec);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    // Every cp time, and each conversion over the cp that followed it in its round.
    std::vector<double> cp, cpSynced, ratio[2], ratioSynced[2];
    for (int k : {1, 3}) {
        cp.insert(cp.end(), steps[k].times.begin(), steps[k].times.end());
        cpSynced.insert(cpSynced.end(), steps[k].synced.begin(), steps[k].synced.end());
    }
    for (int round = 0; round < rounds; round++)
        for (int k : {0, 1}) {
            ratio[k].push_back(steps[2 * k].times[round] / steps[2 * k + 1].times[round]);
            ratioSynced[k].push_back(steps[2 * k].synced[round] / steps[2 * k + 1].synced[round]);
        }
    printf("medians over %d rounds: poly %.2f s (%.2f with sync, %.0f MB/s of output), mono %.2f s (%.2f), "
           "cp of %.2f GB %.2f s (%.2f)\n",
           rounds, median(steps[0].times), median(steps[0].synced), (double)polyBytes / median(steps[0].synced) / 1e6,
           median(steps[2].times), median(steps[2].synced), polyBytes / 1e9, median(cp), median(cpSynced));
    printf("ratio to cp (median of the rounds' ratios): poly %.2f, mono %.2f; with sync: poly %.2f, mono %.2f "
           "(goal 1.3 or less)\n",
           median(ratio[0]), median(ratio[1]), median(ratioSynced[0]), median(ratioSynced[1]));
    printf("results and sizes: %s\n", allRight ? "right" : "WRONG");
    printf("peak resident memory of the whole run: %ld KB (goal below 65536)\n", PeakKB());
    fs::remove_all(data, ec);
    return 0;
}
