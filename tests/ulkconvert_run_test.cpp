// Transmitter segments converted through KIVmain as a front end drives it: two transmitter
// cards (one in each byte order) and a recorder card loaded side by side and converted in
// one run, each file holding its own card's audio.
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
