// The print functions, the break-point report, the run log files and the tracking allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "diag.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"

namespace {

using DiagTest = ScratchTest;

// The search restarts one past each hit, so overlapping matches are counted; no match gives 0.
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

TEST_F(DiagTest, BrkptLevels)
{
    ASSERT_EQ(InitDebugStuff("info.txt"), DEBUG_OPEN_OK);
    int32_t before = gDebugCounter;

    testing::internal::CaptureStderr();
    // Level 0 reports a warning and level 5 an error; with no arguments the tag NoBrkString is
    // used at level 0.
    brkpt(0, "TAG_W");
    brkpt(5, "TAG_E");
    brkpt();
    std::string err = testing::internal::GetCapturedStderr();
    // The files are closed before the log is read so that every write is in it.
    CleanupDebugStuff();

    std::string log = ReadTextFile("info.txt");
    // A warning reaches the log twice (information and debug copy) and once as BRKPT.
    EXPECT_EQ(CountOf(log, "WARNING:(0,<TAG_W>)\n"), 2);
    EXPECT_EQ(CountOf(log, "BRKPT(0,<TAG_W>)\n"), 1);
    // An error reaches standard error, the log and the window, and opens one box.
    EXPECT_EQ(CountOf(log, "ERROR(5,<TAG_E>)\n"), 1);
    EXPECT_EQ(CountOf(log, "BRKPT(5,<TAG_E>)\n"), 1);
    EXPECT_NE(err.find("ERROR(5,<TAG_E>)\n"), std::string::npos);
    EXPECT_EQ(CountOf(log, "WARNING:(0,<NoBrkString>)\n"), 2);

    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_EQ(gGui.errorBoxes[0], "ERROR(5,<TAG_E>)\n");
    std::vector<std::string> expectLog = {"WARNING:(0,<TAG_W>)\n", "ERROR(5,<TAG_E>)\n",
                                          "WARNING:(0,<NoBrkString>)\n"};
    EXPECT_EQ(gGui.log, expectLog);
    // Each break-point call raises the counter by one.
    EXPECT_EQ(gDebugCounter, before + 3);
}

TEST_F(DiagTest, WhereEachPrintGoes)
{
    ASSERT_EQ(InitDebugStuff("info.txt"), DEBUG_OPEN_OK);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // dprintf goes only to stdout and the log file; iprintf goes to stderr, the file and the
    // window log; eprintf adds an error box.
    dprintf("debug %d\n", 1);
    iprintf("info %s\n", "x");
    eprintf("error %d\n", 3);
    iprintf("%s", "100% done\n");  // finished text with a percent sign
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    CleanupDebugStuff();

    EXPECT_EQ(out, "debug 1\n");
    EXPECT_EQ(err, "info x\nerror 3\n100% done\n");
    // The file receives all four messages in call order.
    EXPECT_EQ(ReadTextFile("info.txt"), "debug 1\ninfo x\nerror 3\n100% done\n");
    std::vector<std::string> expectLog = {"info x\n", "error 3\n", "100% done\n"};
    EXPECT_EQ(gGui.log, expectLog);
    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_EQ(gGui.errorBoxes[0], "error 3\n");
}

TEST_F(DiagTest, MessagesAreCutAt511Characters)
{
    // No log file is opened here, yet messages still reach stderr and the window; 700 characters
    // are cut to 511, and stderr gets two cut copies with no newline.
    std::string longText(700, 'a');
    testing::internal::CaptureStderr();
    iprintf("%s", longText.c_str());
    eprintf("%s", longText.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(gGui.log.size(), 2u);
    EXPECT_EQ(gGui.log[0], std::string(511, 'a'));
    EXPECT_EQ(gGui.errorBoxes.at(0), std::string(511, 'a'));
    EXPECT_EQ(err, std::string(511 * 2, 'a'));
}

TEST_F(DiagTest, LogAppendsAcrossRunsAndTCoutStartsEmpty)
{
    for (int run = 1; run <= 2; run++) {
        ASSERT_EQ(InitDebugStuff("info.txt"), DEBUG_OPEN_OK);
        // The stale line never reaches info.txt and TCout.m is empty after the next open, so each
        // open starts the telemetry file afresh while info.txt is appended to.
        fputs("stale telemetry\n", DebugOutFile);
        testing::internal::CaptureStdout();
        dprintf("run %d\n", run);
        testing::internal::GetCapturedStdout();
        CleanupDebugStuff();
        // Cleanup sets both file pointers back to null.
        EXPECT_EQ(InfoOutFile, nullptr);
        EXPECT_EQ(DebugOutFile, nullptr);
        ASSERT_EQ(InitDebugStuff("info.txt"), DEBUG_OPEN_OK);
        CleanupDebugStuff();
        EXPECT_EQ(FileSize("TCout.m"), 0);
    }
    EXPECT_EQ(ReadTextFile("info.txt"), "run 1\nrun 2\n");
}

TEST_F(DiagTest, OpenFailuresAreToldApart)
{
    // The log cannot be made inside a folder that does not exist.
    testing::internal::CaptureStderr();
    // A missing folder yields DEBUG_OPEN_INFO_FAILED with an " Open <" message on stderr, and
    // neither file stays open.
    EXPECT_EQ(InitDebugStuff(JoinPath("missing", "info.txt").c_str()), DEBUG_OPEN_INFO_FAILED);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" Open <"), std::string::npos);
    EXPECT_EQ(InfoOutFile, nullptr);
    EXPECT_EQ(DebugOutFile, nullptr);

    // A folder named TCout.m blocks only the telemetry file: the log stays usable.
    ASSERT_TRUE(std::filesystem::create_directory("TCout.m"));
    testing::internal::CaptureStderr();
    // Only the telemetry open fails, so InfoOutFile stays open and cleanup is still needed.
    EXPECT_EQ(InitDebugStuff("info.txt"), DEBUG_OPEN_TCOUT_FAILED);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" Open <TCout.m> failed (err="), std::string::npos);
    EXPECT_NE(InfoOutFile, nullptr);
    CleanupDebugStuff();
}

TEST(MemAlloc, ListAndTotals)
{
    int64_t allocs = TotalAllocations, bytes = TotalAllocated;
    MEMALLOC_HEADER* oldHead = Head;

    // The header sits directly before the returned pointer and stores only the file name after the
    // last slash or backslash; each new block becomes Head.
    void* a = MemAllocEx(10, "C:\\src\\kiv\\mirror.cpp", 11);
    void* b = MemAllocEx(20, "/home/x/ulk.cpp", 22);
    void* c = MemAllocEx(30, "plain.cpp", 33);
    ASSERT_TRUE(a && b && c);
    MEMALLOC_HEADER* ha = (MEMALLOC_HEADER*)a - 1;
    MEMALLOC_HEADER* hb = (MEMALLOC_HEADER*)b - 1;
    MEMALLOC_HEADER* hc = (MEMALLOC_HEADER*)c - 1;
    EXPECT_STREQ(ha->File, "mirror.cpp");
    EXPECT_STREQ(hb->File, "ulk.cpp");
    EXPECT_STREQ(hc->File, "plain.cpp");
    EXPECT_EQ(ha->Line, 11);
    EXPECT_EQ(hb->Size, 20);
    EXPECT_EQ(ha->Magic, MEMALLOC_MAGIC);
    // The returned pointer is 16-byte aligned.
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    EXPECT_EQ(Head, hc);
    EXPECT_EQ(TotalAllocations, allocs + 3);
    // The byte total adds the requested sizes: 10 + 20 + 30 = 60.
    EXPECT_EQ(TotalAllocated, bytes + 60);

    MemFreeEx(b, __FILE__, __LINE__);  // the middle block: its neighbours join
    EXPECT_EQ(hc->Older, ha);
    EXPECT_EQ(ha->Newer, hc);
    MemFreeEx(c, __FILE__, __LINE__);  // the newest: the one before becomes Head
    EXPECT_EQ(Head, ha);
    EXPECT_EQ(ha->Newer, nullptr);
    MemFreeEx(a, __FILE__, __LINE__);
    // Freeing all three blocks puts Head back to what it was before the test.
    EXPECT_EQ(Head, oldHead);
    EXPECT_EQ(TotalAllocations, allocs + 3);  // totals are not lowered by a free

    MemFreeEx(NULL, __FILE__, __LINE__);  // nothing happens
    EXPECT_EQ(Head, oldHead);
}

TEST(MemAlloc, CallocZeroesAndRefusesOverflow)
{
    // The stored size is the product 4 * 8 = 32, and every byte starts at zero.
    uint8_t* p = (uint8_t*)MemCallocEx(4, 8, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(((MEMALLOC_HEADER*)p - 1)->Size, 32);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(p[i], 0);
    MemFreeEx(p, __FILE__, __LINE__);

    int64_t allocs = TotalAllocations;
    // A 65536 by 65536 request and negative sizes return null without being counted.
    EXPECT_EQ(MemCallocEx(65536, 65536, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemCallocEx(-1, 8, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemAllocEx(-5, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(TotalAllocations, allocs);
}

}  // namespace
