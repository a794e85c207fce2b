// The POSIX encoder's files as independent tools see them (mpg123, mp3val, id3v2), its
// configuration report, and a full disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lame_testkit.h"
#include "lameencoder.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

// Gives each test its own scratch folder named after the test and clears the recorded GUI output
// first.
struct LamePosixTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        GuiReset();
    }
};

// Wraps a path in single quotes so the shell passes it to the tool as one word.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// freq[1] is used only when stereo is set.
struct TONE_CASE {
    int rate;
    int stereo;
    double freq[2];
};

TEST_F(LamePosixTest, DecodesToTheToneAtItsRateAndChannels)
{
    const TONE_CASE cases[] = {
        {48000, 0, {1000.0, 0}},
        {44100, 1, {440.0, 1000.0}},
        {32000, 1, {1000.0, 440.0}},
        {32000, 0, {440.0, 0}},
    };
    for (const TONE_CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz stereo=" << c.stereo);
        int channels = c.stereo ? 2 : 1;
        // Two seconds of audio per case.
        int frames = c.rate * 2;
        std::string mp3 = JoinPath(dir, "tone.mp3");
        std::string wav = JoinPath(dir, "tone.wav");
        {
            LameEncoder enc;
            enc.ID3Tags("SC=1 TK=2", "UB=00000000 TC=10:00:00:00", "FR=25");
            ASSERT_EQ(enc.Open(mp3.c_str(), c.rate, c.stereo), 0);
            std::vector<int16_t> pcm = LameTone(c.rate, channels, c.freq, frames);
            // The audio goes in blocks of at most 32768 frames; at 48000 Hz the 96000 frames are
            // sent as 32768, 32768 and 30464. The offset is multiplied by channels because the
            // samples are interleaved.
            for (int at = 0; at < frames; at += 32768) {
                int n = frames - at < 32768 ? frames - at : 32768;
                ASSERT_EQ(enc.Write(pcm.data() + (size_t)at * channels, n), 0);
            }
            ASSERT_EQ(enc.Close(), 0);
        }

        std::string out;
        ASSERT_EQ(RunCommand("mpg123 -q -w " + Quote(wav) + " " + Quote(mp3), &out), 0) << out;
        WAV_PCM16 w;
        ASSERT_TRUE(LameReadWav(ReadBinaryFile(wav), &w));
        EXPECT_EQ(w.rate, c.rate);
        EXPECT_EQ(w.channels, channels);
        // The decoder may add padding frames, so only a lower bound is checked.
        EXPECT_GE(w.Frames(), (size_t)frames);  // nothing of the input is lost
        for (int ch = 0; ch < channels; ch++)
            EXPECT_NEAR(LameToneFrequency(w, ch), c.freq[ch], c.freq[ch] * 0.01) << "channel " << ch;

        // mp3val must report no warnings or problems about the file's structure.
        ASSERT_EQ(RunCommand("mp3val " + Quote(mp3), &out), 0) << out;
        EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
        EXPECT_EQ(out.find("PROBLEM"), std::string::npos) << out;
    }
}

TEST_F(LamePosixTest, TagTextsReadBack)
{
    std::string mp3 = JoinPath(dir, "tags.mp3");
    {
        LameEncoder enc;
        enc.ID3Tags("SC=A TK=3", "UB=00000000 TC=01:00:00:00", "FR=25");
        ASSERT_EQ(enc.Open(mp3.c_str(), 48000, 1), 0);
        // One second of stereo silence: 48000 frames of two samples each.
        std::vector<int16_t> pcm(2 * 48000);
        ASSERT_EQ(enc.Write(pcm.data(), 48000), 0);
        ASSERT_EQ(enc.Close(), 0);
    }
    std::string out;
    ASSERT_EQ(RunCommand("id3v2 -l " + Quote(mp3), &out), 0) << out;
    for (const char* text : {"SC=A TK=3", "UB=00000000 TC=01:00:00:00", "FR=25"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
}

TEST_F(LamePosixTest, ConfigurationReport)
{
    struct {
        int rate;
        const char* mpeg;
    } cases[] = {{48000, " MPEG-1 Layer III ("}, {22050, " MPEG-2 Layer III ("}, {11025, " MPEG-2.5 Layer III ("}};
    for (const auto& c : cases) {
        GuiReset();
        LameEncoder enc;
        ASSERT_EQ(enc.Open(JoinPath(dir, "info.mp3").c_str(), c.rate, 0), 0);
        // The report is three log entries, and the third begins with the channel mode, single-ch
        // for mono input.
        ASSERT_EQ(gGui.log.size(), 3u) << gGui.LogText();
        EXPECT_EQ(gGui.log[2].rfind(" single-ch", 0), 0u) << gGui.log[2];
        EXPECT_NE(gGui.log[2].find(c.mpeg), std::string::npos) << gGui.log[2];
    }
    // The whole report of a mono 48 kHz encoder with the library's defaults.
    GuiReset();
    LameEncoder enc;
    ASSERT_EQ(enc.Open(JoinPath(dir, "info.mp3").c_str(), 48000, 0), 0);
    std::vector<std::string> expect = {"Encoding as 48 kHz ", " 64 kbps",
                                       " single-ch MPEG-1 Layer III (12x) quality 3\n"};
    EXPECT_EQ(gGui.log, expect);
}

TEST_F(LamePosixTest, FullDiskFailsTheClose)
{
    LameEncoder enc;
    // Opening /dev/full succeeds; every write to it fails with no space left.
    ASSERT_EQ(enc.Open("/dev/full", 48000, 0), 0);
    // Less than the file's buffer: the failure shows only when the file is closed.
    std::vector<int16_t> pcm(4800);
    // Write still returns 0 because the data is only buffered at this point.
    ASSERT_EQ(enc.Write(pcm.data(), 4800), 0);
    EXPECT_EQ(enc.Close(), -1);
    // A failed close raises two error boxes: a general write error, then one with the error
    // detail.
    std::vector<std::string> expect = {"Error writing mp3 output",
                                       "ERROR(1,<could not write to output file (disk may be full)>)\n"};
    EXPECT_EQ(gGui.errorBoxes, expect);
}

}  // namespace
