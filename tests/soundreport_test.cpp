// The sound report: a small run byte for byte against a golden file, and its failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "disk.h"
#include "entry_text.h"
#include "recording_gui.h"
#include "scratch.h"
#include "soundreport.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {


std::string Golden(const std::string& name)
{
    const char* root = getenv("KIV_SOURCE_DIR");
    std::string text = ReadTextFile(std::string(root ? root : "") + "/tests/golden/" + name);
#ifdef _WIN32
    // The report is a text file: CR LF line ends on Windows.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = crlf;
#endif
    return text;
}

std::string ReportOf(const std::string& out, const char* folderName)
{
    const std::vector<uint8_t> b =
        ReadBinaryFile(out + "/" + folderName + "/SoundReport_" + folderName + ".csv");
    return std::string(b.begin(), b.end());
}

class SoundReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiReset();
        out = ScratchDir("report");
        ASSERT_TRUE(DirExists(out));
        std::string sub = JoinPath(out, "SC01");
        ASSERT_EQ(0, KivMakeDir(sub.c_str()));
    }
    void TearDown() override { CloseSoundReportFile(); }
    std::string out;
};

// Three segments: tracks 1 and 3 named; cells with a comma, a quote and a line break; an
// invalid frame-rate index, a sample rate of 0 and a scene that fills its whole field.
TEST_F(SoundReport, SmallRunMatchesGolden)
{
    ASSERT_EQ(0, OpenSoundReportFile(out.c_str(), "SC01"));
    ASSERT_NE(nullptr, srfile);

    GENERIC_DIR a;
    memset(&a, 0, sizeof a);
    a.SegIndex = 7;
    a.ChannelCount = 3;
    a.FrameRateIndex = 2;
    a.SampleRate = 48000;
    a.TimeCode = 172823040;
    a.UserBits = 0x12251500;
    a.SamplesPerChunk = 16;
    a.SizeChunks = 90000;  // 1,440,000 samples: 30 s
    a.ChMask = 0x5;
    SET_TEXT(a.Scene, "12A");
    SET_TEXT(a.Take, "3");
    SET_TEXT(a.TrackName[0], "Boom");
    SET_TEXT(a.TrackName[1], "Hidden");
    SET_TEXT(a.TrackName[2], "Lav 1");
    EXPECT_EQ(0, AppendSoundReportFile("SC01", 24, &a, 48000));

    GENERIC_DIR b;
    memset(&b, 0, sizeof b);
    b.SegIndex = 8;
    b.ChannelCount = 2;
    b.FrameRateIndex = 3;
    b.SampleRate = 48000;
    b.SamplesPerChunk = 1;
    b.SizeChunks = 2879999;  // 59.99 s: 59 whole seconds
    b.ChMask = 0x800001;
    SET_TEXT(b.Scene, "a,b");
    SET_TEXT(b.Take, "T\"2");
    SET_TEXT(b.Note, "line1\nline2");
    SET_TEXT(b.TrackName[0], "x");
    SET_TEXT(b.TrackName[23], "last, one");
    EXPECT_EQ(0, AppendSoundReportFile("SC01", 24, &b, 48000));

    GENERIC_DIR c;
    memset(&c, 0, sizeof c);
    c.SegIndex = 123;
    c.ChannelCount = 1;
    c.FrameRateIndex = 9;
    c.SampleRate = 0;
    c.SamplesPerChunk = 16;
    c.SizeChunks = 1000;
    memcpy(c.Scene, "ABCDEFGHIJKLMNOP", 16);  // no terminator inside the field
    SET_TEXT(c.Take, "TK");
    EXPECT_EQ(0, AppendSoundReportFile("SC01", 16, &c, 32000));

    EXPECT_EQ(0, CloseSoundReportFile());
    EXPECT_EQ(nullptr, srfile);
    EXPECT_EQ(Golden("soundreport_SC01.csv"), ReportOf(out, "SC01"));
    EXPECT_TRUE(gGui.errorBoxes.empty());
}

TEST_F(SoundReport, ReopenEmptiesTheReport)
{
    ASSERT_EQ(0, OpenSoundReportFile(out.c_str(), "SC01"));
    GENERIC_DIR a;
    memset(&a, 0, sizeof a);
    AppendSoundReportFile("SC01", 0, &a, 48000);
    EXPECT_EQ(0, CloseSoundReportFile());
    EXPECT_EQ(0, CloseSoundReportFile());  // nothing open: nothing to do
    ASSERT_EQ(0, OpenSoundReportFile(out.c_str(), "SC01"));
    EXPECT_EQ(0, CloseSoundReportFile());
    const std::string report = ReportOf(out, "SC01");
    size_t lines = 0;
    for (char ch : report)
        lines += ch == '\n';
    EXPECT_EQ(2u, lines) << "banner and heads only";
}

TEST_F(SoundReport, MissingFolderFailsOnceAndTheRunGoesOn)
{
    EXPECT_EQ(-1, OpenSoundReportFile(out.c_str(), "NOPE"));
    EXPECT_EQ(nullptr, srfile);
    ASSERT_EQ(1u, gGui.errorBoxes.size());
    EXPECT_EQ("could not open " + out + "/NOPE/SoundReport_NOPE.csv for writing", gGui.errorBoxes[0]);
    GENERIC_DIR a;
    memset(&a, 0, sizeof a);
    EXPECT_EQ(0, AppendSoundReportFile("NOPE", 0, &a, 48000));
    EXPECT_EQ(0, CloseSoundReportFile());
    EXPECT_EQ(1u, gGui.errorBoxes.size());
}

#ifndef _WIN32
// A report on a full disk: the failure is reported once, not lost.
TEST_F(SoundReport, WriteErrorsAreReported)
{
    const std::string link = JoinPath(JoinPath(out, "SC01"), "SoundReport_SC01.csv");
    ASSERT_EQ(0, symlink("/dev/full", link.c_str()));
    ASSERT_EQ(0, OpenSoundReportFile(out.c_str(), "SC01"));
    GENERIC_DIR a;
    memset(&a, 0, sizeof a);
    int failed = 0;
    for (int i = 0; i < 200; i++)  // past the stream's buffer
        failed |= AppendSoundReportFile("SC01", 0, &a, 48000) != 0;
    failed |= CloseSoundReportFile() != 0;
    EXPECT_TRUE(failed);
    EXPECT_EQ(nullptr, srfile);
    ASSERT_EQ(1u, gGui.errorBoxes.size());
    EXPECT_EQ("could not write to " + out + "/SC01/SoundReport_SC01.csv", gGui.errorBoxes[0]);
}
#endif

} // namespace
