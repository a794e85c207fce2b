// KivFile run as a user runs it, on generated disk images: the scan and mirror in every
// byte order, the disk information found by the search, mono and 16-bit output, the
// command line's errors, the geometry report and the dumps, unreadable clusters and hostile
// disks. The same tests run natively and under Wine (drive X's raw device linked to the
// image); the independent readers (exiftool, sndfile-info, xmllint) run natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kfimage.h"
#include "kftool.h"
#include "smalldisk.h"

namespace {

uint32_t Rd32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

const uint32_t kAudio = 0x3000;

// Four segments from the cluster at `from` on: a linear one, a fragmented chain, one whose
// clusters lie in reverse order on the disk, and one of three tracks spread over the mask.
KFI_DISK StandardDisk(KFI_LAYOUT layout, uint32_t from = kAudio)
{
    KFI_DISK d;
    d.layout = layout;
    KFI_SEGMENT s;
    s.segNum = 1, s.fileID = 0x1001, s.channels = 2, s.chMask = 0x3;
    KFI_Linear(&s, from, 3);
    d.segments.push_back(s);
    s = KFI_SEGMENT();
    s.segNum = 2, s.fileID = 0x1002, s.channels = 4, s.chMask = 0xF, s.firstSample = 1000;
    s.lbas = {from + 128 * 5, from + 128 * 9, from + 128 * 7};
    d.segments.push_back(s);
    s = KFI_SEGMENT();
    s.segNum = 3, s.fileID = 0x1003, s.channels = 1, s.chMask = 0x1, s.rate = 96000;
    s.lbas = {from + 128 * 14, from + 128 * 13, from + 128 * 12};
    d.segments.push_back(s);
    s = KFI_SEGMENT();
    s.segNum = 4, s.fileID = 0x1004, s.channels = 3, s.chMask = 0x2C, s.folderName = "Take 4";
    KFI_Linear(&s, from + 128 * 15, 2);
    d.segments.push_back(s);
    return d;
}

// Segments of `channels` tracks written one after another from kAudio, with these numbers
// of clusters; segment i + 1 has the file identity firstID + i.
KFI_DISK SegmentsInOrder(KFI_LAYOUT layout, uint32_t infoLBA, const std::vector<int>& clusters, int channels,
                         uint32_t firstID)
{
    KFI_DISK d;
    d.layout = layout;
    d.diskInfoLBA = infoLBA;
    uint32_t at = kAudio;
    for (size_t i = 0; i < clusters.size(); i++) {
        KFI_SEGMENT s;
        s.segNum = (uint16_t)(i + 1), s.fileID = firstID + (uint32_t)i, s.channels = channels;
        s.chMask = (1u << channels) - 1;
        KFI_Linear(&s, at, clusters[i]);
        at += 128u * (uint32_t)clusters[i];
        d.segments.push_back(s);
    }
    return d;
}

// Occurrences of c in text.
size_t Count(const std::string& text, char c)
{
    return (size_t)std::count(text.begin(), text.end(), c);
}

std::string Row(int i, const KFI_SEGMENT& s, uint32_t begin)
{
    char line[128];
    snprintf(line, sizeof line, "%04d, %03d, 0x%08X, 0x%08X, 0x%08X, 0x%08X\n", i, s.segNum, s.fileID, begin,
             (unsigned)s.lbas.size() * 128, (unsigned)s.firstSample);
    return line;
}

std::string StandardDirList(const KFI_DISK& d)
{
    std::string t = "dscanIndex, SegNum, FileID, BeginLBA, SizeLBA, StartingSampleNum\n";
    for (size_t i = 0; i < d.segments.size(); i++)
        t += Row((int)i, d.segments[i], d.segments[i].lbas[0]);
    return t;
}

struct KivFileRun : ::testing::Test {
    std::string dir;
    KF_TOOL_RESULT Run(const KFI_DISK& disk, const std::vector<std::string>& args, const std::string& name)
    {
        dir = ScratchDir(name);
        EXPECT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), disk));
        return KFT_Run(dir, args);
    }
    std::string Path(const std::string& rel) const { return dir + "/" + rel; }
    // The file holds the header and exactly the expected samples, its sizes tell them.
    void ExpectWave(const std::string& rel, const std::vector<uint8_t>& audio, int channels)
    {
        SCOPED_TRACE(rel);
        const std::vector<uint8_t> b = ReadBinaryFile(Path(rel));
        ASSERT_EQ(b.size(), 4096 + audio.size());
        EXPECT_EQ(0, memcmp(b.data() + 4096, audio.data(), audio.size()));
        EXPECT_EQ(Rd32(b, 4), 4088 + audio.size());
        EXPECT_EQ(Rd32(b, 4092), audio.size());
        EXPECT_EQ(0, memcmp(b.data() + 4088, "data", 4));
        EXPECT_EQ(b[878 + 10], channels);
    }
    // Every segment of the disk in its whole 24-bit poly file in F001.
    void ExpectEveryPolyFile(const KFI_DISK& d)
    {
        for (const KFI_SEGMENT& s : d.segments) {
            char name[32];
            snprintf(name, sizeof name, "F001/F001_%03d.wav", s.segNum);
            ExpectWave(name, KFI_ExpectedAudio(s, 0xFFFFFF, -1, 24), s.channels);
        }
    }
};

class Layouts : public KivFileRun, public ::testing::WithParamInterface<KFI_LAYOUT> {};

TEST_P(Layouts, ScanAndMirrorGetEverySegmentBack)
{
    const KFI_DISK d = StandardDisk(GetParam());
    const KF_TOOL_RESULT r = Run(d, {"X:", "-24"}, "layout" + std::to_string((int)GetParam()));
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
    const std::vector<std::string> files = {"F001/",        "F001/F001_001.wav", "F001/F001_002.wav",
                                            "F001/F001_003.wav", "F001/F001_004.wav", "dirlistfile.txt",
                                            "info.txt"};
    EXPECT_EQ(files, KFT_ListFiles(dir));
    ExpectEveryPolyFile(d);
    EXPECT_NE(std::string::npos, r.out.find("ScanV3DiskClusters returned 3\n")) << r.out;
    EXPECT_EQ(std::string::npos, r.err.find("X")) << r.err;
}

TEST_P(Layouts, RecordingsBehindTheDiskInformation)
{
    // The audio area starts at 0x3000, but its first clusters are empty: the first header
    // lies behind the disk information sector (65664), which the search must pass by.
    const KFI_DISK d = StandardDisk(GetParam(), 65664 + 128 * 3);
    const KF_TOOL_RESULT r = Run(d, {"X:"}, "behind" + std::to_string((int)GetParam()));
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
    ExpectEveryPolyFile(d);
    EXPECT_NE(std::string::npos, r.out.find("ScanV3DiskClusters returned 3\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(KivFile, Layouts, ::testing::Values(KFI_NATIVE, KFI_PAIRS, KFI_BOTH, KFI_REVERSED));

TEST_F(KivFileRun, UnmarkedHeadersKeepTheirFileType)
{
    // Headers in native order without the marker, over planar audio.
    KFI_DISK d = StandardDisk(KFI_NATIVE);
    d.segments[1].unmarked = true;
    d.segments[2].unmarked = true;
    const KF_TOOL_RESULT r = Run(d, {"X:"}, "unmarked");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    ExpectEveryPolyFile(d);
}

TEST_F(KivFileRun, BadSectorsAreSilenceAndTheRunGoesOn)
{
    // Segment 1: five of its ten clusters hold a bad sector, which fails the cluster's read
    // (the scan, reading only the header sector, sees them all) and costs only its own
    // samples. Segment 2: its last read stops short 100 sectors into the cluster; the
    // sectors behind that one are read.
    struct {
        int revision;
        KFI_LAYOUT layout;
        uint32_t infoLBA;
        const char* name1;
        const char* name2;
    } cases[] = {
        {509, KFI_NATIVE, 65664, "F001/F001_001.wav", "F001/F001_002.wav"},
        {509, KFI_REVERSED, 65664, "F001/F001_001.wav", "F001/F001_002.wav"},
        {508, KFI_BOTH, 32896, "F001/F001_001.wav", "F001/F001_002.wav"},
        {505, KFI_BOTH, 70735, "F001/F001001.wav", "F001/F001002.wav"},
    };
    const int bad[] = {1, 2, 4, 5, 7};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " case " << n);
        const KFI_DISK d = SegmentsInOrder(c.layout, c.infoLBA, {10, 2}, 2, 0x501);
        const KFI_SEGMENT &s = d.segments[0], &t = d.segments[1];
        std::string list;
        for (int k : bad)
            list += std::to_string(s.lbas[k] + 5 - d.volumeStart) + ",";
        list += std::to_string(t.lbas[1] + 100 - d.volumeStart) + "s";

        dir = ScratchDir("badsectors" + std::to_string(n++));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r = KFT_Run(dir, {"X:"}, c.revision, list);
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(6u, Count(r.err, 'X')) << r.err;
        EXPECT_EQ(std::string::npos, r.out.find("cancelling")) << r.out;
        std::vector<KFI_SECTOR> lost;
        for (int k : bad)
            lost.push_back({k, 5});
        ExpectWave(c.name1, KFI_ExpectedAudioLost(s, c.layout, lost, 0x3, -1, 24), 2);
        ExpectWave(c.name2, KFI_ExpectedAudioLost(t, c.layout, {{1, 100}}, 0x3, -1, 24), 2);
        EXPECT_NE(std::string::npos, r.out.find("(5 of 10 clusters could not be read whole; 5 sectors could not be "
                                                "read: silence in their place) \n"))
            << r.out;
        EXPECT_NE(std::string::npos, r.out.find("(1 of 2 clusters could not be read whole; 1 sectors could not be "
                                                "read: silence in their place) \n"))
            << r.out;
    }
}

TEST_F(KivFileRun, UnreadableSectorCostsOnlyItsSamples)
{
    // Sectors inside a segment's clusters fail every read over them (or, "s", stop a read
    // short in front of them). Exactly the samples with a byte in such a sector are silence,
    // those across its edges too, and the file keeps its length. Sectors 64 and 37 start at a
    // sample boundary and end inside one; 65 and 101 cut samples at both edges; the header
    // sector holds 384 bytes of audio.
    struct {
        KFI_LAYOUT layout;
        int channels;
        int clusters;
        std::vector<std::string> args;
        std::vector<KFI_SECTOR> lost;
        const char* suffix;
        uint64_t silent; // samples of all tracks with a byte in a lost sector
    } cases[] = {
        {KFI_NATIVE, 1, 5, {"X:"}, {{2, 64}}, "", 171},
        {KFI_REVERSED, 1, 5, {"X:"}, {{2, 64}}, "", 171},
        {KFI_PAIRS, 1, 5, {"X:", "-16"}, {{2, 65}}, "", 172},
        {KFI_NATIVE, 1, 5, {"X:", "-16"}, {{2, 65}}, "", 172},
        {KFI_BOTH, 1, 5, {"X:"}, {{2, 0}}, "", 128},
        {KFI_NATIVE, 4, 4, {"X:", "-BWFM"}, {{2, 0}}, "", 4 * 32},
        {KFI_BOTH, 4, 4, {"X:"}, {{1, 37}, {3, 101}}, "", 171 + 172},
        {KFI_NATIVE, 4, 4, {"X:", "-BWFM"}, {{1, 37}, {3, 101}}, "", 171 + 172},
        {KFI_REVERSED, 4, 4, {"X:", "-BWFM", "-16"}, {{1, 37}, {3, 101}}, "", 171 + 172},
        // A short read, then readable sectors up to the next bad one and behind it.
        {KFI_PAIRS, 4, 4, {"X:"}, {{1, 20}, {1, 90}}, "s", 172 + 171},
        {KFI_NATIVE, 2, 3, {"X:", "-BWFM", "-16"}, {{0, 101}, {2, 65}}, "s", 172 + 172},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const KFI_DISK d = SegmentsInOrder(c.layout, 65664, {c.clusters}, c.channels, 0x701);
        const KFI_SEGMENT& s = d.segments[0];
        std::string list;
        std::vector<int> damaged;
        for (const KFI_SECTOR& l : c.lost) {
            list += std::to_string(s.lbas[(size_t)l.cluster] + (uint32_t)l.sector - d.volumeStart) + c.suffix + ",";
            if (std::find(damaged.begin(), damaged.end(), l.cluster) == damaged.end())
                damaged.push_back(l.cluster);
        }
        dir = ScratchDir("lostsector" + std::to_string(n++));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r = KFT_Run(dir, c.args, 509, list);
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
        EXPECT_EQ(damaged.size(), Count(r.err, 'X')) << r.err;
        EXPECT_EQ(std::string::npos, r.out.find("cancelling")) << r.out;
        char line[160];
        snprintf(line, sizeof line,
                 "(%d of %d clusters could not be read whole; %d sectors could not be read: silence in their "
                 "place) \n",
                 (int)damaged.size(), c.clusters, (int)c.lost.size());
        EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;

        const int bits = std::find(c.args.begin(), c.args.end(), "-16") != c.args.end() ? 16 : 24;
        const bool mono = std::find(c.args.begin(), c.args.end(), "-BWFM") != c.args.end();
        uint64_t silent = 0;
        KFI_ExpectedAudioLost(s, c.layout, c.lost, 0xFFFFFF, -1, bits, &silent);
        EXPECT_EQ(c.silent, silent);
        for (int t = mono ? 0 : -1; t < (mono ? c.channels : 0); t++) {
            snprintf(line, sizeof line, mono ? "F001/F001001_%d.wav" : "F001/F001_001.wav", t + 1);
            ExpectWave(line, KFI_ExpectedAudioLost(s, c.layout, c.lost, 0xFFFFFF, t, bits), mono ? 1 : c.channels);
        }
    }
}

// The first LBA of the cluster grid from `from` at or behind `end`: where the scan stops.
uint32_t GridEnd(uint32_t from, uint32_t end)
{
    return from + (end - from + 127) / 128 * 128;
}

TEST_F(KivFileRun, UnreadableHeaderSectorCostsOneCluster)
{
    // Three segments written in order, clusters 0-4, 5-7 and 8-9; header sectors of the
    // first segment refuse to read (or, "s", stop the read short in front of them). The
    // scan goes on to the disk's end, the first segment keeps its length with silence in
    // place of the audio those sectors hold, and the others come back whole.
    struct {
        int revision;
        KFI_LAYOUT layout;
        uint32_t infoLBA;
        std::vector<int> bad; // clusters of the first segment
        const char* suffix;
        const char* pattern;  // file name of a segment
    } cases[] = {
        {509, KFI_NATIVE, 65664, {2}, "", "F001/F001_%03d.wav"},
        {509, KFI_REVERSED, 65664, {1, 2, 3}, "s", "F001/F001_%03d.wav"},
        {508, KFI_BOTH, 32896, {3}, "", "F001/F001_%03d.wav"},
        {506, KFI_BOTH, 70735, {2}, "s", "F001/F001%03d.wav"},
        {505, KFI_BOTH, 70735, {1, 3}, "", "F001/F001%03d.wav"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revision << " case " << n);
        KFI_DISK d = SegmentsInOrder(c.layout, c.infoLBA, {5, 3, 2}, 1, 0x601);
        d.segments[0].firstSample = 500;
        std::string list;
        for (int k : c.bad)
            list += std::to_string(d.segments[0].lbas[k] - d.volumeStart) + c.suffix + ",";

        dir = ScratchDir("badheader" + std::to_string(n++));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r = KFT_Run(dir, {"X:"}, c.revision, list);
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
        char line[96];
        snprintf(line, sizeof line, "\nFound End of Disk at LBA = 0x%08X\n\n%d header sectors could not be read\n",
                 GridEnd(kAudio, d.capacity), (int)c.bad.size());
        EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
        snprintf(line, sizeof line, "\nHeader sector at LBA 0x%08X cannot be read\n", d.segments[0].lbas[c.bad[0]]);
        EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
        EXPECT_EQ(c.bad.size(), Count(r.err, 'X')) << r.err;
        // Only the audio in the header sector is lost.
        std::vector<KFI_SECTOR> lost;
        for (int k : c.bad)
            lost.push_back({k, 0});
        for (const KFI_SEGMENT& s : d.segments) {
            snprintf(line, sizeof line, c.pattern, s.segNum);
            ExpectWave(line, KFI_ExpectedAudioLost(s, c.layout, s.segNum == 1 ? lost : std::vector<KFI_SECTOR>(), 0x1,
                                                   -1, 24),
                       1);
        }
    }
}

// The log lines of the runs of clusters at these chain positions (sorted) counted into the
// segment.
std::vector<std::string> CountedLines(const KFI_SEGMENT& s, const std::vector<int>& positions)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < positions.size();) {
        size_t j = i + 1;
        while (j < positions.size() && positions[j] == positions[j - 1] + 1)
            j++;
        char line[128];
        snprintf(line, sizeof line,
                 "\n%d cluster(s) with unreadable or damaged headers from LBA 0x%08X counted into segment %03d\n",
                 (int)(j - i), s.lbas[positions[i]], s.segNum);
        lines.push_back(line);
        i = j;
    }
    return lines;
}

const char kCounted[] = "counted into segment";

TEST_F(KivFileRun, DamagedHeaderInsideASegmentCostsNothing)
{
    // Three segments written in order, clusters 0-4, 5-7 and 8-9, the first at 44.1 kHz.
    // Header sectors of the first segment read but are damaged, their audio sound (some
    // cases add header sectors that refuse to read). The segment keeps its length, its
    // files are as from the sound disk but for silence where a cluster cannot be read, and
    // so are the table and the other segments; one track over five clusters gives 330,976
    // bytes. An unreadable header sector costs only the samples it holds.
    struct {
        KFI_LAYOUT layout;
        int channels;
        bool mono;
        std::vector<std::pair<int, KFI_DAMAGE>> damage; // clusters of the first segment
        std::vector<int> bad;                           // its unreadable header sectors
    } cases[] = {
        {KFI_NATIVE, 1, false, {{2, KFI_MAGIC_ZEROED}}, {}},
        {KFI_NATIVE, 1, true, {{2, KFI_HEADER_GARBAGE}}, {}},
        {KFI_REVERSED, 4, false, {{1, KFI_HEADER_GARBAGE}, {2, KFI_MAGIC_ZEROED}}, {}},
        {KFI_PAIRS, 4, true, {{3, KFI_SEGNUM_BROKEN}}, {}},
        {KFI_BOTH, 2, false, {{1, KFI_MAGIC_ZEROED}, {3, KFI_HEADER_GARBAGE}}, {2}},
        {KFI_NATIVE, 4, true, {{3, KFI_MAGIC_ZEROED}}, {1}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        KFI_DISK d = SegmentsInOrder(c.layout, 65664, {5, 3, 2}, c.channels, 0x701);
        KFI_SEGMENT& s = d.segments[0];
        s.rate = 44100, s.firstSample = 500;
        const std::string rows = StandardDirList(d);
        s.damage = c.damage;
        std::string list;
        for (int k : c.bad)
            list += std::to_string(s.lbas[k] - d.volumeStart) + ",";

        dir = ScratchDir("damaged" + std::to_string(n++));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r = KFT_Run(dir, c.mono ? std::vector<std::string>{"X:", "-BWFM"}
                                                     : std::vector<std::string>{"X:"},
                                         509, list);
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(rows, KFT_ReadText(Path("dirlistfile.txt")));
        std::vector<int> positions = c.bad;
        for (const auto& o : c.damage)
            positions.push_back(o.first);
        std::sort(positions.begin(), positions.end());
        for (const std::string& line : CountedLines(s, positions))
            EXPECT_NE(std::string::npos, r.out.find(line)) << line << r.out;
        char line[64];
        snprintf(line, sizeof line, "\n%d header sectors could not be read\n", (int)c.bad.size());
        EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
        EXPECT_EQ(c.bad.size(), Count(r.err, 'X')) << r.err;
        std::vector<KFI_SECTOR> lost;
        for (int k : c.bad)
            lost.push_back({k, 0});
        for (const KFI_SEGMENT& t : d.segments)
            for (int track = c.mono ? 0 : -1; track < (c.mono ? c.channels : 0); track++) {
                const std::vector<uint8_t> audio =
                    KFI_ExpectedAudioLost(t, c.layout, t.segNum == 1 ? lost : std::vector<KFI_SECTOR>(), 0xFFFFFF,
                                          track, 24);
                char name[32];
                if (c.mono)
                    snprintf(name, sizeof name, "F001/F001%03d_%d.wav", t.segNum, track + 1);
                else
                    snprintf(name, sizeof name, "F001/F001_%03d.wav", t.segNum);
                ExpectWave(name, audio, c.mono ? 1 : c.channels);
            }
        if (c.channels == 1 && !c.mono) {
            EXPECT_EQ(330976u, ReadBinaryFile(Path("F001/F001_001.wav")).size());
        }
    }
}

TEST_F(KivFileRun, ClustersTheScanDidNotTakeJoinNoSegmentThatTheyDoNotFit)
{
    // Blank, erased or damaged clusters that are not a segment's own keep the rows a disk
    // gives without them. Each case's first segment starts at `a`.
    const uint32_t a = kAudio + 128 * 4;
    const uint32_t spc = KFI_SamplesPerCluster(1);
    KFI_SEGMENT one;
    one.segNum = 1, one.fileID = 0x801, one.channels = 1, one.chMask = 1;
    KFI_SEGMENT two = one;
    two.segNum = 2, two.fileID = 0x802;
    auto rows = [](const std::vector<std::pair<KFI_SEGMENT, uint32_t>>& segs) {
        std::string t = "dscanIndex, SegNum, FileID, BeginLBA, SizeLBA, StartingSampleNum\n";
        for (size_t i = 0; i < segs.size(); i++)
            t += Row((int)i, segs[i].first, segs[i].second);
        return t;
    };
    struct CASE {
        const char* what;
        KFI_DISK disk;
        std::string rows;
        bool sound; // every segment is whole on the disk: its file is too
    };
    std::vector<CASE> cases;
    {
        // The first segment's last cluster leads into three blank clusters, and the second
        // segment behind them carries the samples that would follow across them.
        KFI_DISK d;
        KFI_SEGMENT s = one, t = two;
        KFI_Linear(&s, a, 3);
        KFI_Linear(&t, a + 128 * 6, 2);
        t.firstSample = 2 * spc + 4 * spc;
        d.segments = {s, t};
        cases.push_back({"between segments", d, rows({{s, a}, {t, a + 128 * 6}}), true});
    }
    {
        const KFI_DISK d = StandardDisk(KFI_NATIVE, kAudio + 128 * 3);
        cases.push_back({"erased start, blank clusters in fragmented chains", d, StandardDirList(d), true});
    }
    {
        // The chain leads into a blank cluster, but the cluster behind it carries the
        // samples that follow at once.
        KFI_DISK d;
        KFI_SEGMENT s = one;
        s.lbas = {a, a + 128, a + 384, a + 512};
        s.nextOverride = {{1, a + 256}};
        d.segments = {s};
        cases.push_back({"samples do not fit", d, rows({{s, a}}), false});
    }
    {
        // A leftover of another recording, its header damaged, lies where a fragmented
        // chain steps over it, and the samples behind it would fit.
        KFI_DISK d;
        KFI_SEGMENT s = one, left = one;
        s.lbas = {a, a + 128, a + 384};
        s.sampleNumOverride = {{2, 3 * spc}};
        left.segNum = 7, left.fileID = 0x999, left.lbas = {a + 256}, left.damage = {{0, KFI_MAGIC_ZEROED}};
        d.segments = {s, left};
        cases.push_back({"chain steps over a damaged leftover", d, rows({{s, a}}), false});
    }
    {
        // The first and the last cluster of a segment damaged, a segment behind whose
        // samples would follow across the last one.
        KFI_DISK d;
        KFI_SEGMENT s = one, t = two;
        KFI_Linear(&s, a, 5);
        s.damage = {{0, KFI_MAGIC_ZEROED}, {4, KFI_HEADER_GARBAGE}};
        KFI_Linear(&t, a + 128 * 5, 2);
        t.firstSample = 5 * spc;
        d.segments = {s, t};
        KFI_SEGMENT inner = s;
        inner.lbas = {a + 128, a + 256, a + 384};
        inner.firstSample = spc;
        cases.push_back({"first and last cluster damaged", d, rows({{inner, a + 128}, {t, a + 128 * 5}}), false});
    }
    int n = 0;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const KF_TOOL_RESULT r = Run(c.disk, {"X:"}, "nottaken" + std::to_string(n++));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_EQ(c.rows, KFT_ReadText(Path("dirlistfile.txt")));
        EXPECT_EQ(std::string::npos, r.out.find(kCounted)) << r.out;
        if (c.sound)
            ExpectEveryPolyFile(c.disk);
    }
}

TEST_F(KivFileRun, DiskInformationOnTheGridJoinsNoRun)
{
    // The disk information (65664) lies on the cluster grid inside a segment whose chain
    // steps over it. A damaged cluster right behind it is counted into the segment, led
    // into by the cluster in front of the disk information; one in front of it is not (a
    // run never reaches across it), even where the samples behind would fit a run of two.
    const uint32_t info = 65664, spc = KFI_SamplesPerCluster(2);
    KFI_DISK d;
    KFI_SEGMENT s;
    s.segNum = 1, s.fileID = 0x901;
    s.lbas = {info - 256, info - 128, info + 128, info + 256, info + 384};
    s.damage = {{2, KFI_MAGIC_ZEROED}};
    d.segments = {s};
    KF_TOOL_RESULT r = Run(d, {"X:"}, "infobehind");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
    EXPECT_NE(std::string::npos, r.out.find(CountedLines(s, {2})[0])) << r.out;
    ExpectEveryPolyFile(d);

    s.lbas = {info - 256, info - 128, info + 128};
    s.damage = {{1, KFI_MAGIC_ZEROED}};
    s.sampleNumOverride = {{2, 3 * spc}};
    d.segments = {s};
    r = Run(d, {"X:"}, "infoafter");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    char line[64];
    snprintf(line, sizeof line, "0000, 001, 0x00000901, 0x%08X, 0x00000100, 0x00000000\n", info - 256);
    EXPECT_EQ("dscanIndex, SegNum, FileID, BeginLBA, SizeLBA, StartingSampleNum\n" + std::string(line),
              KFT_ReadText(Path("dirlistfile.txt")));
    EXPECT_EQ(std::string::npos, r.out.find(kCounted)) << r.out;
}

TEST_F(KivFileRun, ScanEndsWhereTheVolumeEnds)
{
    // The disk information claims 200000 sectors, the volume holds 100000: the scan ends at
    // the volume's end and takes the sectors past it for no bad ones.
    KFI_DISK d = StandardDisk(KFI_NATIVE);
    d.diskInfoLBA = 40000;
    dir = ScratchDir("volumeend");
    ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
    std::error_code ec;
    std::filesystem::resize_file(KFT_DriveImagePath(), (100000ull - d.volumeStart) * 512, ec);
    ASSERT_FALSE(ec);
    const KF_TOOL_RESULT r = KFT_Run(dir, {"X:"});
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    char line[96];
    snprintf(line, sizeof line, "\nFound End of Disk at LBA = 0x%08X\n\n0 header sectors could not be read\n",
             GridEnd(kAudio, 100000));
    EXPECT_NE(std::string::npos, r.out.find(line)) << r.out;
    EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
}

TEST_F(KivFileRun, SearchesPassSectorsTheyCannotRead)
{
    // An unreadable sector on the way to the disk information (searched for from LBA 256)
    // and one on the way to the first audio header (from the audio area's start, whose first
    // clusters are empty).
    KFI_DISK d = StandardDisk(KFI_NATIVE, kAudio + 128 * 3);
    d.diskInfoLBA = 40000;
    dir = ScratchDir("searchbad");
    ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
    const std::string list = std::to_string(30000 - d.volumeStart) + "," + std::to_string(kAudio + 7 - d.volumeStart);
    const KF_TOOL_RESULT r = KFT_Run(dir, {"X:"}, 509, list);
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Found it: RAW LBA = 0x00009C40 ")) << r.out;
    EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
    ExpectEveryPolyFile(d);
}

TEST_F(KivFileRun, FileThatCannotBeCreatedEndsTheRun)
{
    // A folder stands where one file of segment 2 must go. The run ends there with exit
    // code 1; segment 1's files are whole, and none of segment 2 is left behind.
    struct {
        std::vector<std::string> args;
        std::string blocked;
        std::vector<std::string> whole; // segment 1's files, with the track of each
        std::vector<int> tracks;
    } cases[] = {
        {{"X:", "-BWFM"}, "F001/F001002_3.wav", {"F001/F001001_1.wav", "F001/F001001_2.wav"}, {0, 1}},
        {{"X:", "-BWFM", "-T4", "-T1"}, "F001/F001002_4.wav", {"F001/F001001_1.wav"}, {0}},
        {{"X:"}, "F001/F001_002.wav", {"F001/F001_001.wav"}, {-1}},
    };
    const KFI_DISK d = StandardDisk(KFI_NATIVE);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        dir = ScratchDir("nocreate" + std::to_string(n++));
        ASSERT_TRUE(std::filesystem::create_directories(Path(c.blocked)));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        const KF_TOOL_RESULT r = KFT_Run(dir, c.args);
        EXPECT_EQ(1, r.exitCode) << r.out << r.err;
        EXPECT_NE(std::string::npos, r.err.find("IO_Create: <" + c.blocked + "> failed ")) << r.err;
        std::vector<std::string> files = {"F001/", c.blocked + "/", "dirlistfile.txt", "info.txt"};
        files.insert(files.end(), c.whole.begin(), c.whole.end());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, KFT_ListFiles(dir));
        for (size_t i = 0; i < c.whole.size(); i++) {
            const int t = c.tracks[i];
            ExpectWave(c.whole[i], KFI_ExpectedAudio(d.segments[0], t < 0 ? 0xFFFFFF : 1u << t, t, 24),
                       t < 0 ? d.segments[0].channels : 1);
#ifndef _WIN32
            std::string out;
            EXPECT_EQ(0, RunCommand("sndfile-info '" + Path(c.whole[i]) + "'", &out)) << out;
            EXPECT_EQ(std::string::npos, out.find("should be")) << out;
#endif
        }
    }
}

TEST_F(KivFileRun, DiskInformationFoundByTheSearch)
{
    // Elsewhere than at the probe LBA, and on a volume that starts 10 sectors earlier than
    // the tool assumes: both corrections of the offset are needed.
    for (KFI_LAYOUT layout : {KFI_NATIVE, KFI_BOTH}) {
        KFI_DISK d = StandardDisk(layout);
        d.diskInfoLBA = 40000;
        d.volumeStart = 53;
        const KF_TOOL_RESULT r = Run(d, {"X:"}, "search" + std::to_string((int)layout));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find("Searching for Disk Info Struct...\n")) << r.out;
        EXPECT_EQ(StandardDirList(d), KFT_ReadText(Path("dirlistfile.txt")));
        ExpectWave("F001/F001_002.wav", KFI_ExpectedAudio(d.segments[1], 0xFFFFFF, -1, 24), 4);
    }
}

TEST_F(KivFileRun, MonoSixteenBitChosenTracks)
{
    const KFI_DISK d = StandardDisk(KFI_BOTH);
    const KF_TOOL_RESULT r = Run(d, {"X:", "-16", "-BWFM", "-T2", "-T4", "-T6"}, "mono");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Tracks to Mirror: 2, 4, 6, FileType: BWFM 16bit\n")) << r.out;
    // Segment 3 (track 1 only) has no chosen track: no file.
    const std::vector<std::string> files = {"F001/",           "F001/F001001_2.wav", "F001/F001002_2.wav",
                                            "F001/F001002_4.wav", "F001/F001004_4.wav", "F001/F001004_6.wav",
                                            "dirlistfile.txt", "info.txt"};
    EXPECT_EQ(files, KFT_ListFiles(dir));
    ExpectWave("F001/F001002_4.wav", KFI_ExpectedAudio(d.segments[1], 0xFFFFFF, 3, 16), 1);
    ExpectWave("F001/F001004_6.wav", KFI_ExpectedAudio(d.segments[3], 0xFFFFFF, 5, 16), 1);
}

TEST_F(KivFileRun, PolyOfChosenTracksAndNamePrefix)
{
    const KFI_DISK d = StandardDisk(KFI_NATIVE);
    const KF_TOOL_RESULT r = Run(d, {"X:", "-T3", "-T6", "-N"}, "prefix");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    ExpectWave("F001/Take 4_004.wav", KFI_ExpectedAudio(d.segments[3], 0x24, -1, 24), 2);
    ExpectWave("F001/SCENE1_002.wav", KFI_ExpectedAudio(d.segments[1], 0x24, -1, 24), 1);
}

#ifndef _WIN32
TEST_F(KivFileRun, IndependentReadersAcceptTheFiles)
{
    const KFI_DISK d = StandardDisk(KFI_PAIRS);
    const KF_TOOL_RESULT r = Run(d, {"X:", "-BWFPF"}, "tools");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    for (const KFI_SEGMENT& s : d.segments) {
        char name[64];
        snprintf(name, sizeof name, "F001/F001_%03d.wav", s.segNum);
        const std::string path = Path(name);
        SCOPED_TRACE(path);
        std::string out;
        EXPECT_EQ(0, RunCommand("exiftool -validate -warning -error -a '" + path + "'", &out)) << out;
        EXPECT_EQ("Validate                        : OK\n", out);
        EXPECT_EQ(0, RunCommand("sndfile-info '" + path + "'", &out)) << out;
        const uint64_t frames = s.lbas.size() * KFI_SamplesPerCluster(s.channels);
        EXPECT_NE(std::string::npos, out.find("Frames      : " + std::to_string(frames) + "\n")) << out;
        EXPECT_EQ(std::string::npos, out.find("should be")) << out;
        const std::vector<uint8_t> b = ReadBinaryFile(path);
        std::string doc((const char*)b.data() + 2048, 2040);
        doc.erase(doc.find_last_not_of(' ') + 1);
        FILE* f = fopen((path + ".xml").c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(doc.data(), 1, doc.size(), f);
        fclose(f);
        EXPECT_EQ(0, RunCommand("xmllint --noout '" + path + ".xml'", &out)) << out;
        EXPECT_EQ(0, RunCommand("xmllint --xpath 'string(/BWFXML/FILE_SET/FAMILY_NAME)' '" + path + ".xml'", &out));
        char family[32];
        snprintf(family, sizeof family, "F001%03d__\n", s.segNum);
        EXPECT_EQ(std::string(family), out);
    }
}

TEST_F(KivFileRun, GeometryReportOfAnImage)
{
    const KFI_DISK d = StandardDisk(KFI_NATIVE);
    const KF_TOOL_RESULT r = Run(d, {"X:", "-G"}, "geometry");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    const std::string disk = "    Media Type Fixed hard disk media\n\n\t <Cylinders>=12 \n\t <Tracks/Cylinder>=255 "
                             "\n\t <Sectors/Track>=63\n";
    EXPECT_EQ(" SourceDrivePath=<\\\\.\\X:>\nGeometry for Drive \\\\.\\X:\n" + disk +
                  "\nDrive \\\\.\\X: supports the following disk geometries\n\n" + disk + "\n",
              r.out.substr(r.out.find(" SourceDrivePath")));
}
#else
TEST_F(KivFileRun, GeometryRefusedByTheSystem)
{
    // Wine answers the geometry request of an image with ERROR_NOT_SUPPORTED.
    const KF_TOOL_RESULT r = Run(StandardDisk(KFI_NATIVE), {"X:", "-G"}, "geometry");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.out.find(" SourceDrivePath=<\\\\.\\X:>\n GetDiskGeometry \\\\.\\X: failed 50\n"))
        << r.out;
}
#endif

TEST_F(KivFileRun, DumpOfTheVolumeStart)
{
    KFI_DISK d = StandardDisk(KFI_NATIVE);
    d.segments[0].lbas = {63, 63 + 128 * 40};
    const KF_TOOL_RESULT r = Run(d, {"X:", "-G100"}, "dump");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    const std::vector<uint8_t> dump = ReadBinaryFile(Path("Dump.bin"));
    ASSERT_EQ(65536u, dump.size());
    const std::vector<uint8_t> cluster = KFI_Cluster(d.segments[0], KFI_NATIVE, 0);
    EXPECT_TRUE(dump == cluster);
    EXPECT_NE(std::string::npos,
              r.out.find("dumped 0.1 Mbytes (1 clusters) (sectors 0x00000000 thru 0x0000003F\n"))
        << r.out;

    // A dump past the disk's end counts what it could not read and keeps its offsets. Its
    // last cluster but one is read short (the image ends 97 sectors into it) and keeps
    // those sectors, the disk information among them; the last one is refused.
    d.capacity = 20000;
    d.diskInfoLBA = 19950;
    const KF_TOOL_RESULT past = Run(d, {"X:", "-G20000"}, "dumppast");
    ASSERT_EQ(0, past.exitCode) << past.out << past.err;
    EXPECT_NE(std::string::npos, past.out.find("dumped 10.2 Mbytes (155 clusters) (sectors 0x00000000 thru "
                                               "0x00004E3F\n2 of 157 clusters could not be read whole; what "
                                               "could not be read is zeros in Dump.bin\n"))
        << past.out;
    const std::vector<uint8_t> all = ReadBinaryFile(Path("Dump.bin"));
    ASSERT_EQ(157u * 65536, all.size());
    const size_t info = 155u * 65536 + (19950 - 19903) * 512;
    EXPECT_EQ(0x77, all[info]);
    EXPECT_EQ(0x66, all[info + 1]);
    EXPECT_EQ(19950u, Rd32(all, info + 16));
    EXPECT_TRUE(std::all_of(all.begin() + (std::ptrdiff_t)info + 512, all.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::equal(cluster.begin(), cluster.end(), all.begin()));
}

TEST_F(KivFileRun, CommandLineErrors)
{
    const std::string usageHead = "\n-----------------------------------------------------------\n"
                                  "---     KivFile conversion utility  Revision 509        ---\n";
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, ""},
        {{"C:"}, "invalid source drive letter: <C:>\n"},
        {{"-D3"}, "ERROR: source drive must be specified first\n"},
        {{"X:", "-Q", "/K7"}, "---- Invalid switch: -Q   -------\n---- Invalid switch: /K7   -------\n"},
        // Every track number out of range is told as one, whatever its form.
        {{"X:", "-T-1"}, "Invalid Track Number -1\n"},
        {{"X:", "-T0"}, "Invalid Track Number 0\n"},
        {{"X:", "-T25"}, "Invalid Track Number 25\n"},
        {{"X:", "-T99999999999"}, "Invalid Track Number 99999999999\n"},
        {{"X:", "-F0"}, "invalid folder number given on command line \n"},
        {{"X:", "-G99999999999999"}, "---- Invalid switch: -G99999999999999   -------\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        const std::string d = ScratchDir("args" + std::to_string(n++));
        const KF_TOOL_RESULT r = KFT_Run(d, c.args);
        EXPECT_EQ(1, r.exitCode);
        EXPECT_EQ(c.err + usageHead, r.err.substr(0, c.err.size() + usageHead.size()));
        EXPECT_NE(std::string::npos, r.err.find("  example: KivFile509 X: -fr0 -N\n"));
        EXPECT_EQ("", r.out);
    }
}

TEST_F(KivFileRun, ModesOfTheCommandLine)
{
    const KFI_DISK d = StandardDisk(KFI_NATIVE);
    struct {
        std::vector<std::string> args;
        std::vector<std::string> out;
        bool dump;
    } cases[] = {
        // -Z keeps the default mode's run header, then dumps instead of scanning.
        {{"X:", "-Z"},
         {"Processing 99 folders: StartFolder=1  EndFolder=99\nTracks to Mirror:  ALL\nFileType: BWFP 24bit\n"
          "FrameRate = 29.97 \n",
          "dumped 16.8 Mbytes (257 clusters) (sectors 0x00000000 thru 0x0000803F\n"},
         true},
        // Letters without a prefix: D with its value from the third character (none).
        {{"X:", "D3"}, {"directory listing only\n", "Gbytes on disk\n"}, false},
        {{"X:", "-T3", "-t5", "-FR9", "-L", "/pu", "-BWFMF", "-16"},
         {"Tracks to Mirror: 3, 5, FileType: BWFMf TCpullUp 16bit\nFrameRate = 29.97 \n LINEAR mode = ON \n"},
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const KF_TOOL_RESULT r = Run(d, c.args, "modes" + std::to_string(n++));
        ASSERT_EQ(0, r.exitCode) << r.out << r.err;
        for (const std::string& text : c.out)
            EXPECT_NE(std::string::npos, r.out.find(text)) << r.out;
        EXPECT_EQ(c.dump, ReadBinaryFile(Path("Dump.bin")).size() == 257u * 65536);
    }
}

TEST_F(KivFileRun, FourRefusedReadsCancelOnlyThatSegment)
{
    // Segment 1's chain leads past the end of the disk after its first cluster: its other
    // clusters are refused. Segment 2 lies before it on the disk and is mirrored whole.
    KFI_DISK d;
    d.capacity = 120000;
    KFI_SEGMENT s;
    s.segNum = 1, s.fileID = 0x77, s.channels = 1, s.chMask = 1;
    KFI_Linear(&s, kAudio + 128 * 20, 8);
    s.nextOverride = {{0, 120000}};
    d.segments.push_back(s);
    KFI_SEGMENT t;
    t.segNum = 2, t.fileID = 0x78, t.channels = 2, t.chMask = 3;
    KFI_Linear(&t, kAudio + 128 * 40, 2);
    d.segments.push_back(t);
    const KF_TOOL_RESULT r = Run(d, {"X:"}, "refused");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ(4u, Count(r.err, 'X')) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("MIRROR: cancelling file(s) <F001/F001_001.wav>\n")) << r.out;
    ExpectWave("F001/F001_002.wav", KFI_ExpectedAudio(t, 0xFFFFFF, -1, 24), 2);
    // The cancelled file says what it holds: the header and the whole sample frames of the
    // 32 KB pieces written, with the pad byte behind odd data.
    const std::vector<uint8_t> b = ReadBinaryFile(Path("F001/F001_001.wav"));
    ASSERT_GT(b.size(), 4096u);
    const uint32_t data = Rd32(b, 4092);
    EXPECT_EQ(0u, data % 3);
    EXPECT_EQ(b.size(), 4096u + data + (data & 1));
    EXPECT_EQ(Rd32(b, 4), b.size() - 8);
    const std::vector<uint8_t> first = KFI_ExpectedAudio(s, 1, -1, 24);
    const size_t good = KFI_SamplesPerCluster(1) * 3;
    EXPECT_EQ(0, memcmp(b.data() + 4096, first.data(), std::min(good, b.size() - 4096)));
}

TEST_F(KivFileRun, HostileDiskStaysInsideTheWorkingFolder)
{
    KFI_DISK d = StandardDisk(KFI_NATIVE);
    d.segments[0].folderName = "../../evil";
    d.segments[1].channels = 0;    // refused with a message
    d.segments[3].channels = 30;   // likewise
    d.segments[2].chMask = 0x7;    // three bits for one channel: the mask is repaired
    KFI_SEGMENT z;                  // segment number 0: skipped with a log line
    z.segNum = 0, z.fileID = 0x55;
    KFI_Linear(&z, kAudio + 128 * 30, 1);
    d.segments.push_back(z);
    KFI_SEGMENT loop;               // a chain that points at itself
    loop.segNum = 9, loop.fileID = 0x99;
    KFI_Linear(&loop, kAudio + 128 * 32, 2);
    loop.nextOverride = {{0, kAudio + 128 * 32}, {1, 0}};
    d.segments.push_back(loop);
    const KF_TOOL_RESULT r = Run(d, {"X:", "-N"}, "hostile");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("MIRROR: segment 2 has 0 channels")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("MIRROR: segment 4 has 30 channels")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Row 4 skipped: segment number 0")) << r.out;
    for (const std::string& f : KFT_ListFiles(dir + "/.."))
        if (f.find("evil") != std::string::npos) {
            EXPECT_EQ("scratch_hostile/F001/.._.._evil_001.wav", f);
        }
    EXPECT_TRUE(!ReadBinaryFile(Path("F001/.._.._evil_001.wav")).empty());
    ExpectWave("F001/SCENE1_003.wav", KFI_ExpectedAudio(d.segments[2], 0x1, -1, 24), 1);
}

// Wine reports no geometry for a drive: the run logs it and goes on.
std::string AfterGeometryLine(const std::string& log)
{
    const std::string line = " GetDiskGeometry \\\\.\\X: failed 50\n";
    return log.compare(0, line.size(), line) == 0 ? log.substr(line.size()) : log;
}

TEST_F(KivFileRun, FolderListings)
{
    KFI_DISK d;
    d.capacity = 8388608 + 20000; // folders 1 and 2
    d.layout = KFI_BOTH;
    KFI_FOLDER f1;
    f1.number = 1, f1.name = "DAY1";
    KFI_FOLDER_ENTRY e;
    e.scene = "Scene 12", e.take = "T3", e.note = "rain";
    f1.entries = {e, e};
    f1.entries[1].clusters = 10;
    f1.entries[1].firstCluster = 0x200;
    KFI_FOLDER f2;
    f2.number = 2, f2.name = "\x01XYZ", f2.badCopy0 = true;
    f2.entries = {e};
    d.folders = {f1, f2};
    KF_TOOL_RESULT r = Run(d, {"X:", "-D"}, "listing");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("Found Disk Info Struct...\nFolder#<01>: \"DAY1\" Segs=002  0027 Mbytes \nfolder#2,copy#0: Bad CheckSum \n"
              "Folder#<02>: \"k002\" Segs=001  0000 Mbytes \n  \t\t\t  0.027000 Gbytes on disk\n",
              AfterGeometryLine(KFT_ReadText(Path("info.txt"))));
    r = Run(d, {"X:", "-D2", "-F1"}, "verbose");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    const std::string info = KFT_ReadText(Path("info.txt"));
    EXPECT_NE(std::string::npos, info.find("=== Folder 1 ==== seg 2 ====\nUsed        = 1\nChannelCount= 2\n"
                                           "ChMask      = $00000003\nBeginLBA    = $000010000\n"
                                           "SizeBytes   = 655360\nSizeSamples = 108800\nSampleRate  = 48000\n"
                                           "TimeCode    = <00:03:45:00> $000A4CB80\n"))
        << info;
    EXPECT_NE(std::string::npos, info.find("Scene = Scene 12 \nTake  = T3 \nNote  = rain \n")) << info;
    EXPECT_EQ(std::string::npos, info.find("=== Folder 2")) << info;
}

// A four-track segment over six clusters and a two-track one over three, for the full disk.
KFI_DISK FullDiskImage()
{
    KFI_DISK d;
    KFI_SEGMENT s;
    s.segNum = 1, s.fileID = 0x3001, s.channels = 4, s.chMask = 0xF;
    KFI_Linear(&s, kAudio, 6);
    d.segments.push_back(s);
    s = KFI_SEGMENT();
    s.segNum = 2, s.fileID = 0x3002, s.channels = 2, s.chMask = 0x3;
    KFI_Linear(&s, kAudio + 128 * 6, 3);
    d.segments.push_back(s);
    return d;
}

// The file of segment index i (track t, -1 for poly) of a run of FullDiskImage.
std::string FullDiskFile(int i, int t)
{
    char name[48];
    if (t < 0)
        snprintf(name, sizeof name, "F001/F001_%03d.wav", i + 1);
    else
        snprintf(name, sizeof name, "F001/F001%03d_%d.wav", i + 1, t + 1);
    return name;
}

// Every file left in F001 after the output disk filled: a whole Broadcast Wave file of the
// first whole sample frames of its audio, its sizes telling them, the pad byte behind odd
// data, and (natively) accepted by libsndfile. Returns the frames of each file by name.
std::vector<std::pair<std::string, uint64_t>> ExpectOnlyWholeFiles(const std::string& dir, const KFI_DISK& d,
                                                                   bool poly)
{
    std::vector<std::pair<std::string, uint64_t>> frames;
    for (size_t i = 0; i < d.segments.size(); i++) {
        const KFI_SEGMENT& s = d.segments[i];
        for (int t = poly ? -1 : 0; t < (poly ? 0 : s.channels); t++) {
            const std::string rel = FullDiskFile((int)i, t), path = dir + "/" + rel;
            if (!FileExists(path))
                continue;
            SCOPED_TRACE(rel);
            const std::vector<uint8_t> b = ReadBinaryFile(path);
            const std::vector<uint8_t> audio = KFI_ExpectedAudio(s, t < 0 ? 0xFFFFFF : 1u << t, t, 24);
            const size_t frame = 3 * (size_t)(t < 0 ? s.channels : 1);
            EXPECT_GE(b.size(), 4096u);
            if (b.size() < 4096)
                continue;
            EXPECT_EQ(0, memcmp(b.data(), "RIFF", 4));
            EXPECT_EQ(0, memcmp(b.data() + 4088, "data", 4));
            const uint32_t data = Rd32(b, 4092);
            EXPECT_EQ(0u, data % frame);
            EXPECT_EQ(b.size(), 4096u + data + (data & 1));
            EXPECT_EQ(Rd32(b, 4), b.size() - 8);
            EXPECT_LE(data, audio.size());
            if (data & 1) {
                EXPECT_EQ(0, b.back());
            }
            const size_t n = std::min<size_t>(std::min<size_t>(data, audio.size()), b.size() - 4096);
            EXPECT_EQ(0, memcmp(b.data() + 4096, audio.data(), n)) << "the audio it holds is the segment's";
#ifndef _WIN32
            std::string out;
            EXPECT_EQ(0, RunCommand("sndfile-info '" + path + "'", &out)) << out;
            EXPECT_NE(std::string::npos, out.find("Frames      : " + std::to_string(data / frame) + "\n")) << out;
            // libsndfile notes odd data even behind its pad byte; nothing else may stand.
            EXPECT_EQ((data & 1) != 0, out.find("should be") != std::string::npos) << out;
#endif
            frames.push_back({rel, data / frame});
        }
    }
    return frames;
}

TEST_F(KivFileRun, FullOutputDiskLeavesOnlyWholeFilesAndExitCodeOne)
{
    // The output disk takes `room` bytes in all; the write that reaches its end takes part
    // and fails, and so does every later write and close. Segment 1 (4 tracks, 6 clusters)
    // has 32640 frames, its poly file 395,776 bytes and each mono file 102,016; segment 2
    // (2 tracks, 3 clusters) 32640 frames, its poly file 199,936 bytes.
    const uint64_t poly1 = 395776, whole = 32640;
    struct {
        int revision;
        bool poly;
        uint64_t room;
        std::vector<std::pair<std::string, uint64_t>> frames; // the files left
    } cases[] = {
        // Inside segment 1's header: nothing is left, and segment 2's files, whose headers
        // cannot be written, are not left either.
        {509, true, 2000, {}},
        // Inside segment 1's audio: the frames that reached the disk.
        {509, true, 4096 + 120000, {{FullDiskFile(0, -1), 10000}}},
        {508, true, 4096 + 120000 + 7, {{FullDiskFile(0, -1), 10000}}},
        // Inside segment 2's audio.
        {509, true, poly1 + 4096 + 50000, {{FullDiskFile(0, -1), whole}, {FullDiskFile(1, -1), 8333}}},
        // Mono: the headers, then one 32 KB piece of each track in turn; the fourth takes
        // part of its piece. A file that holds its header but no frame is a whole file.
        {509, false, 4 * 4096 + 3 * 32768 + 1002,
         {{FullDiskFile(0, 0), 10922}, {FullDiskFile(0, 1), 10922}, {FullDiskFile(0, 2), 10922},
          {FullDiskFile(0, 3), 334}}},
        {508, false, 4 * 4096 + 3 * 32768 + 1000,
         {{FullDiskFile(0, 0), 10922}, {FullDiskFile(0, 1), 10922}, {FullDiskFile(0, 2), 10922},
          {FullDiskFile(0, 3), 333}}},
        {509, false, 2 * 4096 + 100, {{FullDiskFile(0, 0), 0}, {FullDiskFile(0, 1), 0}}},
    };
    const KFI_DISK d = FullDiskImage();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n << " revision " << c.revision);
        dir = ScratchDir("fulldisk" + std::to_string(n++));
        ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
        std::vector<std::string> args = {"X:"};
        if (!c.poly)
            args.push_back("-BWFM");
        const KF_TOOL_RESULT r = KFT_Run(dir, args, c.revision, "", std::to_string(c.room));
        EXPECT_EQ(1, r.exitCode) << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find("MIRROR: write failed: <")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("output file(s) could not be written or closed")) << r.out;
        EXPECT_EQ(c.frames, ExpectOnlyWholeFiles(dir, d, c.poly));
    }
    // Room for every byte: no write fails, and the run ends with exit code 0.
    dir = ScratchDir("fulldisk_room");
    ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
    const KF_TOOL_RESULT r = KFT_Run(dir, {"X:"}, 509, "", std::to_string(poly1 + 199936));
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
    const std::vector<std::pair<std::string, uint64_t>> all = {{FullDiskFile(0, -1), whole},
                                                               {FullDiskFile(1, -1), whole}};
    EXPECT_EQ(all, ExpectOnlyWholeFiles(dir, d, true));
}

#ifndef _WIN32
// The same on a real small file system, the working folder on it: where it fills is the file
// system's to say, but every file left is whole and the exit code tells the loss.
TEST_F(KivFileRun, SmallFileSystemLeavesOnlyWholeFiles)
{
    const KFI_DISK d = FullDiskImage();
    int n = 0;
    for (int revision : {509, 508})
        for (bool poly : {true, false})
            for (const char* size : {"200k", "400k"}) {
                SCOPED_TRACE(testing::Message() << revision << (poly ? " poly " : " mono ") << size);
                dir = ScratchDir("smallfs" + std::to_string(n++));
                ASSERT_TRUE(KFI_WriteImage(KFT_DriveImagePath(), d));
                std::string why;
                if (!SmallDiskMount(dir, size, &why))
                    GTEST_SKIP() << why;
                std::vector<std::string> args = {"X:"};
                if (!poly)
                    args.push_back("-BWFM");
                const KF_TOOL_RESULT r = KFT_Run(dir, args, revision);
                EXPECT_EQ(1, r.exitCode) << r.out << r.err;
                EXPECT_NE(std::string::npos, r.out.find("MIRROR: write failed: <")) << r.out;
                uint64_t frames = 0;
                for (const auto& f : ExpectOnlyWholeFiles(dir, d, poly))
                    frames += f.second;
                EXPECT_GT(frames, 0u);
                EXPECT_LT(frames, (poly ? 2u : 6u) * 32640u);
                SmallDiskUnmount(dir);
            }
}
#endif

} // namespace
