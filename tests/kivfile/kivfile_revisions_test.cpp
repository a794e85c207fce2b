// The earlier revisions of KivFile (5.05, 5.06, 5.08), each its own program, on disks in the
// byte order it expects: the files and listing they give, their usage texts and switches,
// the disk-information search and the dump of each, and the stop after a cancelled segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kfimage.h"
#include "kftool.h"

namespace {

// LBA of the first cluster the test disks lay recordings at; the clusters of every segment lie at
// multiples of 128 sectors from their start.
const uint32_t kAudio = 0x3000;

// Two segments from the cluster at `from` on (the audio area starts at kAudio all the same).
KFI_DISK Disk(KFI_LAYOUT layout, uint32_t infoLBA, uint32_t from = kAudio)
{
    KFI_DISK d;
    d.layout = layout;
    d.diskInfoLBA = infoLBA;
    KFI_SEGMENT s;
    s.segNum = 1, s.fileID = 0x2001, s.channels = 2, s.chMask = 0x3;
    // The chain starts at the fourth cluster slot and then steps back to the first and second, so
    // the BeginLBA row is from + 384 and the clusters do not lie in chain order.
    s.lbas = {from + 128 * 3, from, from + 128};
    d.segments.push_back(s);
    s = KFI_SEGMENT();
    // Three tracks on mask 0x8801 (bits 0, 11 and 15), samples numbered from 77; KFI_Linear gives
    // two clusters six cluster steps past from, behind segment 1.
    s.segNum = 2, s.fileID = 0x2002, s.channels = 3, s.chMask = 0x8801, s.rate = 96000, s.firstSample = 77;
    KFI_Linear(&s, from + 128 * 6, 2);
    d.segments.push_back(s);
    return d;
}

// The expected dirlistfile.txt: a header, then one row per segment with index, number, file
// identity, first chain LBA, clusters times 128 and first sample. For Disk() with from = kAudio,
// segment 1 gives 0000, 001, 0x00002001, 0x00003180, 0x00000180, 0x00000000.
std::string DirList(const KFI_DISK& d)
{
    std::string t = "dscanIndex, SegNum, FileID, BeginLBA, SizeLBA, StartingSampleNum\n";
    for (size_t i = 0; i < d.segments.size(); i++) {
        const KFI_SEGMENT& s = d.segments[i];
        char line[128];
        snprintf(line, sizeof line, "%04d, %03d, 0x%08X, 0x%08X, 0x%08X, 0x%08X\n", (int)i, s.segNum, s.fileID,
                 s.lbas[0], (unsigned)s.lbas.size() * 128, (unsigned)s.firstSample);
        t += line;
    }
    return t;
}

// Run keeps its scratch folder in dir, and ExpectWave reads from there, so each ExpectWave must
// follow the Run of its case.
struct Revisions : ::testing::Test {
    std::string dir;
    KF_TOOL_RESULT Run(int revision, const KFI_DISK& disk, const std::vector<std::string>& args,
                       const std::string& name)
    {
        dir = ScratchDir(name);
        // The image is rewritten at the one drive path before every run; a failed write is
        // reported, but the run still starts.
        EXPECT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), disk));
        // With no bad sectors and no room, KFT_Run starts the revision's plain program, not the
        // faulty one.
        return KFT_Run(dir, args, revision);
    }
    // The poly file (track -1) or the one-track file of the segment.
    void ExpectWave(const std::string& rel, const KFI_SEGMENT& s, int track = -1)
    {
        SCOPED_TRACE(rel);
        const std::vector<uint8_t> b = ReadBinaryFile(dir + "/" + rel);
        const std::vector<uint8_t> audio = KFI_ExpectedAudio(s, 0xFFFF, track, 24);
        // The size is asserted first so memcmp never reads past a short file; the audio begins
        // behind a 4096-byte header.
        ASSERT_EQ(4096 + audio.size(), b.size());
        EXPECT_EQ(0, memcmp(b.data() + 4096, audio.data(), audio.size()));
    }
};

TEST_F(Revisions, EachRevisionOnTheDiskItExpects)
{
    // Recordings from 76288 on leave the audio area's start empty: the first header lies
    // behind the disk information, which every revision's search must pass by.
    const uint32_t behind = kAudio + 128 * 500;
    // Per case: revision, byte layout, disk-information LBA, probe override (-1 for none), segment
    // 1's expected file, a progress text the log must hold, and the first recording cluster.
    struct {
        int revision;
        KFI_LAYOUT layout;
        uint32_t infoLBA;
        int probeAs;
        const char* polyName; // segment 1's file
        const char* progress;
        uint32_t from;        // the first cluster of the recordings
    } cases[] = {
        {505, KFI_BOTH, 70735, -1, "F001/F001001.wav", "Current Seg = 001 (0MB) ", kAudio},
        {506, KFI_BOTH, 300000, -1, "F001/F001001.wav", "Current Seg = 001 (0MB) ", kAudio},
        // 5.08 reads marked records as they are, and unmarked ones swapped and reversed
        // whatever the probe word says.
        {508, KFI_NATIVE, 32896, -1, "F001/F001_001.wav", "Current Seg = 001 ( 0MB) ", kAudio},
        {508, KFI_BOTH, 32896, KFI_PAIRS, "F001/F001_001.wav", "Current Seg = 001 ( 0MB) ", kAudio},
        {508, KFI_BOTH, 400000, -1, "F001/F001_001.wav", "Current Seg = 001 ( 0MB) ", kAudio},
        {505, KFI_BOTH, 70735, -1, "F001/F001001.wav", "Current Seg = 001 (0MB) ", behind},
        {506, KFI_BOTH, 70735, -1, "F001/F001001.wav", "Current Seg = 001 (0MB) ", behind},
        {508, KFI_BOTH, 32896, -1, "F001/F001_001.wav", "Current Seg = 001 ( 0MB) ", behind},
        {508, KFI_NATIVE, 32896, -1, "F001/F001_001.wav", "Current Seg = 001 ( 0MB) ", behind},
    };
    // n numbers the cases for the trace and gives each its own scratch folder.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " case " << n);
        KFI_DISK d = Disk(c.layout, c.infoLBA, c.from);
        d.probeAs = c.probeAs;
        // Natively, Y: as the first argument makes KFT_Run point KIVFILE_DRIVE_Y at the image; -24
        // asks for 24-bit files.
        const KF_TOOL_RESULT r = Run(c.revision, d, {"Y:", "-24"}, "rev" + std::to_string(n++));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        // Every row, the last one too (the earlier revisions dropped it).
        EXPECT_EQ(DirList(d), KFT_ReadText(dir + "/dirlistfile.txt"));
        ExpectWave(c.polyName, d.segments[0]);
        // Replaces the last digit before .wav with 2: index 11 of F001/F001001.wav gives
        // F001/F001002.wav, and index 12 of F001/F001_001.wav gives F001/F001_002.wav.
        const std::string second = std::string(c.polyName).replace(strlen(c.polyName) - 5, 1, "2");
        ExpectWave(second, d.segments[1]);
        EXPECT_EQ(5u, KFT_ListFiles(dir).size()); // with the folder, the log and the table
        EXPECT_NE(std::string::npos, r.out.find(c.progress)) << r.out;
    }
}

TEST_F(Revisions, SearchTakesOnlyItsOwnCandidates)
{
    // Field-reversed records begin "fw": 5.05 and 5.06 pass them by, the current one finds them.
    const KFI_DISK d = Disk(KFI_REVERSED, 40000);
    for (int revision : {505, 506, 509}) {
        SCOPED_TRACE(revision);
        const KF_TOOL_RESULT r = Run(revision, d, {"Y:"}, "search" + std::to_string(revision));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        // Only this log line tells the revisions apart; each must still end with exit code 0.
        EXPECT_NE(std::string::npos,
                  r.out.find(revision == 509 ? "ScanV3DiskClusters returned 1\n" : "ScanV3DiskClusters returned -1\n"))
            << r.out;
    }
}

TEST_F(Revisions, CancelledSegmentStopsTheRunWithoutEmptyFiles)
{
    KFI_DISK d = Disk(KFI_NATIVE, 32896);
    // With capacity 120000 that LBA is the disk's end, and nextOverride sends segment 1's chain
    // there after its first cluster, so its later clusters cannot be read.
    d.capacity = 120000;
    d.segments[0].lbas.clear();
    // Segment 1 becomes eight one-track clusters from cluster 20 and segment 2 two clusters from
    // cluster 40, so the chains do not overlap.
    KFI_Linear(&d.segments[0], kAudio + 128 * 20, 8);
    d.segments[0].channels = 1, d.segments[0].chMask = 1;
    d.segments[0].nextOverride = {{0, 120000}};
    KFI_Linear(&d.segments[1], kAudio + 128 * 40, 2);
    for (int revision : {508, 509}) {
        SCOPED_TRACE(revision);
        const KF_TOOL_RESULT r = Run(revision, d, {"Y:"}, "cancel" + std::to_string(revision));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find("MIRROR: cancelling file(s) <F001/F001_001.wav>\n")) << r.out;
        // 5.08 stops the whole run at the cancelled segment and leaves segment 2's file without
        // bytes; 509 goes on and mirrors it whole.
        if (revision == 508) {
            EXPECT_NE(std::string::npos, r.out.find("MIRROR: the run was stopped; segment 2 is not mirrored\n"));
            EXPECT_TRUE(ReadBinaryFile(dir + "/F001/F001_002.wav").empty());
        } else {
            ExpectWave("F001/F001_002.wav", d.segments[1]);
        }
    }
}

TEST_F(Revisions, ShortDirectoryReadKeepsTheSectorsItBrought)
{
    // The earlier revisions read the directory 4 sectors at a time; the read of entries 0 to
    // 3 stops short in front of entry 3's sector. Entries 1 and 2 keep their texts.
    struct {
        int revision;
        KFI_LAYOUT layout;
        uint32_t infoLBA;
    } cases[] = {{505, KFI_BOTH, 70735}, {506, KFI_BOTH, 70735}, {508, KFI_NATIVE, 32896}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.revision);
        KFI_DISK d = Disk(c.layout, c.infoLBA);
        KFI_FOLDER f;
        f.name = "DAY1";
        // Three entries with the same take and note, told apart only by scene, so info.txt shows
        // which entries kept their texts.
        for (const char* scene : {"Dawn", "Noon", "Dusk"}) {
            KFI_FOLDER_ENTRY e;
            e.scene = scene, e.take = "T1", e.note = "wind";
            f.entries.push_back(e);
        }
        d.folders = {f};
        dir = ScratchDir("shortdir" + std::to_string(c.revision));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r =
            KFT_Run(dir, {"Y:", "-D2", "-F1"}, c.revision, std::to_string(1072 + 3 - d.volumeStart) + "s");
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        const std::string info = KFT_ReadText(dir + "/info.txt");
        EXPECT_NE(std::string::npos, info.find("==== seg 1 ====\n")) << info;
        EXPECT_NE(std::string::npos, info.find("Scene = Dawn \nTake  = T1 \nNote  = wind \n")) << info;
        EXPECT_NE(std::string::npos, info.find("Scene = Noon \nTake  = T1 \nNote  = wind \n")) << info;
        // The heading of seg 3 is still printed, though its scene, Dusk, must not appear.
        EXPECT_NE(std::string::npos, info.find("==== seg 3 ====\n")) << info;
        EXPECT_EQ(std::string::npos, info.find("Dusk")) << info;
    }
}

TEST_F(Revisions, UsageTextsAndSwitches)
{
    // Switch lines shared by every revision's usage text; %N marks where the -N line stands in
    // 5.08 and 509 but not in 5.05 and 5.06.
    const std::string lines =
        "         -D3  prints raw recovered directory listing from a 3.xx disk\n"
        "         -R   recover and mirror a folder (ignores directory info)\n"
        "%N"
        "         -S   search a folder for corrupted audio headers (no mirror)\n"
        "         -24    chooses 24 bit output files\n"
        "         -16    chooses 16 bit output files\n"
        "         -BWFM  chooses BWF MONO file type\n"
        "         -BWFP  chooses BWF POLY file type\n"
        "         -BWFMF chooses BWF MONO file type (Ry10/Sarn2 style sample rate stamp)\n"
        "         -BWFPF chooses BWF POLY file type (Ry10/Sarn2 style sample rate stamp)\n"
        "         -PU or -PD pulls timecode up or down by 0.1 percent\n"
        "         -FRx   chooses frame rate: pulls timecode up or down by 0.1 percent\n"
        "                0 = 23.98   \n"
        "                1 = 24      \n"
        "                2 = 25      \n"
        "                3 = 29.97   (default)\n"
        "                4 = 29.97DF \n"
        "                5 = 30      \n"
        "                6 = 30DF    \n"
        "         -Gxxx  dumps xx sectors to Dump.bin starting at beginning of volume\n"
        "         -G     attempts to display disk's geometry\n"
        "         -L     forces LINEAR audio mode \n";
    const std::string nLine = "         -N   try to use original folder name in WAV file name\n";
    // A whole usage text: a leading newline, the revision's head, the shared lines with %N
    // replaced by the -N line or by nothing, then the example line.
    auto usage = [&](const std::string& head, bool n, const std::string& example) {
        std::string body = lines;
        body.replace(body.find("%N"), 2, n ? nLine : "");
        return "\n" + head + body + example;
    };
    const std::string old = "  example: KivFile_505 x: -fr0\n";
    struct {
        int revision;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {505, {"Y:", "-N"}, "---- Invalid switch: -N   -------\n" +
                                usage("------- KivFile conversion utility  Revision KFPC-x5.05  ---------\n"
                                      "usage: KivFile SourceDrive: -switches \n",
                                      false, old)},
        {506, {"Y:", "-T17"}, "Invalid Track Number 17\n" +
                                  usage("------- KivFile conversion utility  Revision KFPC-x5.06  ---------\n"
                                        "usage: KivFile SourceDrive: -switches \n",
                                        false, old)},
        {508, {}, usage("------- KivFile conversion utility  Revision KFPC-x5.08  ---------\n"
                        "usage: KivFile SourceDrive: -switches \n",
                        true, old)},
        {509, {"Y:", "-?"}, usage("-----------------------------------------------------------\n"
                                  "---     KivFile conversion utility  Revision 509        ---\n"
                                  "-----------------------------------------------------------\n"
                                  "usage: KivFile509 SourceDrive: -switches \n",
                                  true, "  example: KivFile509 X: -fr0 -N\n")},
    };
    // No image is written for these runs: each must stop at its command line (-N unknown to 5.05,
    // track 17 refused by 5.06, no arguments for 5.08, -? for 509) with exit code 1 and exactly
    // this text on standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.revision);
        const KF_TOOL_RESULT r = KFT_Run(ScratchDir("usage" + std::to_string(c.revision)), c.args, c.revision);
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ(c.err, r.err);
    }
}

TEST_F(Revisions, FolderDumpBeyondFolderOneSwapsWordsInTheEarlierRevisions)
{
    KFI_DISK d = Disk(KFI_BOTH, 70735);
    // A capacity past LBA 8388608 gives the disk a second folder; the extra segment, a copy of
    // segment 1, gets a single cluster at 8388608 + 128.
    d.capacity = 8388608 + 40000;
    KFI_SEGMENT s = d.segments[0];
    KFI_Linear(&s, 8388608 + 128, 1);
    d.segments.push_back(s);
    std::vector<uint8_t> cluster = KFI_Cluster(s, KFI_BOTH, 0);
    for (int revision : {506, 509}) {
        SCOPED_TRACE(revision);
        // -Z dumps instead of scanning and -F2 picks folder 2; the extra cluster is expected one
        // 65536-byte cluster into Dump.bin, so the dump starts at LBA 8388608.
        const KF_TOOL_RESULT r = Run(revision, d, {"Y:", "-Z", "-F2"}, "dump" + std::to_string(revision));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        const std::vector<uint8_t> dump = ReadBinaryFile(dir + "/Dump.bin");
        ASSERT_EQ(257u * 65536, dump.size());
        std::vector<uint8_t> expected = cluster;
        // 5.06 gives the cluster with the two bytes of every 16-bit word swapped, while 509 gives
        // it as the disk holds it.
        if (revision == 506)
            for (size_t i = 0; i < expected.size(); i += 2)
                std::swap(expected[i], expected[i + 1]);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dump.begin() + 65536));
    }
}

TEST_F(Revisions, DamagedHeaderInsideASegmentCostsNothing)
{
    // Segment 1 over five clusters, the headers of its 2nd and 3rd damaged (the audio
    // sound); segment 2 behind three blank clusters, its samples numbered as if it went on
    // across them. Every revision gives the rows and files of the sound disk.
    struct {
        int revision;
        KFI_LAYOUT layout;
        uint32_t infoLBA;
        KFI_DAMAGE second, third;
        bool mono;
    } cases[] = {
        {505, KFI_BOTH, 70735, KFI_MAGIC_ZEROED, KFI_HEADER_GARBAGE, false},
        {506, KFI_BOTH, 70735, KFI_HEADER_GARBAGE, KFI_SEGNUM_BROKEN, true},
        {508, KFI_NATIVE, 32896, KFI_MAGIC_ZEROED, KFI_HEADER_GARBAGE, true},
        {508, KFI_BOTH, 32896, KFI_HEADER_GARBAGE, KFI_MAGIC_ZEROED, false},
    };
    // Samples in one four-track cluster, used to number segment 2 as if segment 1's five clusters
    // and the three blank ones behind them were all recorded: firstSample = 8 * spc.
    const uint32_t spc = KFI_SamplesPerCluster(4);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " case " << n);
        KFI_DISK d;
        d.layout = c.layout;
        d.diskInfoLBA = c.infoLBA;
        KFI_SEGMENT s;
        s.segNum = 1, s.fileID = 0x3001, s.channels = 4, s.chMask = 0xF, s.rate = 44100;
        KFI_Linear(&s, kAudio, 5);
        KFI_SEGMENT t = s;
        t.segNum = 2, t.fileID = 0x3002, t.firstSample = 8 * spc;
        KFI_Linear(&t, kAudio + 128 * 8, 2);
        d.segments = {s, t};
        // The rows are taken before the damage is set, so the expected table is that of the sound
        // disk.
        const std::string rows = DirList(d);
        d.segments[0].damage = {{1, c.second}, {2, c.third}};
        // -BWFM gives one file per track, named F001sss_t.wav in every revision; without it, each
        // revision writes its poly file.
        const KF_TOOL_RESULT r = Run(c.revision, d, c.mono ? std::vector<std::string>{"Y:", "-BWFM"}
                                                           : std::vector<std::string>{"Y:"},
                                     "damaged" + std::to_string(n++));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(rows, KFT_ReadText(dir + "/dirlistfile.txt"));
        for (const KFI_SEGMENT& seg : {s, t}) {
            if (!c.mono) {
                char name[32];
                // 5.05 and 5.06 name poly files without an underscore: F001/F001001.wav, where
                // 5.08 writes F001/F001_001.wav.
                snprintf(name, sizeof name, c.revision < 508 ? "F001/F001%03d.wav" : "F001/F001_%03d.wav", seg.segNum);
                ExpectWave(name, seg);
                continue;
            }
            for (int track = 0; track < 4; track++) {
                char name[32];
                snprintf(name, sizeof name, "F001/F001%03d_%d.wav", seg.segNum, track + 1);
                ExpectWave(name, seg, track);
            }
        }
    }
}

TEST_F(Revisions, UnreadableSectorCostsOnlyItsSamplesInEveryRevision)
{
    // Segment 1 (two tracks) loses a sector whose read stops short; segment 2 (three tracks
    // spread over the 16 of the earlier revisions, here four clusters) a sector in the middle
    // of its second cluster and the header sector of its third. Each file keeps its length,
    // exactly the samples with a byte in a lost sector are silence.
    struct {
        int revision;
        KFI_LAYOUT layout;
        uint32_t infoLBA;
        std::vector<std::string> args;
        const char* polyPattern;
    } cases[] = {
        {505, KFI_BOTH, 70735, {"Y:"}, "F001/F001%03d.wav"},
        {506, KFI_BOTH, 70735, {"Y:", "-BWFM"}, nullptr},
        {508, KFI_NATIVE, 32896, {"Y:", "-BWFM", "-16"}, nullptr},
        {508, KFI_BOTH, 32896, {"Y:", "-16"}, "F001/F001_%03d.wav"},
        {509, KFI_REVERSED, 65664, {"Y:", "-BWFM"}, nullptr},
    };
    // Lost sectors as chain position and sector in the cluster: for segment 1, sector 2 of its
    // second cluster; for segment 2, sector 65 of its second cluster and sector 0, the header
    // sector, of its third.
    const std::vector<std::vector<KFI_SECTOR>> lost = {{{1, 2}}, {{1, 65}, {2, 0}}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " case " << n);
        KFI_DISK d = Disk(c.layout, c.infoLBA);
        // Segment 2 becomes four linear clusters from cluster 6, so it has a third cluster whose
        // header sector can be lost.
        KFI_Linear(&d.segments[1], kAudio + 128 * 6, 4);
        std::string list;
        // Each LBA is made volume-relative for kffaults; only segment 1's sectors get the s suffix
        // (a read stops short), while segment 2's fail every read over them.
        for (size_t i = 0; i < d.segments.size(); i++)
            for (const KFI_SECTOR& l : lost[i])
                list += std::to_string(d.segments[i].lbas[(size_t)l.cluster] + (uint32_t)l.sector - d.volumeStart) +
                        (i == 0 ? "s," : ",");
        dir = ScratchDir("lostsector" + std::to_string(n++));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r = KFT_Run(dir, c.args, c.revision, list);
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(DirList(d), KFT_ReadText(dir + "/dirlistfile.txt"));
        // Three distinct clusters hold a lost sector, and standard error shows one X for each.
        EXPECT_EQ(3u, (size_t)std::count(r.err.begin(), r.err.end(), 'X')) << r.err;
        // Segment 2 loses two sectors in two of its four clusters; segment 1, checked next, loses
        // one sector in one of its three.
        EXPECT_NE(std::string::npos, r.out.find("(2 of 4 clusters could not be read whole; 2 sectors could not be "
                                                "read: silence in their place) \n"))
            << r.out;
        EXPECT_NE(std::string::npos, r.out.find("(1 of 3 clusters could not be read whole; 1 sectors could not be "
                                                "read: silence in their place) \n"))
            << r.out;
        // Only a -16 as the last argument selects 16 bits; every 16-bit case puts it last.
        const int bits = c.args.back() == "-16" ? 16 : 24;
        for (size_t i = 0; i < d.segments.size(); i++) {
            const KFI_SEGMENT& seg = d.segments[i];
            // -1 stands for the poly file; without a poly pattern, each set bit of the 24-bit mask
            // gives a mono file, so segment 2's 0x8801 gives tracks 0, 11 and 15, files _1, _12
            // and _16.
            std::vector<int> files = {-1};
            if (!c.polyPattern) {
                files.clear();
                for (int t = 0; t < 24; t++)
                    if (seg.chMask >> t & 1)
                        files.push_back(t);
            }
            for (int t : files) {
                char name[40];
                if (t < 0)
                    snprintf(name, sizeof name, c.polyPattern, seg.segNum);
                else
                    snprintf(name, sizeof name, "F001/F001%03d_%d.wav", seg.segNum, t + 1);
                SCOPED_TRACE(name);
                // The file's expected audio in the case's byte layout, with silence in place of
                // every sample that has a byte in a lost sector.
                const std::vector<uint8_t> audio = KFI_ExpectedAudioLost(seg, c.layout, lost[i], 0xFFFF, t, bits);
                const std::vector<uint8_t> b = ReadBinaryFile(dir + "/" + name);
                ASSERT_EQ(4096 + audio.size(), b.size());
                EXPECT_EQ(0, memcmp(b.data() + 4096, audio.data(), audio.size()));
            }
        }
    }
}

} // namespace
