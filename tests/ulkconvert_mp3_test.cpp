// Transmitter segments to MP3 on both builds (the Windows one through lame_enc.dll): a
// one-channel stream, a two-channel stream mixed into mono, and one kept in stereo. The
// files are decoded and checked by the native tools (tests/lame_win_check.sh), right here
// in the native build and after the Windows test has run under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "converters.h"
#include "kivmain.h"
#include "lame_testkit.h"
#include "recording_gui.h"
#include "scratch.h"
#include "ulkconvcheck.h"

namespace {

const char* const kCheckList = "lame_win_check.txt";

TEST_F(UlkConvertTest, Mp3MonoMixedAndStereo)
{
#ifdef _WIN32
    if (!FileExists(JoinPath(LameProgramFolder(), "lame_enc.dll")))
        GTEST_SKIP() << "lame_enc.dll was not built for this build folder (see lame/build.failed)";
#endif
    struct CASE {
        const char* name;
        int format, type, rate, channels;
        double rightFreq;
    } cases[] = {{"mono.mp3", 0, MIRROR_MP3, 32000, 1, 3000.0},
                 {"mixed.mp3", 2, MIRROR_MP3_MONO, 48000, 1, 1000.0},
                 {"stereo.mp3", 2, MIRROR_MP3, 48000, 2, 3000.0},
                 {"stamped.mp3", 0, MIRROR_MP3_MONO, 48048, 1, 3000.0}};
    std::string list;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.format, 3 * 512 + 5, 0, c.rightFreq);
        UlkConvertSetup(c.type, 16, c.rate);
        ASSERT_EQ(Ulk2WAV(1, 1, 16, 1000, &entry), 1) << gGui.LogText();
        const std::vector<std::string> files = UlkOutputFiles("BOOM2");
        // MP3 output never splits.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], "12051900_102030_BOOM2_007.MP3");
        const std::vector<uint8_t> mp3 = ReadBinaryFile(Out(files[0]));
        const MP3_SCAN scan = LameScanFrames(mp3);
        EXPECT_TRUE(scan.complete);
        EXPECT_EQ(scan.mode == 3 ? 1 : 2, c.channels);
        const int rate = c.rate == 48048 ? 48000 : c.rate;
        EXPECT_EQ(scan.sampleRate, rate);
        const long long samples = (long long)entry.SizeChunks * 16 * c.rate / 32000;
        EXPECT_GE((long long)scan.frames * 1152, samples);
        ASSERT_TRUE(WriteBinaryFile(JoinPath(dir, c.name), mp3.data(), mp3.size()));
        char line[160];
        snprintf(line, sizeof line, "%s %d %d 1000 %g %lld SC= TK=\n", c.name, rate, c.channels, c.rightFreq,
                 samples * rate / c.rate - 2000);
        list += line;
    }
    EXPECT_TRUE(gGui.errorBoxes.empty()) << gGui.LogText();
    ASSERT_TRUE(WriteTextFile(JoinPath(dir, kCheckList), list));
#ifndef _WIN32
    const char* source = getenv("KIV_SOURCE_DIR");
    ASSERT_TRUE(source);
    std::string out;
    EXPECT_EQ(RunCommand(std::string("bash '") + source + "/tests/lame_win_check.sh' '" + dir + "'", &out), 0) << out;
#endif
}

}  // namespace
