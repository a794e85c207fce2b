// Recorder segments to MP3 through the run, as a front end drives it, on both builds: the
// Windows one writes through lame_enc.dll, the POSIX one through libmp3lame.
#include <gtest/gtest.h>

#include <string>

#include "diag.h"
#include "disk.h"
#include "lame_testkit.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

TEST(MirrorMp3, SegmentsBecomeCompleteMonoFiles)
{
#ifdef _WIN32
    if (!FileExists(JoinPath(LameProgramFolder(), "lame_enc.dll")))
        GTEST_SKIP() << "lame_enc.dll was not built for this build folder (see lame/build.failed)";
#endif
    for (int outtype : {2, 3}) {
        SCOPED_TRACE(outtype);
        GuiReset();
        DiskResetAll();
        const std::string root = ScratchDir("mp3_" + std::to_string(outtype));
        const SETTINGS s = MirrorSettings(root, outtype, 1, 0x7);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(MirrorLoad(root, MirrorCard(), s), 0);
        int r = MirrorConvert(s);
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(r, 0) << gGui.LogText();
        EXPECT_TRUE(gGui.errorBoxes.empty());
        for (int seg = 1; seg <= 2; seg++) {
            const std::string mp3 = MirrorOut(root, "DAY100" + std::to_string(seg) + ".MP3");
            SCOPED_TRACE(mp3);
            ExpectMirrorMp3(mp3);
            const MP3_SCAN scan = LameScanFrames(ReadBinaryFile(mp3));
            // Every sample is in: the encoder adds at most its delay and a padded last frame.
            EXPECT_GE((long long)scan.frames * 1152, (long long)MIRROR_CARD_SAMPLES);
            EXPECT_LT((long long)scan.frames * 1152, (long long)MIRROR_CARD_SAMPLES + 4 * 1152);
        }
        DiskResetAll();
    }
}

}  // namespace
