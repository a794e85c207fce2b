// The transmitter converter's files as independent tools read them (exiftool, sndfile-info,
// xmllint), and a full disk behind an output file's name.
#include <gtest/gtest.h>

#include <string>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "converters.h"
#include "kivmain.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "scratch.h"
#include "soundreport.h"
#include "ulkconvcheck.h"

namespace {

// Wraps a path in single quotes so it reaches the shell as one argument.
std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// Passes only if exiftool prints nothing but its OK line, sndfile-info reports as many frames as
// the data chunk holds, and the iXML chunk, written beside the file as path.xml, is well-formed
// with xmllint silent.
void ExpectToolsAccept(const std::string& path, const ULK_WAV& w)
{
    SCOPED_TRACE(path);
    std::string out;
    EXPECT_EQ(RunCommand("exiftool -validate -warning -error -a " + Quote(path), &out), 0) << out;
    EXPECT_EQ(out, "Validate                        : OK\n");
    EXPECT_EQ(RunCommand("sndfile-info " + Quote(path), &out), 0) << out;
    // Bytes per frame are channels times bits over eight: two channels at 24 bits give 6, so 6000
    // data bytes must show as 2000 frames.
    const size_t frames = w.data.size() / (size_t)(w.channels * w.bits / 8);
    EXPECT_NE(out.find("Frames      : " + std::to_string(frames) + "\n"), std::string::npos) << out;
    const std::string xml = path + ".xml";
    ASSERT_TRUE(WriteTextFile(xml, w.ixml));
    EXPECT_EQ(RunCommand("xmllint --noout " + Quote(xml), &out), 0) << out;
    EXPECT_EQ(out, "");
}

TEST_F(UlkConvertTest, ToolsAcceptEveryDepthRateAndChannelCount)
{
    struct CASE {
        int format, bits, rate;
    } cases[] = {{0, 16, 32000}, {0, 24, 32000}, {2, 16, 32000}, {2, 24, 32000},
                 {0, 24, 48000}, {0, 24, 48048}, {0, 24, 44100}, {2, 16, 44100}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " bits " << c.bits << " rate " << c.rate);
        // Two sectors plus 77 chunks, so the last sector is only partly filled.
        Build(c.format, 2 * 512 + 77);
        UlkConvertSetup(MIRROR_BWF_POLY, c.bits, c.rate);
        ASSERT_EQ(Ulk2WAV(1, 1, c.bits, 0x7F000000, &entry), 1) << gGui.LogText();
        const std::string path = Out("12051900_102030_BOOM2_007.WAV");
        const ULK_WAV w = UlkReadWav(path);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.channels, c.format == 2 ? 2 : 1);
        ExpectToolsAccept(path, w);
    }
    // Parts of a split: each one valid.
    Build(0, 3 * 512 + 77);
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 44100);
    // The same depth and rate as the last loop case, but the 1000 passed here splits the segment
    // into four files, and each one is checked on its own.
    ASSERT_EQ(Ulk2WAV(1, 1, 24, 1000, &entry), 1) << gGui.LogText();
    const std::vector<std::string> parts = UlkOutputFiles("BOOM2");
    EXPECT_EQ(parts.size(), 4u);
    for (const std::string& f : parts)
        ExpectToolsAccept(Out(f), UlkReadWav(Out(f)));
}

TEST_F(UlkConvertTest, FullDiskFailsTheSegmentVisibly)
{
    Build(0, 3 * 512);
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 32000);
    KivMakeDir(JoinPath(cmdFlags.outputFolder, "BOOM2").c_str());
    // Writes to /dev/full fail with a no-space error, so the converter's write fails under the
    // expected file name.
    ASSERT_EQ(symlink("/dev/full", Out("12051900_102030_BOOM2_007.WAV").c_str()), 0);
    ASSERT_EQ(OpenSoundReportFile(cmdFlags.outputFolder, "BOOM2"), 0);
    EXPECT_EQ(Ulk2WAV(1, 1, 24, 0x7F000000, &entry), -1);
    CloseSoundReportFile();
    EXPECT_FALSE(gGui.errorBoxes.empty()) << gGui.LogText();
    // The failed segment must leave no line in the sound report.
    EXPECT_EQ(ReadTextFile(Out("SoundReport_BOOM2.csv")).find("BOOM2007"), std::string::npos);
}

TEST_F(UlkConvertTest, ShortWriteStillGetsTheHeaderOfWhatReachedTheFile)
{
    Build(0, 3 * 512);
    std::vector<int32_t> l, r;
    // Decodes the left channel beforehand so it can be compared with what survives in the cut
    // file.
    UlkDecodeSegment(ring, seg, 0, seg.sizeLBA, &l, &r);
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 32000);
    // The file may grow to the header, 36801 frames and two bytes of the next one.
    const rlim_t limit = 4096 + 3 * 36801 + 2;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the test
    // process.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = Ulk2WAV(1, 1, 24, 0x7F000000, &entry);
    // The limit and the handler are restored before any assertion, so an early return cannot leave
    // them set.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(gGui.errorBoxes.empty()) << gGui.LogText();
    const std::string path = Out("12051900_102030_BOOM2_007.WAV");
    // The frame cut short is gone but for its first byte, the pad behind the odd data.
    EXPECT_EQ(FileSize(path), (long long)limit - 1);
    const ULK_WAV w = UlkReadWav(path);
    ASSERT_TRUE(w.ok);
    // 36801 frames of 3 bytes make 110403 data bytes, an odd count, so one pad byte follows: 4096
    // + 110403 + 1 = limit - 1.
    ASSERT_EQ(w.data.size(), (size_t)3 * 36801);
    l.resize(36801);
    EXPECT_TRUE(w.data == UlkPcmBytes(l, NULL, 24));
    std::string out;
    EXPECT_EQ(RunCommand("sndfile-info " + Quote(path), &out), 0) << out;
    EXPECT_NE(out.find("Frames      : 36801\n"), std::string::npos) << out;
}

}  // namespace
