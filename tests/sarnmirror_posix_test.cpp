// The recorder mirror's files as independent tools read them (exiftool, sndfile-info,
// mpg123, mp3val, id3v2), and a full disk behind an output file's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "disk.h"
#include "lame_testkit.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

// Each test gets a scratch folder named after it, with GUI and disk state cleared before and
// after.
class MirrorTools : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override
    {
        GuiReset();
        DiskResetAll();
        root = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        DiskResetAll();
        GuiReset();
    }
    // Each case gets a new folder, so files from an earlier case are never read as its output.
    void Fresh(const std::string& name)
    {
        GuiReset();
        DiskResetAll();
        root = ScratchDir(name);
    }
};

TEST_F(MirrorTools, EveryFileKindIsValid)
{
    // outtype 0 writes one WAV per segment and outtype 1 one WAV per track. bitdepth 1 means
    // 3-byte samples and 0 means 2-byte. stopAt is the GUI update at which the run is stopped.
    struct {
        int outtype, bitdepth, tracks;
        long stopAt;  // 0: a whole run
    } cases[] = {{0, 1, 0xFFFFFF, 0}, {0, 0, 0x5, 0}, {1, 1, 0x5, 0}, {1, 0, 0xFFFFFF, 0}, {0, 1, 0xFFFFFF, 6},
                 {1, 1, 0xA, 2}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.outtype << " bits " << c.bitdepth << " stop " << c.stopAt);
        Fresh("kind" + std::to_string(++n));
        const SETTINGS s = MirrorSettings(root, c.outtype, c.bitdepth, c.tracks);
        ASSERT_EQ(MirrorLoad(root, MirrorCard(), s), 0);
        gGui.stopAtUpdate = c.stopAt;
        // A stopped run returns -1, a whole run 0.
        ASSERT_EQ(MirrorConvert(s), c.stopAt ? -1 : 0);
        const int bytes = c.bitdepth ? 3 : 2;
        for (int seg = 1; seg <= 2; seg++) {
            // A stop at update 6 (the second block of segment 2) keeps its first block; one at
            // update 2 keeps segment 1's first block.
            uint64_t frames = MIRROR_CARD_SAMPLES;
            // The segment in which the stop falls keeps only its first block of 170 * 32 = 5440
            // frames, and later segments are skipped.
            if (c.stopAt && seg == (c.stopAt > 4 ? 2 : 1))
                frames = 170 * 32;
            if (c.stopAt && seg > (c.stopAt > 4 ? 2 : 1))
                continue;
            const std::string base = MirrorOut(root, std::string(MIRROR_CARD_FOLDER) + "00" + std::to_string(seg));
            if (c.outtype == 0) {
                ExpectToolsAccept(base + ".WAV", frames, false);
                continue;
            }
            // Only the card's first four tracks are checked, so 0xFFFFFF yields four files.
            for (int t = 0; t < 4; t++)
                if ((c.tracks >> t) & 1)
                    ExpectToolsAccept(base + "_" + std::to_string(t + 1) + ".WAV", frames, (frames * bytes) & 1);
        }
    }
}

TEST_F(MirrorTools, FullDiskEndsTheRun)
{
    // Links to /dev/full put the failure at the first file, at a later track's file and at segment
    // 2's first file.
    struct {
        int outtype;
        const char* leaf;  // the name that leads to /dev/full
    } cases[] = {{0, "DAY1001.WAV"}, {1, "DAY1001_3.WAV"}, {1, "DAY1002_1.WAV"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaf);
        Fresh("full" + std::to_string(++n));
        const SETTINGS s = MirrorSettings(root, c.outtype, 1, 0x5);
        ASSERT_EQ(MirrorLoad(root, MirrorCard(), s), 0);
        std::error_code ec;
        // The output folder must exist before the link can be made inside it.
        std::filesystem::create_directories(MirrorOut(root, ""), ec);
        ASSERT_EQ(symlink("/dev/full", MirrorOut(root, c.leaf).c_str()), 0);
        EXPECT_EQ(MirrorConvert(s), -1);
        // A failed write ends the run with -1 and exactly one error box.
        EXPECT_EQ(CountIn(gGui.errorBoxes, "could not write to WAV file (disk may be full)"), 1);
    }
}

TEST_F(MirrorTools, Mp3MixIsAValidMonoFileWithItsTags)
{
    CARD_SPEC card = MirrorCard();
    // Segment 2 gets a sample rate of 48048 Hz.
    card.folders[0].entries[1].sampleRate = 48048;  // given to the encoder as 48000
    for (int outtype : {2, 3}) {
        SCOPED_TRACE(outtype);
        Fresh("mp3_" + std::to_string(outtype));
        const SETTINGS s = MirrorSettings(root, outtype, 1, 0x7);  // three tracks: frames span pieces
        ASSERT_EQ(MirrorLoad(root, card, s), 0);
        ASSERT_EQ(MirrorConvert(s), 0);
        EXPECT_TRUE(gGui.errorBoxes.empty());
        for (int seg = 1; seg <= 2; seg++) {
            const std::string mp3 = MirrorOut(root, "DAY100" + std::to_string(seg) + ".MP3");
            SCOPED_TRACE(mp3);
            ExpectMirrorMp3(mp3);
            std::string out;
            const std::string wav = JoinPath(root, "decoded.wav");
            ASSERT_EQ(RunCommand("mpg123 -q -w " + Quote(wav) + " " + Quote(mp3), &out), 0) << out;
            WAV_PCM16 w;
            ASSERT_TRUE(LameReadWav(ReadBinaryFile(wav), &w));
            EXPECT_EQ(w.channels, 1);
            // MP3 frames hold 1152 samples each. Decoding yields at least every sample and under
            // four frames of padding and delay.
            EXPECT_GE(w.Frames(), (size_t)MIRROR_CARD_SAMPLES);
            EXPECT_LT(w.Frames(), (size_t)MIRROR_CARD_SAMPLES + 4 * 1152);
            ASSERT_EQ(RunCommand("mp3val " + Quote(mp3), &out), 0) << out;
            // mp3val must exit with 0 and print no warning.
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
            ASSERT_EQ(RunCommand("id3v2 -l " + Quote(mp3), &out), 0) << out;
            // Segment 2's start reads at its own rate of 48048 Hz.
            const std::string tags[] = {"SC=SC" + std::to_string(seg) + " TK=T1",
                                        seg == 1 ? "UB=12345678 TC=10:00:01:00" : "UB=12345678 TC=", "FR=25"};
            // Segment 2's timecode text is not checked past "TC=".
            for (const std::string& text : tags)
                EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        }
    }
}

}  // namespace
