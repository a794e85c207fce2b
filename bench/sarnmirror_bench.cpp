// The recorder mirror against cp: a 24-track 24-bit segment of more than 2 GB of output
// (interleaved blocks on a chain that swaps neighbours), converted to one poly file and to
// 24 mono files through KIVmain, and cp of a file as large as the poly file, all on the
// disk of the data folder (first argument, default "sarnmirror_bench_data" in the working
// folder), in one run. Prints the times, the ratios to cp and the peak resident memory.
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
    // Each step is timed as it returns and again once its data is on the disk (sync): the
    // first favours whoever leaves more in the page cache, the second does not.
    double times[2] = {0, 0}, synced[2] = {0, 0};
    for (int outtype : {0, 1}) {
        Run("sync");
        t = std::chrono::steady_clock::now();
        const int r = Convert(outtype, outDir.string());
        times[outtype] = Seconds(t);
        Run("sync");
        synced[outtype] = Seconds(t);
        const fs::path folder = outDir / "BENCH";
        bool sizes = r == 0;
        if (outtype == 0)
            sizes = sizes && fs::file_size(folder / "BENCH001.WAV", ec) == polyBytes;
        for (int track = 1; outtype == 1 && track <= 24; track++)
            sizes = sizes && fs::file_size(folder / ("BENCH001_" + std::to_string(track) + ".WAV"), ec) == monoBytes;
        printf("%s: %.2f s, %.2f s with sync (%.0f MB/s of output), result %d, sizes %s; peak memory %ld KB\n",
               outtype ? "mono, 24 files" : "poly", times[outtype], synced[outtype],
               (double)polyBytes / synced[outtype] / 1e6, r, sizes ? "right" : "WRONG", PeakKB());
        fs::remove_all(folder, ec);
    }

    // cp of a file as large as the poly file, written beforehand and settled to disk.
    const fs::path source = data / "cp_source.bin", copy = data / "cp_copy.bin";
    Run("head -c " + std::to_string(polyBytes) + " /dev/zero | tr '\\0' '\\132' > '" + source.string() + "'");
    Run("sync");
    t = std::chrono::steady_clock::now();
    Run("cp '" + source.string() + "' '" + copy.string() + "'");
    const double cp = Seconds(t);
    Run("sync");
    const double cpSynced = Seconds(t);
    printf("cp of %.2f GB: %.2f s, %.2f s with sync\n", polyBytes / 1e9, cp, cpSynced);
    printf("ratio to cp: poly %.2f, mono %.2f; with sync: poly %.2f, mono %.2f (goal 1.3 or less)\n", times[0] / cp,
           times[1] / cp, synced[0] / cpSynced, synced[1] / cpSynced);
    printf("peak resident memory of the whole run: %ld KB (goal below 65536)\n", PeakKB());
    fs::remove_all(data, ec);
    return 0;
}
