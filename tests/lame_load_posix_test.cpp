// Loading libmp3lame from the application bundle, which in the plain POSIX build is the
// folder of this program: a missing library, libraries that lack one of the bound
// functions, and the real one, in turn within one process.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lame_testkit.h"
#include "kivplatform.h"
#include "lameencoder.h"
#include "macshims.h"
#include "recording_gui.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

std::string LibraryPlace()
{
    return LameProgramFolder() + "/Contents/Frameworks/libmp3lame64bit.dylib";
}

// Puts a link to target at the bundle's library place, or nothing when target is empty.
void PlaceLibrary(const std::string& target)
{
    std::error_code ec;
    fs::remove(LibraryPlace(), ec);
    if (target.empty())
        return;
    fs::create_directories(fs::path(LibraryPlace()).parent_path());
    fs::create_symlink(target, LibraryPlace());
}

bool Mapped(const std::string& path)
{
    return ReadTextFile("/proc/self/maps").find(path) != std::string::npos;
}

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

TEST(LameLoad, BundleIsTheProgramFolder)
{
    char buf[KIV_PATH_MAX];
    ASSERT_EQ(MacBundlePath(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf), LameProgramFolder());
    // A place too small for the path gives nothing rather than a cut path.
    char small[8];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(MacBundlePath(small, sizeof small), -1);
    EXPECT_STREQ(small, "");

    char text[] = "seg\xe9_a1";
    EXPECT_STREQ(strupr(text), "SEG\xe9_A1");
    errno = ENOSPC;
    EXPECT_EQ(GetLastError(), ENOSPC);
}

int OpenOnce(const std::string& path)
{
    LameEncoder enc;
    return enc.Open(path.c_str(), 48000, 0);
}

TEST(LameLoad, MissingThenIncompleteThenFound)
{
    ASSERT_STRNE(KIV_LIBMP3LAME, "") << "libmp3lame.so.0 was not found at configure time";
    std::string dir = ScratchDir("load");
    std::string out = JoinPath(dir, "load.mp3");
    GuiReset();

    // No library: reported at every Open, since nothing is kept of a failed load.
    PlaceLibrary("");
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenOnce(out), -1);
    EXPECT_EQ(OpenOnce(out), -1);
    std::string debug = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(debug, "Lame library: " + LibraryPlace() + "\n"), 2) << debug;
    std::vector<std::string> missing(2, "Unable to find the Lame MP3 Encoder");
    EXPECT_EQ(gGui.errorBoxes, missing);
    EXPECT_FALSE(FileExists(out));

    // A library without one of the functions is refused and closed again.
    std::stringstream stubs(KIV_LAME_STUBS);
    std::string omitted;
    while (std::getline(stubs, omitted, ',')) {
        SCOPED_TRACE(omitted);
        std::string stub = std::string(KIV_LAME_STUB_DIR) + "/lamestub_" + omitted + ".so";
        ASSERT_TRUE(FileExists(stub));
        GuiReset();
        PlaceLibrary(stub);
        EXPECT_EQ(OpenOnce(out), -1);
        EXPECT_EQ(gGui.errorBoxes, std::vector<std::string>{"Failed to load Lame MP3 Encoder"});
        EXPECT_FALSE(Mapped(stub));
    }

    // The real library: loaded once, then kept for every later encoder.
    GuiReset();
    PlaceLibrary(KIV_LIBMP3LAME);
    for (int i = 0; i < 2; i++) {
        LameEncoder enc;
        ASSERT_EQ(enc.Open(out.c_str(), 48000, 0), 0);
        std::vector<int16_t> pcm(4800);
        EXPECT_EQ(enc.Write(pcm.data(), 4800), 0);
        EXPECT_EQ(enc.Close(), 0);
    }
    EXPECT_TRUE(gGui.errorBoxes.empty());
    std::string log = gGui.LogText();
    EXPECT_EQ(CountOf(log, "MP3 Encoder Lame Version 3."), 1) << log;
    EXPECT_TRUE(LameScanFrames(ReadBinaryFile(out)).complete);
}

}  // namespace
