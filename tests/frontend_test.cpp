// The window-free pieces of the Windows converter: log line ends, the progress percent, the
// option dialogs' readings, the segment list rows and the check answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag.h"
#include "disk.h"
#include "disk_fill.h"
#include "frontend.h"

namespace {

std::string LineEnds(const char* text)
{
    // Starts out non-empty to show that the converter replaces the output string rather than
    // appending to it.
    std::string out = "left over";
    FrontLogLineEnds(text, &out);
    return out;
}

TEST(FrontLog, LineEnds)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"x\n", "x\r\n"},
        {"x\nx\n", "x\r\nx\r\n"},
        {"one\r\ntwo", "one\r\ntwo"},       // a pair stays one pair
        {"one\rtwo", "one\rtwo"},           // a lone carriage return stays
        {"\r\r\n", "\r\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"no line end", "no line end"},
        {"", ""},
        {"end\r", "end\r"},
    };
    // Only a lone "\n" becomes "\r\n"; an existing "\r\n" and a lone "\r" are left as they are.
    for (const auto& c : cases)
        EXPECT_EQ(LineEnds(c.in), c.out) << c.in;
}

TEST(FrontLog, ALogOfLineFeedsDoublesWithoutLoss)
{
    // 511 line feeds turn into 1022 characters, all of them kept.
    const std::string text(511, '\n');
    std::string expected;
    for (int i = 0; i < 511; i++)
        expected += "\r\n";
    EXPECT_EQ(LineEnds(text.c_str()), expected);
}

void Format(char* buf, int size, const char* format, ...)
{
    // Packs the variadic arguments into a va_list, the form FrontFormat takes.
    va_list args;
    va_start(args, format);
    FrontFormat(buf, size, format, args);
    va_end(args);
}

TEST(FrontLog, FormatCutsAt511AndEnds)
{
    char buf[512];
    // Filling with 'z' first shows that the terminator is written by FrontFormat itself.
    memset(buf, 'z', sizeof buf);
    const std::string text(600, 'a');
    Format(buf, sizeof buf, "%s", text.c_str());
    // 600 characters are cut to 511 plus a terminator, within the 512-byte buffer.
    EXPECT_EQ(strlen(buf), 511u);
    Format(buf, sizeof buf, "%d items", 42);
    EXPECT_STREQ(buf, "42 items");
}

TEST(FrontProgress, Percent)
{
    const struct {
        uint32_t position, maximum;
        int percent;
    } cases[] = {
        {0, 100, 0},
        {50, 100, 50},
        {99, 100, 99},
        {100, 100, 100},
        {150, 100, 100},  // above the maximum: full
        {7, 0, -1},       // no maximum: bar unchanged
        {1, 3, 33},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
        {0x80000000u, 0xFFFFFFFFu, 50},  // 32-bit arithmetic would overflow
        {65535, 65535, 100},
    };
    // The cases show: positions past the maximum give 100, a zero maximum gives -1, and fractions
    // are cut down (1 of 3 gives 33). 0x80000000 × 100 needs more than 32 bits, so the product
    // must be computed wider to get 50.
    for (const auto& c : cases)
        EXPECT_EQ(FrontProgressPercent(c.position, c.maximum), c.percent) << c.position << " of " << c.maximum;
}

TEST(FrontOptions, RadioGroups)
{
    // A stored value checks its button; a value outside the group checks none.
    EXPECT_EQ(OptionRadioToCheck(0, 1022, 4), 1022);
    // The checked ID is the first ID plus the value (1022 + 3 = 1025); values outside 0..count-1
    // give 0.
    EXPECT_EQ(OptionRadioToCheck(3, 1022, 4), 1025);
    EXPECT_EQ(OptionRadioToCheck(4, 1022, 4), 0);
    EXPECT_EQ(OptionRadioToCheck(-1, 1022, 4), 0);
    EXPECT_EQ(OptionRadioToCheck(1, 1026, 2), 1027);

    const bool none[4] = {false, false, false, false};
    const bool third[4] = {false, false, true, false};
    const bool two[4] = {false, true, false, true};
    EXPECT_EQ(OptionRadioFromChecks(none, 4), 0);
    EXPECT_EQ(OptionRadioFromChecks(third, 4), 2);
    // The index of the first checked button is returned, and 0 when none is checked.
    EXPECT_EQ(OptionRadioFromChecks(two, 4), 1);
}

TEST(FrontOptions, Tracks)
{
    bool checked[OPTION_TRACKS] = {};
    EXPECT_EQ(OptionTracksFromChecks(checked), 0u);
    checked[0] = checked[23] = true;
    // Track i maps to bit i: tracks 0 and 23 give 0x800001, and all 24 give 0xFFFFFF.
    EXPECT_EQ(OptionTracksFromChecks(checked), 0x800001u);
    for (bool& c : checked)
        c = true;
    EXPECT_EQ(OptionTracksFromChecks(checked), 0xFFFFFFu);

    EXPECT_TRUE(OptionTrackChecked(0x800001, 0));
    EXPECT_TRUE(OptionTrackChecked(0x800001, 23));
    EXPECT_FALSE(OptionTrackChecked(0x800001, 1));
    EXPECT_FALSE(OptionTrackChecked(-1, 24));  // bits above the 24 tracks are no boxes
}

class SegmentRows : public ::testing::Test {
protected:
    void SetUp() override { DiskResetAll(); }
    void TearDown() override
    {
        DiskResetAll();
        EXPECT_EQ(Head, nullptr);
    }
    // Folder `num` named name with `count` used entries.
    static void Folder(DISK* d, int num, const char* name, int count)
    {
        // The array is one longer than count because entry 0 is never listed.
        GENERIC_DIR* e = FillFolder(d, num, name, count, count + 1);
        for (int i = 1; i <= count; i++)
            e[i] = FillEntry((uint16_t)i);
    }
};

TEST_F(SegmentRows, TwoFoldersOfThree)
{
    DISK* d = FillDisk("/cards/A", 1);
    ASSERT_NE(d, nullptr);
    Folder(d, 1, "DAY1", 3);
    Folder(d, 4, "DAY2", 3);
    std::vector<SEGMENT_ROW> rows;
    SegmentListRows(&rows);
    // Two folder rows plus six segment rows.
    ASSERT_EQ(rows.size(), 8u);
    const struct {
        bool leaf;
        int level, data;
        const char* first;
    } expected[] = {
        {false, 0, -1, "DAY1"}, {true, 1, 0, "Segment 1"}, {true, 1, 1, "Segment 2"}, {true, 1, 2, "Segment 3"},
        {false, 0, -1, "DAY2"}, {true, 1, 3, "Segment 1"}, {true, 1, 4, "Segment 2"}, {true, 1, 5, "Segment 3"},
    };
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].leaf, expected[i].leaf);
        EXPECT_EQ(rows[i].level, expected[i].level);
        EXPECT_EQ(rows[i].data, expected[i].data);
        ASSERT_FALSE(rows[i].columns.empty());
        EXPECT_EQ(rows[i].columns[0], expected[i].first);
        // Folder rows have one column, level 0 and data -1; segment rows have level 1, all
        // SEGMENT_COLUMNS columns, and their flat segment index as data.
        EXPECT_EQ(rows[i].columns.size(), rows[i].leaf ? (size_t)SEGMENT_COLUMNS : 1u);
    }
    // The segment columns are the engine's property texts, in the column order.
    for (int c = 0; c < SEGMENT_COLUMNS; c++)
        EXPECT_EQ(rows[5].columns[(size_t)c], DiskSegmentProperty(3, gSegmentColumnProperties[c])) << c;
    EXPECT_EQ(rows[5].columns[5], "/cards/A");
}

TEST_F(SegmentRows, UnnamedFolderStillGetsARowAndItsSegmentsStandAlone)
{
    DISK* d = FillDisk("/cards/A", 1);
    ASSERT_NE(d, nullptr);
    Folder(d, 0, "", 2);
    Folder(d, 2, "NAMED", 1);
    std::vector<SEGMENT_ROW> rows;
    SegmentListRows(&rows);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_FALSE(rows[0].leaf);
    EXPECT_EQ(rows[0].columns[0], "");
    EXPECT_EQ(rows[1].level, 0);
    EXPECT_EQ(rows[2].level, 0);
    EXPECT_EQ(rows[3].columns[0], "NAMED");
    // Segments under a folder with an empty name sit at level 0, while those under a named folder
    // stay at level 1, with flat index data continuing at 2.
    EXPECT_EQ(rows[4].level, 1);
    EXPECT_EQ(rows[4].data, 2);
}

TEST_F(SegmentRows, NothingLoadedNoRows)
{
    std::vector<SEGMENT_ROW> rows(3);
    // Any rows already present are cleared, even when nothing is loaded.
    SegmentListRows(&rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(SegmentRows, CheckAnswers)
{
    DISK* d = FillDisk("/cards/A", 1);
    ASSERT_NE(d, nullptr);
    Folder(d, 1, "DAY1", 2);
    DiskSegmentUnselectAll();

    // A state of -1 only reads the current tick, 0 and 1 set it, and 2 (mixed) selects and is
    // returned unchanged.
    EXPECT_EQ(SegmentCheckAnswer(false, -1, 1), -1);  // folders are the tree list's own
    EXPECT_EQ(SegmentCheckAnswer(true, 1, -1), 0);
    EXPECT_EQ(SegmentCheckAnswer(true, 1, 1), 1);
    EXPECT_STREQ(DiskSegmentProperty(1, "Selected"), "1");
    EXPECT_EQ(SegmentCheckAnswer(true, 1, -1), 1);
    EXPECT_STREQ(DiskSegmentProperty(0, "Selected"), "0");
    EXPECT_EQ(SegmentCheckAnswer(true, 0, 2), 2);  // mixed selects
    EXPECT_STREQ(DiskSegmentProperty(0, "Selected"), "1");
    EXPECT_EQ(SegmentCheckAnswer(true, 0, 0), 0);
    EXPECT_STREQ(DiskSegmentProperty(0, "Selected"), "0");
    // A row without a segment only asks, and an empty property is no tick.
    EXPECT_EQ(SegmentCheckAnswer(true, -1, 1), 0);
    EXPECT_EQ(SegmentCheckAnswer(true, 99, -1), 0);
}

}  // namespace
