// Progress: scaling into the bar, clamping, the status text and the Stop answer.
#include <gtest/gtest.h>

#include <string>

#include "progress.h"
#include "recording_gui.h"

namespace {

TEST(Progress, TotalScaledBelow65536)
{
    struct CASE {
        int64_t total;
        unsigned long maximum;
        unsigned long positionOfTotal;  // the bar position when all of it is done
    } cases[] = {
        {0, 0, 0},
        {65535, 65535, 65535},
        {65536, 32768, 32768},
        {200000, 50000, 50000},
        {-5, 0, 0},
        {1ll << 47, 32768, 32768},          // factor 2^32
        {(1ll << 62) + 12345, 32768, 32768}, // factor 2^47
    };
    for (const CASE& c : cases) {
        GuiReset();
        ProgressStart(c.total, "B");
        ASSERT_EQ(1u, gGui.maxima.size());
        EXPECT_EQ(c.maximum, gGui.maxima[0]) << c.total;
        ProgressItemStart("all", c.total);
        EXPECT_EQ(1, ProgressItemPosition(c.total));
        EXPECT_EQ(c.positionOfTotal, gGui.positions.back()) << c.total;
        EXPECT_LE(gGui.positions.back(), gGui.maxima[0]);
    }
}

TEST(Progress, PositionsAreClampedToItemAndTotal)
{
    GuiReset();
    ProgressStart(1000, "B");
    ProgressItemStart("seg 1", 600);
    EXPECT_EQ("seg 1\n", gGui.LogText());
    ProgressItemPosition(100);
    ProgressItemPosition(5000);  // past the item: counts as the item
    ProgressItemPosition(-7);    // before it: counts as 0
    ProgressItemEnd();
    ProgressItemStart("seg 2", 700);  // more than the total has left
    ProgressItemPosition(700);
    ProgressItemEnd();
    ProgressItemStart("seg 3", -1);  // negative size counts as 0
    ProgressItemPosition(50);
    EXPECT_EQ((std::vector<unsigned long>{100, 600, 0, 1000, 1000}), gGui.positions);
    EXPECT_EQ("seg 1 (0.1KB of 1.0KB)", gGui.progressTexts[0]);
    EXPECT_EQ("seg 2 (1.0KB of 1.0KB)", gGui.progressTexts[3]);
}

// Before any ProgressStart (or after a total of 0) a position divides safely.
TEST(Progress, PositionWithoutStart)
{
    GuiReset();
    ProgressStart(0, "B");
    ProgressItemStart("x", 10);
    EXPECT_EQ(1, ProgressItemPosition(5));
    EXPECT_EQ(0u, gGui.positions.back());
}

TEST(Progress, StopAnswerReportsOnceAndReturnsZero)
{
    GuiReset();
    gGui.stopAtUpdate = 2;
    ProgressStart(100, "B");
    ProgressItemStart("seg", 100);
    EXPECT_EQ(1, ProgressItemPosition(10));
    EXPECT_EQ(0, ProgressItemPosition(20));
    ASSERT_EQ(1u, gGui.errorBoxes.size());
    EXPECT_EQ("Aborted by user\n", gGui.errorBoxes[0]);
    EXPECT_EQ("seg\nAborted by user\n", gGui.LogText());
}

TEST(Progress, BytesToHuman)
{
    struct CASE {
        int64_t value;
        const char* units;
        const char* want;
    } cases[] = {
        {1048575, "B", "1024.0KB"},  {1048576, "B", "1.0MB"},        {1073741824, "B", "1.0GB"},
        {-2048, "B", "-2.0KB"},      {1536, "bytes", "1.5Kbytes"},   {(1ll << 40) * 3, "B", "3072.0GB"},
    };
    char out[64];
    for (const CASE& c : cases) {
        ProgressStart(0, c.units);
        BytesToHuman(c.value, out, sizeof out);
        EXPECT_STREQ(c.want, out) << c.value;
    }
    BytesToHuman(1048576, out, 4);
    EXPECT_STREQ("1.0", out);
}

} // namespace
