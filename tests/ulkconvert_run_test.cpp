// Transmitter segments converted through KIVmain as a front end drives it: two transmitter
// cards (one in each byte order) and a recorder card loaded side by side and converted in
// one run, each file holding its own card's audio; the time references of both families
// and the report line of a segment cut by a timecode window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "disk.h"
#include "kivmain.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"
#include "ulkcard.h"
#include "ulkconvcheck.h"

namespace {

ULK_CARD_SPEC TransmitterCard(bool bigEndian, int format, const char* name, int cycles)
{
    ULK_CARD_SPEC card;
    card.bigEndian = bigEndian;
    ULK_CARD_RECORDING r;
    r.audioSectors = 700;
    r.format = format;
    r.timeCode = (uint32_t)(11 * 3600) * 32000;
    r.userBits = bigEndian ? 0x24121900 : 0x12051900;
    r.transmitterName = name;
    r.toneCycles = cycles;
    r.channelCount = format == 2 ? 2 : 1;
    r.chMask = format == 2 ? 3 : 1;
    r.fileType = format == 2 ? 2 : 0;
    card.recordings.push_back(r);
    return card;
}

int LoadTransmitterCard(const std::string& folder, const ULK_CARD_SPEC& card, const SETTINGS& s)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return UlkCardWrite(folder, card) ? AddSource(folder, s) : -100;
}

TEST_F(ScratchTest, TwoTransmitterCardsAndARecorderCardInOneRun)
{
    SETTINGS s = MirrorSettings(dir, 0, 1, SETTINGS_ALL_TRACKS);
    s.src = 0;  // 32000 Hz
    ASSERT_EQ(MirrorLoad(dir, MirrorCard(), s), 0);
    const ULK_CARD_SPEC a = TransmitterCard(false, 0, "TXA", 4), b = TransmitterCard(true, 2, "TXB", 9);
    ASSERT_EQ(LoadTransmitterCard(JoinPath(dir, "ulka"), a, s), 0) << gGui.LogText();
    ASSERT_EQ(LoadTransmitterCard(JoinPath(dir, "ulkb"), b, s), 0) << gGui.LogText();
    ASSERT_EQ(DiskSegmentCount(), 4);
    ASSERT_EQ(MirrorConvert(s), 0) << gGui.LogText();
    EXPECT_TRUE(gGui.errorBoxes.empty()) << gGui.LogText();

    EXPECT_TRUE(UlkReadWav(MirrorOut(dir, "DAY1001.WAV")).ok);
    EXPECT_TRUE(UlkReadWav(MirrorOut(dir, "DAY1002.WAV")).ok);
    const std::string out = JoinPath(dir, "out");
    struct CHECK {
        const ULK_CARD_SPEC* card;
        const char* path;
        int channels;
    } checks[] = {{&a, "TXA/12051900_110000_TXA_001.WAV", 1}, {&b, "TXB/24121900_110000_TXB_001.WAV", 2}};
    for (const CHECK& c : checks) {
        SCOPED_TRACE(c.path);
        const ULK_WAV w = UlkReadWav(JoinPath(out, c.path));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.bits, 24);
        EXPECT_EQ(w.timeReference, c.card->recordings[0].timeCode);
        const size_t samples = (size_t)700 * UlkCardChunksPerSector(c.card->recordings[0].format) * 16;
        const double hz = UlkCardToneHz(*c.card, 0);
        for (int ch = 0; ch < c.channels; ch++) {
            const std::vector<int32_t> pcm = UlkWavChannel(w, ch);
            ASSERT_EQ(pcm.size(), samples);
            EXPECT_NEAR(UlkToneFrequency(pcm, samples / 4, samples * 3 / 4, 32000), hz * (ch + 1), hz * 0.01);
        }
    }
    // One report line per converted segment, in the sub-folder of the last segment's folder.
    const std::string report = ReadTextFile(JoinPath(JoinPath(out, "TXB"), "SoundReport_TXB.csv"));
    for (const char* line : {"\n1,DAY1001.WAV,4,", "\n2,DAY1002.WAV,4,", "\n1,TXA001.WAV,1,25,11:00:00:00,\"12051900\"",
                             "\n1,TXB001.WAV,2,25,11:00:00:00,\"24121900\""})
        EXPECT_EQ(CountIn(report, line), 1) << line << "\n" << report;
}

// The time reference of a recording at 10:00:00:00, to the sample, for both card families:
// pulled up (on 29.97 at a standard rate without any option, or by the option, or by the
// 48048 Hz output), down, or both (a pull frame and the pull-down option, or 48048 Hz and
// the pull-down option); pulled up, as KivFile gives it for the same timecode.
TEST_F(ScratchTest, PulledTimeReferencesAreExactToTheSample)
{
    struct {
        const char* what;
        bool transmitter;
        uint8_t frameRateIndex;
        int src;       // settings: output rate of transmitter segments (0 32000, 1 48000, 2 48048)
        int timecode;  // settings: 0 pull-up, 1 as recorded, 2 pull-down
        uint64_t reference;
    } cases[] = {
        {"recorder 29.97", false, 3, 1, 1, 1729728000},
        {"recorder 25 pulled up", false, 2, 1, 0, 1729728000},
        {"recorder 25 pulled down", false, 2, 1, 2, 1726273726},
        {"recorder 29.97 pulled down", false, 3, 1, 2, 1728000000},
        {"transmitter 29.97 at 48000", true, 3, 1, 1, 1729728000},
        {"transmitter 29.97 at 48000 pulled down", true, 3, 1, 2, 1728000000},
        {"transmitter 25 at 48048 pulled down", true, 2, 2, 2, 1729728000},
        {"transmitter 25 at 32000 pulled up", true, 2, 0, 0, 1153152000},
    };
    const uint64_t tenHours = 10ull * 3600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiReset();
        DiskResetAll();
        const std::string root = ScratchDir(std::string("pull_") + c.what);
        SETTINGS s = MirrorSettings(root, 0, 1, SETTINGS_ALL_TRACKS);
        s.src = c.src;
        s.timecode = c.timecode;
        std::string path;
        if (c.transmitter) {
            ULK_CARD_SPEC card = TransmitterCard(false, 0, "TXA", 4);
            card.recordings[0].frameRateIndex = c.frameRateIndex;
            card.recordings[0].timeCode = (uint32_t)(tenHours * 32000);
            std::filesystem::create_directories(s.outpath);
            ASSERT_EQ(LoadTransmitterCard(JoinPath(root, "ulk"), card, s), 0) << gGui.LogText();
            path = JoinPath(JoinPath(JoinPath(root, "out"), "TXA"), "12051900_100000_TXA_001.WAV");
        } else {
            CARD_SPEC card = MirrorCard();
            card.folders[0].entries[0].frameRateIndex = c.frameRateIndex;
            card.folders[0].entries[0].timeCode = tenHours * 48000;
            ASSERT_EQ(MirrorLoad(root, card, s), 0) << gGui.LogText();
            path = MirrorOut(root, "DAY1001.WAV");
        }
        ASSERT_EQ(MirrorConvert(s), 0) << gGui.LogText();
        const ULK_WAV w = UlkReadWav(path);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.timeReference, c.reference);
        // The iXML copy says the same.
        EXPECT_NE(w.ixml.find("<BWF_TIME_REFERENCE_LOW>" + std::to_string(c.reference) + "<"), std::string::npos)
            << w.ixml;
    }
}

// The report line of a transmitter segment cut by a timecode window (at 25 fps): its
// Duration is that of the samples converted whenever either end is set; its TimeCode the
// segment's start unless the window starts inside it.
TEST_F(ScratchTest, ReportDurationFollowsTheWindow)
{
    struct {
        const char* what;
        const char* start;
        const char* end;
        const char* timecode;  // the report's TimeCode cell; NULL: not checked here
        const char* duration;
    } cases[] = {
        {"no window", "", "", "11:00:00:00", "0.4m"},                   // 23 s
        {"end only", "", "11:00:10:00", "11:00:00:00", "0.2m"},         // 10 s
        {"end behind the segment", "", "12:00:00:00", "11:00:00:00", "0.4m"},
        {"start and end", "11:00:05:00", "11:00:20:00", NULL, "0.2m"},  // 15 s less the lead: 14 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuiReset();
        DiskResetAll();
        const std::string root = ScratchDir(std::string("window_") + c.what);
        const SETTINGS s = MirrorSettings(root, 0, 1, SETTINGS_ALL_TRACKS);
        ULK_CARD_SPEC card = TransmitterCard(false, 0, "TXA", 4);
        card.recordings[0].audioSectors = 2000;  // 2000 x 368 samples
        std::filesystem::create_directories(s.outpath);
        ASSERT_EQ(LoadTransmitterCard(JoinPath(root, "ulk"), card, s), 0) << gGui.LogText();
        ASSERT_EQ(MirrorConvert(s, c.start, c.end), 0) << gGui.LogText();
        const std::vector<std::string> lines =
            TextLines(JoinPath(JoinPath(JoinPath(root, "out"), "TXA"), "SoundReport_TXA.csv"));
        ASSERT_EQ(lines.size(), 3u);
        const std::string& line = lines[2];
        const std::string cells = std::string(",\"12051900\",\"") + c.duration + "\",48000,";
        if (c.timecode)
            EXPECT_EQ(line.rfind("1,TXA001.WAV,1,25," + std::string(c.timecode) + cells, 0), 0u) << line;
        else
            EXPECT_EQ(CountIn(line, cells), 1) << line;
    }
}

// A recording that took every cluster of the ring keeps what the next one left of it: its
// file starts at its first surviving cluster, runs across the ring's end and holds exactly
// its surviving audio, no lap of the ring more; the next recording's file holds its own.
TEST_F(ScratchTest, SurvivorAcrossTheRingsEndConvertsWhatTheRingHolds)
{
    SETTINGS s = MirrorSettings(dir, 0, 1, SETTINGS_ALL_TRACKS);
    s.src = 0;  // 32000 Hz
    ULK_CARD_SPEC card = TransmitterCard(false, 0, "TXA", 4);
    card.firstCluster = 3;
    card.recordings[0].audioSectors = 3000;        // clusters 3-5 and 0-2 (the last partly)
    card.recordings.push_back(card.recordings[0]);
    card.recordings[1].audioSectors = 300;         // cluster 3 again
    card.recordings[1].timeCode = (uint32_t)(12 * 3600) * 32000;
    std::filesystem::create_directories(s.outpath);
    ASSERT_EQ(LoadTransmitterCard(JoinPath(dir, "ulk"), card, s), 0) << gGui.LogText();
    ASSERT_EQ(DiskSegmentCount(), 2);
    ASSERT_EQ(MirrorConvert(s), 0) << gGui.LogText();
    EXPECT_TRUE(gGui.errorBoxes.empty()) << gGui.LogText();

    const std::vector<std::string> files = UlkOutputFiles("TXA");
    ASSERT_EQ(files.size(), 3u);  // and the sound report
    const size_t perSector = (size_t)UlkCardChunksPerSector(0) * 16;
    // The first one lost its first cluster (a directory sector and 511 audio sectors).
    const size_t lost = 511, kept = 3000 - lost;
    const ULK_WAV a = UlkReadWav(JoinPath(JoinPath(cmdFlags.outputFolder, "TXA"), files[0]));
    const ULK_WAV b = UlkReadWav(JoinPath(JoinPath(cmdFlags.outputFolder, "TXA"), files[1]));
    ASSERT_TRUE(a.ok);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.data.size(), kept * perSector * 3);  // 24 bits
    EXPECT_EQ(a.timeReference, card.recordings[0].timeCode + lost * perSector);
    EXPECT_EQ(b.data.size(), (size_t)300 * perSector * 3);
    EXPECT_EQ(b.timeReference, card.recordings[1].timeCode);
    const std::vector<int32_t> pcm = UlkWavChannel(a, 0);
    EXPECT_NEAR(UlkToneFrequency(pcm, 0, pcm.size(), 32000), UlkCardToneHz(card, 0), UlkCardToneHz(card, 0) * 0.01);
}

}  // namespace
