// The MP3 encoder's behaviour that both back ends share: the stream format, whole blocks
// of any size, the ID3 texts, failed opens and an encoder dropped while open.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lame_testkit.h"
#include "lameencoder.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

struct LameTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
#ifdef _WIN32
        if (!FileExists(JoinPath(LameProgramFolder(), "lame_enc.dll")))
            GTEST_SKIP() << "lame_enc.dll was not built for this build folder (see lame/build.failed)";
#endif
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        GuiReset();
    }
    std::string Path(const char* name) const { return JoinPath(dir, name); }
};

// Encodes frames of a tone in blocks of the given size; 0 when every call succeeded.
int EncodeTone(LameEncoder& enc, const std::vector<int16_t>& pcm, int channels, int block)
{
    int frames = (int)(pcm.size() / channels);
    for (int at = 0; at < frames; at += block) {
        int n = frames - at < block ? frames - at : block;
        if (enc.Write(pcm.data() + (size_t)at * channels, n) < 0)
            return -1;
    }
    return enc.Close();
}

struct FORMAT_CASE {
    int rate;
    int stereo;
    int block;  // samples per channel and Write
    int kbps;   // expected bit rate
    int mode;   // expected channel mode of the frame header
};

#ifdef _WIN32
// The DLL is configured for joint stereo at 128 kbit/s, mono at 64 kbit/s.
const FORMAT_CASE kFormats[] = {
    {48000, 0, 32768, 64, 3},
    {44100, 1, 32768, 128, 1},
    {32000, 1, 1000, 128, 1},
};
#else
// The library's defaults: the bit rate of a compression ratio of 11, joint stereo for two
// channels.
const FORMAT_CASE kFormats[] = {
    {48000, 0, 32768, 64, 3},
    {44100, 1, 32768, 128, 1},
    {32000, 1, 1000, 96, 1},
};
#endif

TEST_F(LameTest, StreamFormatAndWholeLengthForAnyBlockSize)
{
    for (const FORMAT_CASE& c : kFormats) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz stereo=" << c.stereo << " block=" << c.block);
        int channels = c.stereo ? 2 : 1;
        const double freq[2] = {440.0, 1000.0};
        int frames = c.rate * 3;
        std::vector<int16_t> pcm = LameTone(c.rate, channels, freq, frames);
        std::string path = Path("format.mp3");
        {
            LameEncoder enc;
            ASSERT_EQ(enc.Open(path.c_str(), c.rate, c.stereo), 0);
            // Blocks of 32768 samples per channel produce more than the encoder's first buffer.
            ASSERT_EQ(EncodeTone(enc, pcm, channels, c.block), 0);
        }
        EXPECT_TRUE(gGui.errorBoxes.empty());

        MP3_SCAN s = LameScanFrames(ReadBinaryFile(path));
        EXPECT_TRUE(s.complete);
        EXPECT_EQ(s.mpegVersion, 10);
        EXPECT_EQ(s.layer, 3);
        EXPECT_EQ(s.sampleRate, c.rate);
        EXPECT_EQ(s.bitrate, c.kbps);
        EXPECT_TRUE(s.constantRate);
        EXPECT_TRUE(s.sameHeader);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_FALSE(s.crc);
        EXPECT_FALSE(s.privateBit);
        EXPECT_FALSE(s.copyright);
        EXPECT_TRUE(s.original);
        // One frame carries the encoder's Info header; the others hold every input sample
        // (1152 per frame) and no more than the encoder's delay and padding besides.
        int audioFrames = s.frames - 1;
        EXPECT_GE(audioFrames * 1152, frames);
        EXPECT_LE(audioFrames * 1152, frames + 4 * 1152);
    }
}

TEST_F(LameTest, TagTextsCloseTheFile)
{
    std::string path = Path("tags.mp3");
    {
        LameEncoder enc;
        enc.ID3Tags("SC=A TK=3", "UB=00000000 TC=01:00:00:00", "FR=25");
        ASSERT_EQ(enc.Open(path.c_str(), 48000, 0), 0);
        std::vector<int16_t> pcm(48000);
        ASSERT_EQ(EncodeTone(enc, pcm, 1, 4800), 0);
    }
    std::vector<uint8_t> f = ReadBinaryFile(path);
    ASSERT_GT(f.size(), 128u);
    const char* tag = (const char*)f.data() + f.size() - 128;
    EXPECT_EQ(std::string(tag, 3), "TAG");
    EXPECT_STREQ(std::string(tag + 3, 30).c_str(), "SC=A TK=3");
    EXPECT_STREQ(std::string(tag + 33, 30).c_str(), "UB=00000000 TC=01:00:00:00");
    EXPECT_STREQ(std::string(tag + 63, 30).c_str(), "FR=25");
    EXPECT_TRUE(LameScanFrames(f).complete);
}

TEST_F(LameTest, FailedOpenLeavesTheEncoderUsable)
{
    LameEncoder enc;
    EXPECT_EQ(enc.Close(), -1);  // never opened
    std::string bad = JoinPath(Path("missing"), "x.mp3");
    EXPECT_EQ(enc.Open(bad.c_str(), 48000, 1), -1);
    ASSERT_FALSE(gGui.errorBoxes.empty());
    EXPECT_EQ(gGui.errorBoxes.back().rfind("Failed to create file " + bad + "\n", 0), 0u)
        << gGui.errorBoxes.back();

    std::string good = Path("good.mp3");
    ASSERT_EQ(enc.Open(good.c_str(), 48000, 1), 0);
    std::vector<int16_t> pcm(2 * 4800);
    ASSERT_GE(enc.Write(pcm.data(), 4800), 0);
    EXPECT_EQ(enc.Close(), 0);
    EXPECT_EQ(enc.Close(), -1);  // the file is finished already
    EXPECT_TRUE(LameScanFrames(ReadBinaryFile(good)).complete);
}

TEST_F(LameTest, DroppingAnOpenEncoderClosesItsFile)
{
    std::string path = Path("dropped.mp3");
    {
        LameEncoder enc;
        ASSERT_EQ(enc.Open(path.c_str(), 44100, 1), 0);
        const double freq[2] = {440.0, 440.0};
        std::vector<int16_t> pcm = LameTone(44100, 2, freq, 44100);
        ASSERT_GE(enc.Write(pcm.data(), 44100), 0);
    }
    // What the encoder gave out is on disk, and the file is no longer held open (Windows
    // refuses to remove an open file).
    MP3_SCAN s = LameScanFrames(ReadBinaryFile(path));
    EXPECT_GT(s.frames, 30);
    EXPECT_EQ(remove(path.c_str()), 0);
}

}  // namespace
