// The recorder segment mirror, driven through KIVmain as a front end drives it: poly and
// mono files of 16 and 24 bits from both chunk layouts and all card byte orders on
// scattered block chains, every output byte checked; names, skipped segments, Stop, failing
// writes and creates, damaged chains; and the sizes, names and MP3 mix it works out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cardaudio.h"
#include "disk.h"
#include "kivmain.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "sarnmirror.h"
#include "scratch.h"
#include "smalldisk.h"

namespace {

void PutLE(std::vector<uint8_t>& b, size_t at, uint32_t v, int width)
{
    for (int i = 0; i < width; i++)
        b[at + (size_t)i] = (uint8_t)(v >> (8 * i));
}

std::string Leaf(int segment, int track = 0)
{
    std::string s = std::string(MIRROR_CARD_FOLDER) + "00" + std::to_string(segment);
    if (track)
        s += "_" + std::to_string(track);
    return s + ".WAV";
}

class MirrorTest : public ::testing::Test {
protected:
    std::string root;
    long long logStart = 0;

    void SetUp() override
    {
        GuiReset();
        DiskResetAll();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        root = ScratchDir(name);
        logStart = FileExists("info.txt") ? FileSize("info.txt") : 0;
    }
    void TearDown() override
    {
        DiskResetAll();
        SARN_SetFileWriter(NULL);
        SARN_SetFileCloser(NULL);
        GuiReset();
    }
    // What the runs of this test wrote to "info.txt".
    std::string RunLog() const
    {
        // Bytes, not text: the start was taken as a file size.
        const std::vector<uint8_t> all = ReadBinaryFile("info.txt");
        std::string text;
        for (size_t i = (size_t)logStart; i < all.size(); i++)
            if (all[i] != '\r')
                text += (char)all[i];
        return text;
    }
    // The segment lines of the run's sound report.
    std::vector<std::string> ReportLines() const
    {
        std::vector<std::string> lines = TextLines(MirrorOut(root, "SoundReport_DAY1.csv"));
        EXPECT_GE(lines.size(), 2u) << "banner and heads";
        lines.erase(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
        return lines;
    }
    void LoadCard(const CARD_SPEC& card, const SETTINGS& s)
    {
        ASSERT_EQ(MirrorLoad(root, card, s), 0);
        ASSERT_EQ(DiskSegmentCount(), 2);
    }
    // A fresh root for each case of a table.
    void NextCase()
    {
        static int n = 0;
        GuiReset();
        DiskResetAll();
        root = ScratchDir("case" + std::to_string(++n));
        logStart = FileExists("info.txt") ? FileSize("info.txt") : 0;
    }
};

// The report line of a completed mirror-card segment: the entry as the card gives it,
// whatever the output and the tracks converted.
std::string MirrorReportLine(int segment)
{
    const std::string n = std::to_string(segment);
    return n + ",DAY100" + n + ".WAV,4,25,10:00:0" + n + ":00,\"12345678\",\"0.0m\",48000,SC" + n +
           ",T1,mirror,Boom,Lav A,Lav B,Plant," + std::string(20, ',');
}

struct CONVERSION_CASE {
    int outtype;   // settings: 0 poly, 1 mono
    int bitdepth;  // settings: 0 16 bit, 1 24 bit
    int tracks;    // settings' track mask
    CARD_ORDER order;
};

class MirrorConversion : public MirrorTest, public ::testing::WithParamInterface<CONVERSION_CASE> {};

TEST_P(MirrorConversion, EverySampleOfEveryFile)
{
    const CONVERSION_CASE c = GetParam();
    const SETTINGS s = MirrorSettings(root, c.outtype, c.bitdepth, c.tracks);
    LoadCard(MirrorCard(c.order), s);
    ASSERT_EQ(MirrorConvert(s), 0);

    const int b = c.bitdepth ? 3 : 2;
    const uint32_t sel = (uint32_t)c.tracks & 0xF;
    for (int seg = 1; seg <= 2; seg++) {
        SCOPED_TRACE(seg);
        if (c.outtype == 0) {
            ExpectMirrorWav(MirrorOut(root, Leaf(seg)), __builtin_popcount(sel), 8 * b,
                            CardExpectedPcm(sel, MIRROR_CARD_SAMPLES, b));
            continue;
        }
        EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(seg))));
        for (int t = 0; t < 4; t++) {
            if ((sel >> t) & 1)
                ExpectMirrorWav(MirrorOut(root, Leaf(seg, t + 1)), 1, 8 * b,
                                CardExpectedPcm(1u << t, MIRROR_CARD_SAMPLES, b));
            else
                EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(seg, t + 1))));
        }
    }
    // One progress item per segment, named by its base file and its tracks, cut at 128
    // characters.
    const int n = __builtin_popcount(sel);
    const std::string caption = ("seg 1 " + MirrorOut(root, Leaf(1)) + " " + std::to_string(n) + "Trks " +
                                 (n < 4 ? "(out of 4)" : "") + " 48000Hz")
                                    .substr(0, 128) +
                                " (";
    ASSERT_FALSE(gGui.progressTexts.empty());
    EXPECT_EQ(gGui.progressTexts[0].rfind(caption, 0), 0u) << gGui.progressTexts[0];
    EXPECT_EQ(ReportLines(), std::vector<std::string>({MirrorReportLine(1), MirrorReportLine(2)}));
    // The byte count matched the expectation in every file set (mono counts every lane).
    EXPECT_EQ(CountIn(gGui.log, "WARNING"), 0);
    EXPECT_TRUE(gGui.errorBoxes.empty()) << gGui.errorBoxes[0];
}

INSTANTIATE_TEST_SUITE_P(
    Mirror, MirrorConversion,
    ::testing::Values(CONVERSION_CASE{0, 1, 0xFFFFFF, CARD_NATIVE}, CONVERSION_CASE{0, 0, 0xFFFFFF, CARD_NATIVE},
                      CONVERSION_CASE{0, 1, 0x5, CARD_NATIVE}, CONVERSION_CASE{0, 0, 0x5, CARD_NATIVE},
                      CONVERSION_CASE{1, 1, 0xFFFFFF, CARD_NATIVE}, CONVERSION_CASE{1, 0, 0xFFFFFF, CARD_NATIVE},
                      CONVERSION_CASE{1, 1, 0x5, CARD_NATIVE}, CONVERSION_CASE{1, 0, 0x5, CARD_NATIVE},
                      CONVERSION_CASE{1, 1, 0x5, CARD_WORD_SWAPPED}, CONVERSION_CASE{0, 1, 0xFFFFFF, CARD_WORD_SWAPPED},
                      CONVERSION_CASE{0, 0, 0xFFFFFF, CARD_FIELD_REVERSED},
                      CONVERSION_CASE{1, 1, 0xA, CARD_FIELD_REVERSED},
                      CONVERSION_CASE{0, 1, 0xFFFFFF, CARD_BOTH_SWAPPED},
                      CONVERSION_CASE{1, 0, 0x5, CARD_BOTH_SWAPPED}));

TEST_F(MirrorTest, NameStyleOnePrefixesSceneAndTake)
{
    SETTINGS s = MirrorSettings(root, 1, 1, 0x1);
    s.outname = 1;
    // A short output path, so that the progress caption is not cut.
    const std::string out = JoinPath(std::filesystem::relative(root).string(), "out");
    KivStrCopy(s.outpath, sizeof s.outpath, out.c_str());
    LoadCard(MirrorCard(), s);
    ASSERT_EQ(MirrorConvert(s), 0);
    ASSERT_EQ(gGui.progressTexts.size(), 8u);
    const std::string base = JoinPath(JoinPath(out, MIRROR_CARD_FOLDER), "SC1_TT1_DAY1001.WAV");
    EXPECT_EQ(gGui.progressTexts[0].rfind("seg 1 " + base + " 1Trks (out of 4) 48000Hz (", 0), 0u)
        << gGui.progressTexts[0];
    ExpectMirrorWav(MirrorOut(root, "SC1_TT1_DAY1001_1.WAV"), 1, 24, CardExpectedPcm(0x1, MIRROR_CARD_SAMPLES, 3));
    ExpectMirrorWav(MirrorOut(root, "SC2_TT1_DAY1002_1.WAV"), 1, 24, CardExpectedPcm(0x1, MIRROR_CARD_SAMPLES, 3));
}

TEST_F(MirrorTest, NoSelectedTrackSkipsEverySegment)
{
    const SETTINGS s = MirrorSettings(root, 0, 1, 0);
    LoadCard(MirrorCard(), s);
    ASSERT_EQ(MirrorConvert(s), 0);
    const std::string log = RunLog();
    EXPECT_EQ(CountIn(log, "Skipped Seg 1 (no tracks selected)\n"), 1);
    EXPECT_EQ(CountIn(log, "Skipped Seg 2 (no tracks selected)\n"), 1);
    EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(1))));
    EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(2))));
    EXPECT_EQ(TextLines(MirrorOut(root, "SoundReport_DAY1.csv")).size(), 2u);
}

TEST_F(MirrorTest, APathTooLongForItsBufferFailsTheSegment)
{
    // The output folder and its card sub-folder fit; the file names behind them do not.
    SETTINGS s = MirrorSettings(root, 0, 1, 0xFFFFFF);
    const std::string longOut = root + std::string(KIV_PATH_MAX - 10 - root.size(), 'p');
    KivStrCopy(s.outpath, sizeof s.outpath, longOut.c_str());
    LoadCard(MirrorCard(), s);
    EXPECT_EQ(MirrorConvert(s), -1);
    EXPECT_EQ(CountIn(gGui.errorBoxes, "MIRROR: the output path of segment 1 is too long for a file name"), 1);
    EXPECT_EQ(CountIn(gGui.progressTexts, "seg 1"), 0);
}

TEST_F(MirrorTest, OldBlockHeadersDecideTheFileSetOnce)
{
    // Version 4 blocks of tracks 1 and 2 under a directory mask that says tracks 3 and 4.
    CARD_SPEC card = MirrorCard();
    CARD_DIR_ENTRY& e = card.folders[0].entries[0];
    CARD_SEGMENT_AUDIO a = MirrorCardPlan(1);
    a.chMask = 0x3;
    a.version = 4;
    CardPlaceSegmentAudio(card, e, a);
    e.chMask = 0xC;
    for (int outtype : {0, 1}) {
        SCOPED_TRACE(outtype);
        NextCase();
        const SETTINGS s = MirrorSettings(root, outtype, 1, 0xFFFFFF);
        LoadCard(card, s);
        ASSERT_EQ(MirrorConvert(s), 0);
        if (outtype == 0) {
            ExpectMirrorWav(MirrorOut(root, Leaf(1)), 2, 24, CardExpectedPcm(0x3, MIRROR_CARD_SAMPLES, 3));
            EXPECT_EQ(CountIn(gGui.log, "WARNING:(0,<MIR_Kiv2BWFPcCh_ERR1>)"), 1);
        } else {
            ExpectMirrorWav(MirrorOut(root, Leaf(1, 1)), 1, 24, CardExpectedPcm(0x1, MIRROR_CARD_SAMPLES, 3));
            ExpectMirrorWav(MirrorOut(root, Leaf(1, 2)), 1, 24, CardExpectedPcm(0x2, MIRROR_CARD_SAMPLES, 3));
            EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(1, 3))));
            EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(1, 4))));
        }
        EXPECT_TRUE(gGui.errorBoxes.empty());
    }
}

TEST_F(MirrorTest, ShortChainKeepsAValidFileOfWhatItHeld)
{
    // The directory claims more samples than the three blocks of its SizeLBA hold.
    CARD_SPEC card = MirrorCard();
    card.folders[0].entries[0].sizeLBA = 3 * CARD_BLOCK_SECTORS + 100;
    const SETTINGS s = MirrorSettings(root, 0, 1, 0xFFFFFF);
    LoadCard(card, s);
    ASSERT_EQ(MirrorConvert(s), 0);
    ExpectMirrorWav(MirrorOut(root, Leaf(1)), 4, 24, CardExpectedPcm(0xF, 3 * 170 * 32, 3));
    EXPECT_EQ(CountIn(gGui.log, "WARNING:(0,<MIR_Mir1Seg_bytecnt_WARN>)"), 1);
    EXPECT_EQ(CountIn(RunLog(), "Total=" + std::to_string(6144 + 3 * 170 * 32 * 12) + " Calc=" +
                                  std::to_string(6144 + MIRROR_CARD_SAMPLES * 12)),
              1);
}

TEST_F(MirrorTest, StopKeepsWhatWasWrittenAndSaysSoOnce)
{
    struct {
        int outtype;
        long stopAt;        // progress updates come once per block, four per segment
        int completeSegs;   // segments written whole before the stop
        int keptSamples;    // samples of the stopped segment's files
    } cases[] = {{0, 6, 1, 170 * 32}, {1, 1, 0, 0}, {1, 4, 0, 3 * 170 * 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt);
        NextCase();
        const SETTINGS s = MirrorSettings(root, c.outtype, 1, 0xFFFFFF);
        LoadCard(MirrorCard(), s);
        gGui.stopAtUpdate = c.stopAt;
        ASSERT_EQ(MirrorConvert(s), -1);
        EXPECT_EQ(gGui.updates, c.stopAt);
        EXPECT_EQ(CountIn(gGui.errorBoxes, "Aborted by user"), 1);
        const int stopped = c.completeSegs + 1;
        for (int seg = 1; seg <= stopped; seg++) {
            const uint64_t samples = seg == stopped ? (uint64_t)c.keptSamples : MIRROR_CARD_SAMPLES;
            if (c.outtype == 0)
                ExpectMirrorWav(MirrorOut(root, Leaf(seg)), 4, 24, CardExpectedPcm(0xF, samples, 3));
            else
                for (int t = 0; t < 4; t++)
                    ExpectMirrorWav(MirrorOut(root, Leaf(seg, t + 1)), 1, 24, CardExpectedPcm(1u << t, samples, 3));
        }
        EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(stopped + 1))));
        EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(stopped + 1, 1))));
        EXPECT_EQ(CountIn(gGui.errorBoxes, "WARNING: DeleteFile() not implemented"), c.outtype == 0 ? 1 : 4);
        // The report names the segments written whole, not the stopped one.
        std::vector<std::string> complete;
        for (int seg = 1; seg <= c.completeSegs; seg++)
            complete.push_back(MirrorReportLine(seg));
        EXPECT_EQ(ReportLines(), complete);
    }
}

// Fails the given call of the file layer with a short write.
int gWriteCalls = 0, gFailingCall = 0;
size_t ShortWrite(const void* data, size_t size, size_t count, FILE* file)
{
    if (++gWriteCalls == gFailingCall)
        return fwrite(data, size, count / 2, file);
    return fwrite(data, size, count, file);
}

TEST_F(MirrorTest, FailedWriteEndsTheRun)
{
    struct {
        int outtype;
        int failingCall;
        const char* logged;  // behind the base name in the log's write failure line
    } cases[] = {
        {0, 2, "\n"},
        // Mono writes one piece per lane in turn: call 2 is track 3's first piece, call 3
        // track 1's second and last, call 5 the pad byte behind track 1's odd data.
        {1, 2, "(3)\n"},
        {1, 3, "(1)\n"},
        {1, 5, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingCall);
        NextCase();
        const SETTINGS s = MirrorSettings(root, c.outtype, 1, 0x5);
        LoadCard(MirrorCard(), s);
        gWriteCalls = 0;
        gFailingCall = c.failingCall;
        SARN_SetFileWriter(ShortWrite);
        EXPECT_EQ(MirrorConvert(s), -1);
        SARN_SetFileWriter(NULL);
        EXPECT_EQ(CountIn(gGui.errorBoxes, "could not write to WAV file (disk may be full)"), 1);
        EXPECT_EQ(CountIn(RunLog(), "MIRROR: write failed: <" + MirrorOut(root, Leaf(1)) + ">" + c.logged), 1);
        EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(2, 1))));
        EXPECT_TRUE(ReportLines().empty());
    }
}

// An output disk with room for a number of bytes in all: the write that reaches its end puts
// its first bytes on the disk and fails, as does every later write; from then on the flush
// at every close fails too.
uint64_t gRoom = 0;
bool gFull = false;
size_t FillingWrite(const void* data, size_t size, size_t count, FILE* file)
{
    const uint64_t want = (uint64_t)size * count;
    const uint64_t take = want < gRoom ? want : gRoom;
    const size_t done = take ? fwrite(data, 1, (size_t)take, file) : 0;
    gRoom -= done;
    if (done < want)
        gFull = true;
    return size ? done / size : 0;
}
int FillingClose(FILE* file)
{
    const int closed = fclose(file);
    return gFull ? EOF : closed;
}

// Every Broadcast Wave file the run left in the card's folder, with its sample frames: each
// must be whole (its sizes those of the whole frames it holds, the pad byte behind odd data)
// and hold the segment's first frames.
std::vector<std::pair<std::string, uint64_t>> WholeFilesLeft(const std::string& root, int outtype, uint32_t tracks)
{
    std::vector<std::pair<std::string, uint64_t>> left;
    for (int seg = 1; seg <= 2; seg++)
        for (int t = outtype == 0 ? 0 : 1; t <= (outtype == 0 ? 0 : 4); t++) {
            if (t && !((tracks >> (t - 1)) & 1))
                continue;
            const std::string path = MirrorOut(root, Leaf(seg, t));
            if (!FileExists(path))
                continue;
            const std::vector<uint8_t> f = ReadBinaryFile(path);
            const int channels = t ? 1 : SARN_TrackCount(tracks);
            const uint64_t data = f.size() >= 6144 ? (uint64_t)f[6140] | (uint64_t)f[6141] << 8 |
                                                         (uint64_t)f[6142] << 16 | (uint64_t)f[6143] << 24
                                                   : 0;
            const uint64_t frames = data / (uint64_t)(3 * channels);
            ExpectMirrorWav(path, channels, 24, CardExpectedPcm(t ? 1u << (t - 1) : tracks, frames, 3));
#ifndef _WIN32
            ExpectToolsAccept(path, frames, (frames * 3 * (uint64_t)channels) & 1);
#endif
            left.push_back({Leaf(seg, t), frames});
        }
    return left;
}

TEST_F(MirrorTest, FullDiskLeavesOnlyWholeFiles)
{
    // Tracks 1 and 3 at 24 bits: a poly file is 6144 + 17321 x 6 = 110,070 bytes, written in
    // pieces of 64 KB; a mono file 6144 + 51,963 and its pad byte, written track after track
    // in pieces of 32 KB.
    const uint64_t poly = 110070, mono = 58108;
    struct {
        int outtype;
        uint64_t room;
        std::vector<std::pair<std::string, uint64_t>> left;
    } cases[] = {
        {0, 3000, {}},                                       // inside the first header
        {0, 50000, {{Leaf(1), 7309}}},                       // inside the first audio
        {0, poly + 3000, {{Leaf(1), 17321}}},                // inside segment 2's header
        {0, poly + 60001, {{Leaf(1), 17321}, {Leaf(2), 8976}}},
        {1, 3000, {}},
        {1, 32768 + 3000, {{Leaf(1, 1), 8874}}},
        {1, 40000, {{Leaf(1, 1), 8874}, {Leaf(1, 3), 362}}},
        {1, 2 * mono + 40000, {{Leaf(1, 1), 17321}, {Leaf(1, 3), 17321}, {Leaf(2, 1), 8874}, {Leaf(2, 3), 362}}},
        // Only track 3's pad byte finds no room: the file is completed after the close.
        {1, 2 * mono - 1, {{Leaf(1, 1), 17321}, {Leaf(1, 3), 17321}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.outtype << " room " << c.room);
        NextCase();
        const SETTINGS s = MirrorSettings(root, c.outtype, 1, 0x5);
        LoadCard(MirrorCard(), s);
        gRoom = c.room;
        gFull = false;
        SARN_SetFileWriter(FillingWrite);
        SARN_SetFileCloser(FillingClose);
        EXPECT_EQ(MirrorConvert(s), -1);
        SARN_SetFileWriter(NULL);
        SARN_SetFileCloser(NULL);
        EXPECT_EQ(CountIn(gGui.errorBoxes, "could not write to WAV file (disk may be full)"), 1);
        EXPECT_EQ(WholeFilesLeft(root, c.outtype, 0x5), c.left);
        // Only the segments written whole before the disk filled are in the report.
        std::vector<std::string> report;
        if (c.room > (c.outtype == 0 ? poly : 2 * mono))
            report.push_back(MirrorReportLine(1));
        EXPECT_EQ(ReportLines(), report);
    }
}

#ifndef _WIN32
// The same on a real small file system: where the disk fills is the file system's to say,
// but every file left is whole.
TEST_F(MirrorTest, SmallFileSystemLeavesOnlyWholeFiles)
{
    struct {
        int outtype;
        const char* size;
        int fillsIn;  // the segment the disk fills in; 0: not even a header fits
    } cases[] = {{0, "4k", 0}, {0, "120k", 1}, {0, "300k", 2}, {1, "4k", 0}, {1, "120k", 1}, {1, "300k", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.outtype << " on " << c.size);
        NextCase();
        const SETTINGS s = MirrorSettings(root, c.outtype, 1, 0xF);
        LoadCard(MirrorCard(), s);
        const std::string out = JoinPath(root, "out");
        std::string why;
        if (!SmallDiskMount(out, c.size, &why))
            GTEST_SKIP() << why;
        EXPECT_EQ(MirrorConvert(s), -1);
        EXPECT_EQ(CountIn(gGui.errorBoxes, "could not write to WAV file (disk may be full)"), 1);
        const std::vector<std::pair<std::string, uint64_t>> left = WholeFilesLeft(root, c.outtype, 0xF);
        // Files of each segment left whole, and cut short.
        int whole[3] = {0, 0, 0}, cut[3] = {0, 0, 0};
        for (const auto& f : left)
            (f.second == MIRROR_CARD_SAMPLES ? whole : cut)[f.first[6] - '0']++;
        const int files = c.outtype == 0 ? 1 : 4;
        if (c.fillsIn == 0) {
            EXPECT_TRUE(left.empty());
        } else if (c.fillsIn == 1) {
            EXPECT_LT(whole[1], files);
            EXPECT_EQ(whole[2] + cut[2], 0);
        } else {
            EXPECT_EQ(whole[1], files);
            EXPECT_LT(whole[2], files);
        }
        SmallDiskUnmount(out);
    }
}
#endif

TEST_F(MirrorTest, FailedCreateInAMonoSetClosesTheOthers)
{
    const SETTINGS s = MirrorSettings(root, 1, 1, 0x5);
    LoadCard(MirrorCard(), s);
    std::error_code ec;
    std::filesystem::create_directories(MirrorOut(root, Leaf(1, 3)), ec);
    EXPECT_EQ(MirrorConvert(s), -1);
    EXPECT_EQ(CountIn(gGui.errorBoxes, "MIRROR: could not create <"), 1);
    // Track 1's file was made and closed (the leak check of the native build would see it
    // otherwise); nothing of the segment is written past the failed create, and a file
    // without its header is no Broadcast Wave file to leave behind.
    EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(1, 1))));
    EXPECT_TRUE(ReportLines().empty());
}

// A poly file or an MP3 file that cannot be made fails the segment before any audio, and the
// report does not name it.
TEST_F(MirrorTest, AFileThatCannotBeMadeLeavesNoReportLine)
{
    struct {
        int outtype;
        const char* leaf;
    } cases[] = {{0, "DAY1001.WAV"}, {2, "DAY1001.MP3"}, {3, "DAY1001.MP3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outtype);
        NextCase();
        const SETTINGS s = MirrorSettings(root, c.outtype, 1, 0xFFFFFF);
        LoadCard(MirrorCard(), s);
        std::error_code ec;
        std::filesystem::create_directories(MirrorOut(root, c.leaf), ec);
        EXPECT_EQ(MirrorConvert(s), -1);
        EXPECT_FALSE(gGui.errorBoxes.empty());
        EXPECT_TRUE(ReportLines().empty());
        EXPECT_FALSE(FileExists(MirrorOut(root, Leaf(2))));
    }
}

TEST_F(MirrorTest, DamagedChainsEndCleanly)
{
    const CARD_SEGMENT_AUDIO plan = MirrorCardPlan(1);
    const uint32_t first = plan.blockLBAs[0], second = plan.blockLBAs[1], third = plan.blockLBAs[2],
                   last = plan.blockLBAs[3];
    struct {
        const char* what;
        uint32_t lba;      // block to change
        size_t offset;     // header field
        uint32_t value;
        int width;
        int result;
        const char* message;  // in an error box; NULL: the files are whole
        int keptBlocks;       // blocks before the damage, which stay in the file
    } cases[] = {
        {"chain loops", third, 52, first, 4, -1, "the block chain comes back to LBA", 3},
        {"chain leaves the card", second, 52, 0x7FFFFF00u, 4, -1, "could not read the audio block at LBA", 2},
        {"byte skip past the block", second, 28, 0xFFFFFFF0u, 4, -1, "MIRROR: Kiv2xxx returned 0", 1},
        {"chunk count past the block", last, 20, 0xFFFF, 2, 0, NULL, 0},
        {"no channel in a header", second, 22, 0, 1, 0, NULL, 0},
        {"255 channels in a header", second, 22, 255, 1, 0, NULL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NextCase();
        CARD_SPEC card = MirrorCard();
        PutLE(card.audio[c.lba], c.offset, c.value, c.width);
        const SETTINGS s = MirrorSettings(root, 0, 1, 0xFFFFFF);
        LoadCard(card, s);
        EXPECT_EQ(MirrorConvert(s), c.result);
        if (c.message) {
            EXPECT_EQ(CountIn(gGui.errorBoxes, c.message), 1);
            // What the blocks before the damaged one gave stays, as a valid file, but the
            // report does not name it.
            const uint64_t kept = (uint64_t)c.keptBlocks * 170 * 32;
            ExpectMirrorWav(MirrorOut(root, Leaf(1)), 4, 24, CardExpectedPcm(0xF, kept, 3));
            EXPECT_TRUE(ReportLines().empty());
        } else {
            ExpectMirrorWav(MirrorOut(root, Leaf(1)), 4, 24, CardExpectedPcm(0xF, MIRROR_CARD_SAMPLES, 3));
            EXPECT_TRUE(gGui.errorBoxes.empty());
            EXPECT_EQ(ReportLines(), std::vector<std::string>({MirrorReportLine(1), MirrorReportLine(2)}));
        }
    }
}

// An entry may count more blocks than its samples need. The block behind the audio is never
// read, wherever the last block's link points: the segment is whole, and the run goes on to
// the next one.
TEST_F(MirrorTest, ABlockBeyondTheSamplesIsNotRead)
{
    const CARD_SEGMENT_AUDIO plan = MirrorCardPlan(1);
    const uint32_t last = plan.blockLBAs[3];
    const struct {
        const char* what;
        uint32_t next;  // the last block's NextLBA
    } links[] = {
        {"end of chain", 0xFFFFFFFFu},
        {"zero", 0},
        {"off the card", 0x7FFFFF00u},
        {"back to the first block", plan.blockLBAs[0]},
    };
    for (const auto& link : links) {
        for (int outtype : {0, 1}) {
            SCOPED_TRACE(std::string(link.what) + (outtype ? ", mono" : ", poly"));
            NextCase();
            CARD_SPEC card = MirrorCard();
            card.folders[0].entries[0].sizeLBA += CARD_BLOCK_SECTORS;
            PutLE(card.audio[last], 52, link.next, 4);
            const SETTINGS s = MirrorSettings(root, outtype, 1, 0xFFFFFF);
            LoadCard(card, s);
            ASSERT_EQ(MirrorConvert(s), 0) << gGui.LogText();
            EXPECT_TRUE(gGui.errorBoxes.empty()) << gGui.errorBoxes[0];
            for (int seg = 1; seg <= 2; seg++) {
                if (outtype == 0)
                    ExpectMirrorWav(MirrorOut(root, Leaf(seg)), 4, 24, CardExpectedPcm(0xF, MIRROR_CARD_SAMPLES, 3));
                for (int t = 0; t < 4 && outtype == 1; t++)
                    ExpectMirrorWav(MirrorOut(root, Leaf(seg, t + 1)), 1, 24,
                                    CardExpectedPcm(1u << t, MIRROR_CARD_SAMPLES, 3));
            }
            EXPECT_EQ(ReportLines(), std::vector<std::string>({MirrorReportLine(1), MirrorReportLine(2)}));
            EXPECT_EQ(CountIn(gGui.log, "WARNING"), 0);
        }
    }
}

// Recorder segments are converted whole, so a timecode window changes neither the run's
// byte total nor the progress bar's maximum.
TEST_F(MirrorTest, ATimecodeWindowLeavesTheRecorderTotalWhole)
{
    const struct {
        const char* what;
        const char* start;
        const char* end;
    } windows[] = {
        {"no window", "", ""},
        {"over segment 1", "10:00:01:00", "10:00:01:10"},
        {"over neither", "01:00:00:00", "01:00:01:00"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        NextCase();
        const SETTINGS s = MirrorSettings(root, 0, 1, 0xFFFFFF);
        LoadCard(MirrorCard(), s);
        gGui.maxima.clear();
        ASSERT_EQ(MirrorConvert(s, w.start, w.end), 0) << gGui.LogText();
        // Two segments of 541 whole chunks of 32 samples, 4 tracks of 3 bytes: 415488 bytes,
        // halved until below 65536 for the bar.
        EXPECT_EQ(CountIn(gGui.log, "2 segments  405.8Kbytes\n"), 1) << gGui.LogText();
        EXPECT_EQ(gGui.maxima, std::vector<unsigned long>({51936}));
        for (int seg = 1; seg <= 2; seg++)
            ExpectMirrorWav(MirrorOut(root, Leaf(seg)), 4, 24, CardExpectedPcm(0xF, MIRROR_CARD_SAMPLES, 3));
    }
}

// ---- What the mirror works out ----

TEST(MirrorSizes, CalculateSizeOfXfer)
{
    memset(&mcfg, 0, sizeof mcfg);
    mcfg.type = MIRROR_BWF_POLY;
    const uint64_t s = 1000003;
    EXPECT_EQ(CalculateSizeOfXfer(MIRROR_BWF_POLY, 6144, 24, 3, s, NULL), s * 72 + 6144);
    EXPECT_EQ(CalculateSizeOfXfer(MIRROR_BWF_MONO, 6144, 3, 2, s, NULL), s * 6 + 3 * 6144);
    EXPECT_EQ(CalculateSizeOfXfer(MIRROR_MP3, 0, 3, 2, s, NULL), s * 6);
    EXPECT_EQ(CalculateSizeOfXfer(7, 6144, 3, 2, s, NULL), 0u);
    // Beyond 4 GiB the total stays whole.
    EXPECT_EQ(CalculateSizeOfXfer(MIRROR_BWF_POLY, 6144, 24, 3, 100000000, NULL), 7200006144ull);
}

TEST(MirrorNames, EveryNameStyle)
{
    CommandFlagsReset();
    KivStrCopy(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, "out");
    const GENERIC_FOLDER saved = folder[1];
    struct {
        const char* folderName;
        const char* folderLeaf;  // the sub-folder it gives
        const char* scene;
        const char* take;
        int outname;
        int type;
        int track;
        int mp3;
        const char* leaf;
    } cases[] = {
        {"FOLD", "FOLD", "S1", "T2", 0, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 1, MIRROR_BWF_POLY, -1, 0, "S1_TT2_FOLD009.WAV"},  // SegIndex 9
        {"FOLD", "FOLD", "S1", "", 1, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "", "T2", 1, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 2, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 3, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 4, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 5, MIRROR_BWF_POLY, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 1, MIRROR_BWF_MONO, 3, 0, "S1_TT2_FOLD009_3.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 0, MIRROR_BWF_MONO, 24, 0, "FOLD007_24.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 0, MIRROR_BWF_MONO, -1, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 0, MIRROR_BWF_POLY, 3, 0, "FOLD007.WAV"},
        {"FOLD", "FOLD", "S1", "T2", 0, MIRROR_MP3_MONO, -1, 1, "FOLD007.MP3"},
        // Card texts never leave the folder or name a device.
        {"F:x", "F_x", "a/b", "..", 1, MIRROR_BWF_POLY, -1, 0, "a_b_T___F_x009.WAV"},
        {"..\\up", "___up", "S1", "T2", 0, MIRROR_BWF_POLY, -1, 0, "___up007.WAV"},
        {"FOLDER_NAME_OF_THIRTY_TWO_BYTES_", "FOLDER_NAME_OF_THIRTY_TWO_BYTES_", "SCENE_FULL_16CHR", "TAKE_8CH", 1, MIRROR_BWF_POLY, -1, 0,
         "SCENE_FULL_16CHR_TTAKE_8CH_FOLDER_NAME_OF_THIRTY_TWO_BYTES_009.WAV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaf);
        memset(&folder[1], 0, sizeof folder[1]);
        memcpy(folder[1].Name, c.folderName, strlen(c.folderName));  // may fill the field
        GENERIC_DIR e;
        memset(&e, 0, sizeof e);
        memcpy(e.Scene, c.scene, strlen(c.scene));
        memcpy(e.Take, c.take, strlen(c.take));
        e.SegIndex = 9;
        cmdFlags.settings.outname = c.outname;
        mcfg.type = c.type;
        char buf[KIV_PATH_MAX];
        ASSERT_EQ(SARN_MakeFname(buf, (int32_t)sizeof buf, &e, 7, 1, (int16_t)c.track, (int16_t)c.mp3), 0);
        EXPECT_EQ(std::string(buf), JoinPath(JoinPath("out", c.folderLeaf), c.leaf));
    }
    // A path that does not fit fails and leaves an empty text.
    std::string longFolder(KIV_PATH_MAX - 8, 'o');
    KivStrCopy(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, longFolder.c_str());
    GENERIC_DIR e;
    memset(&e, 0, sizeof e);
    char buf[KIV_PATH_MAX];
    EXPECT_EQ(SARN_MakeFname(buf, (int32_t)sizeof buf, &e, 7, 1, -1, 0), -1);
    EXPECT_EQ(buf[0], '\0');
    folder[1] = saved;
    CommandFlagsReset();
}

// The mix of `tracks` interleaved 16-bit samples, one frame at a time.
std::vector<int16_t> DirectMix(const std::vector<int16_t>& pcm, int tracks)
{
    std::vector<int16_t> mix;
    for (size_t f = 0; f + (size_t)tracks <= pcm.size(); f += (size_t)tracks) {
        int sum = 0;
        for (int t = 0; t < tracks; t++)
            sum += pcm[f + (size_t)t];
        mix.push_back((int16_t)std::max(-32766, std::min(32766, sum)));
    }
    return mix;
}

TEST(MirrorMix, PartialFramesCarryOverToTheNextPiece)
{
    for (int tracks : {2, 3, 5, 6, 7, 24}) {
        SCOPED_TRACE(tracks);
        std::vector<int16_t> pcm;
        uint32_t x = 12345;
        for (int i = 0; i < 3 * 32768 / tracks * tracks + 7 * tracks; i++) {
            x = x * 1103515245u + 12345u;
            pcm.push_back((int16_t)(x >> 16));
        }
        // Frames at the limits of the mix.
        for (int t = 0; t < tracks; t++) {
            pcm[(size_t)t] = 32767;
            pcm[(size_t)(tracks + t)] = -32768;
        }
        std::vector<uint8_t> bytes(pcm.size() * 2);
        for (size_t i = 0; i < pcm.size(); i++) {
            bytes[2 * i] = (uint8_t)pcm[i];
            bytes[2 * i + 1] = (uint8_t)((uint16_t)pcm[i] >> 8);
        }
        SARN_MIRROR_FILES out;
        memset(&out, 0, sizeof out);
        out.tracks = tracks;
        std::vector<int16_t> mixed;
        // FIFO pieces, then the rest of the segment.
        for (size_t at = 0; at < bytes.size();) {
            const size_t len = std::min<size_t>(65536, bytes.size() - at);
            std::vector<uint8_t> piece(bytes.begin() + (long)at, bytes.begin() + (long)(at + len));
            const int32_t n = SARN_MixMono(&out, piece.data(), (int32_t)len);
            for (int32_t i = 0; i < n; i++)
                mixed.push_back((int16_t)(piece[2 * (size_t)i] | (piece[2 * (size_t)i + 1] << 8)));
            at += len;
        }
        const std::vector<int16_t> want = DirectMix(pcm, tracks);
        EXPECT_EQ(mixed, want);
        EXPECT_EQ(want[0], 32766);
        EXPECT_EQ(want[1], -32766);
        EXPECT_EQ(out.carryBytes, 0);
    }
}

}  // namespace
