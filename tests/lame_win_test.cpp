// The Windows encoder over the lame_enc.dll built from Debian's LAME source: the ID3 block
// it appends, mono blocks the DLL would halve, and the tone files that the native tools
// check after this test (lame_win_check.sh reads the list in lame_win_check.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lame_testkit.h"
#include "lameencoder.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

// Opened by a bare relative name, so the list lands in the working directory, where
// ToneFilesForTheNativeTools also writes its tone files.
const char* const kCheckList = "lame_win_check.txt";

// Every test is skipped unless lame_enc.dll sits beside the test program; otherwise each gets a
// scratch folder named after it and a GUI recorder cleared of earlier error boxes.
struct LameWinTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        if (!FileExists(JoinPath(LameProgramFolder(), "lame_enc.dll"))) {
            // Removing the list before skipping means a run without the DLL leaves no list for the
            // native tools to read.
            remove(kCheckList);  // nothing for the native tools to check
            GTEST_SKIP() << "lame_enc.dll was not built for this build folder (see lame/build.failed)";
        }
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        GuiReset();
    }
};

// Encodes 9600 silent mono frames (0.2 s at 48 kHz) with the given tag texts and returns the
// file's bytes; it uses EXPECT because gtest's ASSERT macros only work in functions returning
// void.
std::vector<uint8_t> EncodeSilence(const std::string& path, const char* title, const char* artist,
                                   const char* album)
{
    LameEncoder enc;
    enc.ID3Tags(title, artist, album);
    EXPECT_EQ(enc.Open(path.c_str(), 48000, 0), 0);
    std::vector<int16_t> pcm(9600);
    EXPECT_EQ(enc.Write(pcm.data(), 9600), 9600);
    EXPECT_EQ(enc.Close(), 0);
    return ReadBinaryFile(path);
}

TEST_F(LameWinTest, Id3BlockByteForByte)
{
    // Forty characters against a 30-byte title field: the expected title is the first 30, with no
    // terminator.
    const std::string forty = "0123456789ABCDEFGHIJ0123456789abcdefghij";
    struct {
        const char* title;
        const char* artist;
        const char* album;
        const char* expectTitle;
    } cases[] = {
        {"SC=A TK=3", "UB=00000000 TC=01:00:00:00", "FR=25", "SC=A TK=3"},
        {forty.c_str(), "", "", "0123456789ABCDEFGHIJ0123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<uint8_t> f = EncodeSilence(JoinPath(dir, "tag.mp3"), c.title, c.artist, c.album);
        ASSERT_GT(f.size(), 128u);
        // The expected block is zero wherever no text goes: TAG, then title, artist and album at
        // 3, 33 and 63, 30 bytes each, and 255 in the final byte.
        std::vector<uint8_t> expect(128, 0);
        memcpy(expect.data(), "TAG", 3);
        memcpy(expect.data() + 3, c.expectTitle, strlen(c.expectTitle));
        memcpy(expect.data() + 33, c.artist, strlen(c.artist));
        memcpy(expect.data() + 63, c.album, strlen(c.album));
        expect[127] = 255;
        EXPECT_EQ(std::vector<uint8_t>(f.end() - 128, f.end()), expect);
        MP3_SCAN s = LameScanFrames(f);
        EXPECT_TRUE(s.id3v1);
        EXPECT_TRUE(s.complete);
    }

    // Three empty texts: the file ends with its last frame.
    MP3_SCAN s = LameScanFrames(EncodeSilence(JoinPath(dir, "untagged.mp3"), "", "", ""));
    // With all three texts empty no tag is appended, so complete here means the last frame ends
    // the file.
    EXPECT_FALSE(s.id3v1);
    EXPECT_TRUE(s.complete);
}

// 2304 samples are two 1152-sample frames per Write, and each call must report all 2304 accepted.
TEST_F(LameWinTest, MonoBlocksOf2304SamplesAreEncodedWhole)
{
    std::string path = JoinPath(dir, "mono2304.mp3");
    const int blocks = 50;
    {
        LameEncoder enc;
        ASSERT_EQ(enc.Open(path.c_str(), 48000, 0), 0);
        const double freq[2] = {1000.0, 0};
        std::vector<int16_t> pcm = LameTone(48000, 1, freq, 2304 * blocks);
        for (int b = 0; b < blocks; b++)
            ASSERT_EQ(enc.Write(pcm.data() + (size_t)b * 2304, 2304), 2304);
        ASSERT_EQ(enc.Close(), 0);
    }
    MP3_SCAN s = LameScanFrames(ReadBinaryFile(path));
    EXPECT_TRUE(s.complete);
    // One frame is the Info header, so the other frames times 1152 must cover the 115200 input
    // samples; had each block been halved, 57600 samples would fill far fewer than the 100 frames
    // this needs.
    EXPECT_GE((s.frames - 1) * 1152, 2304 * blocks);
}

struct TONE_FILE {
    const char* name;
    int rate;
    int stereo;
    double freq[2];
    const char* title;
};

// The tone files go to the working directory by bare name, not the scratch folder, so the native
// tools find them after this run.
TEST_F(LameWinTest, ToneFilesForTheNativeTools)
{
    const TONE_FILE files[] = {
        {"lame_win_mono48k.mp3", 48000, 0, {1000.0, 0}, "SC=1 TK=1"},
        {"lame_win_stereo44k.mp3", 44100, 1, {440.0, 1000.0}, "SC=2 TK=1"},
        {"lame_win_stereo32k.mp3", 32000, 1, {1000.0, 440.0}, "SC=3 TK=1"},
    };
    std::string list;
    for (const TONE_FILE& t : files) {
        SCOPED_TRACE(t.name);
        int channels = t.stereo ? 2 : 1;
        int frames = t.rate * 2;
        std::vector<int16_t> pcm = LameTone(t.rate, channels, t.freq, frames);
        {
            LameEncoder enc;
            enc.ID3Tags(t.title, "UB=00000000 TC=10:00:00:00", "FR=25");
            ASSERT_EQ(enc.Open(t.name, t.rate, t.stereo), 0);
            // Blocks of 32768 samples per channel: far more output than the DLL's buffer size.
            for (int at = 0; at < frames; at += 32768) {
                // The last block is the remainder: 88200 frames at 44.1 kHz go as 32768, 32768 and
                // 22664.
                int n = frames - at < 32768 ? frames - at : 32768;
                ASSERT_EQ(enc.Write(pcm.data() + (size_t)at * channels, n), n);
            }
            ASSERT_EQ(enc.Close(), 0);
        }
        EXPECT_TRUE(LameScanFrames(ReadBinaryFile(t.name)).complete);
        char line[256];
        // One line per file: name, rate, channels, both frequencies, frames and title; the title
        // goes last since it contains spaces.
        snprintf(line, sizeof line, "%s %d %d %g %g %d %s\n", t.name, t.rate, channels, t.freq[0],
                 t.freq[1], frames, t.title);
        list += line;
    }
    EXPECT_TRUE(gGui.errorBoxes.empty());
    ASSERT_TRUE(WriteTextFile(kCheckList, list));
}

}  // namespace
