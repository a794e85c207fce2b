// Loading "lame_enc.dll" when it is not beside the program: missing everywhere, then on the
// user's desktop without one of the required functions, then the real DLL there. This
// program runs from a folder without the DLL.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "lame_testkit.h"
#include "lameencoder.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

int OpenOnce(const std::string& path)
{
    LameEncoder enc;
    return enc.Open(path.c_str(), 48000, 0);
}

TEST(LameLoadWin, MissingThenIncompleteThenOnTheDesktop)
{
    if (!FileExists(KIV_LAME_DLL))
        GTEST_SKIP() << "lame_enc.dll was not built for this build folder (see lame/build.failed)";
    ASSERT_FALSE(FileExists(JoinPath(LameProgramFolder(), "lame_enc.dll")));

    std::string profile = ScratchDir("profile");
    ASSERT_TRUE(SetEnvironmentVariableA("USERPROFILE", profile.c_str()));
    std::string desktop = JoinPath(profile, "Desktop");
    std::string placed = JoinPath(desktop, "lame_enc.dll");
    std::string out = JoinPath(profile, "load.mp3");
    GuiReset();

    // Nowhere: reported at every Open, since nothing is kept of a failed load.
    EXPECT_EQ(OpenOnce(out), -1);
    EXPECT_EQ(OpenOnce(out), -1);
    std::vector<std::string> missing(2, "Unable to find the Lame MP3 Encoder (lame_enc.dll)");
    EXPECT_EQ(gGui.errorBoxes, missing);
    EXPECT_FALSE(FileExists(out));

    // On the desktop, but without beWriteVBRHeader: refused and released again.
    ASSERT_TRUE(CreateDirectoryA(desktop.c_str(), NULL));
    ASSERT_TRUE(CopyFileA(KIV_LAME_STUB_DLL, placed.c_str(), FALSE));
    GuiReset();
    EXPECT_EQ(OpenOnce(out), -1);
    EXPECT_EQ(gGui.errorBoxes, std::vector<std::string>{"Failed to load Lame MP3 Encoder"});
    EXPECT_EQ(GetModuleHandleA("lame_enc.dll"), (HMODULE)NULL);

    // The real DLL on the desktop: loaded from there, once.
    ASSERT_TRUE(CopyFileA(KIV_LAME_DLL, placed.c_str(), FALSE));
    GuiReset();
    for (int i = 0; i < 2; i++) {
        LameEncoder enc;
        ASSERT_EQ(enc.Open(out.c_str(), 48000, 1), 0);
        std::vector<int16_t> pcm(2 * 4800);
        EXPECT_EQ(enc.Write(pcm.data(), 4800), 4800);
        EXPECT_EQ(enc.Close(), 0);
    }
    EXPECT_TRUE(gGui.errorBoxes.empty());
    ASSERT_EQ(gGui.log.size(), 1u) << gGui.LogText();
    EXPECT_EQ(gGui.log[0].rfind("MP3 Encoder Lame Version 3.100\nDLL version 1.32 (", 0), 0u) << gGui.log[0];
    EXPECT_TRUE(LameScanFrames(ReadBinaryFile(out)).complete);
}

}  // namespace
