// The disk table: slots by path, the flat segment list over several sources, the segment
// properties and selection, and the working-entry listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "diag.h"
#include "disk.h"
#include "disk_fill.h"
#include "recording_gui.h"
#include "scratch.h"
#include "timecode.h"

namespace {

// Captures what dprintf writes to the log file.
struct LOG_CAPTURE {
    // Path of the log file inside the "disklog" scratch directory; Text reads it back from here.
    std::string path;
    LOG_CAPTURE() : path(JoinPath(ScratchDir("disklog"), "info.txt"))
    {
        // Mode "w" truncates the file, so each capture starts empty and Text holds only what was
        // logged during its lifetime.
        InfoOutFile = fopen(path.c_str(), "w");
    }
    ~LOG_CAPTURE() { Close(); }
    void Close()
    {
        if (InfoOutFile)
            fclose(InfoOutFile);
        // Clearing the global after closing makes Close safe to run twice, once from Text and
        // again from the destructor.
        InfoOutFile = nullptr;
    }
    std::string Text()
    {
        // Closing first flushes the buffered writes to disk; reading while the file is still open
        // could miss the last lines.
        Close();
        return ReadTextFile(path);
    }
};

class DiskTable : public ::testing::Test {
protected:
    // Each test starts with no GUI records and an empty disk table, so slot numbers such as
    // AllDisks[0] are predictable.
    void SetUp() override
    {
        GuiReset();
        DiskResetAll();
    }
    void TearDown() override
    {
        // The table is emptied before Head is checked, because resetting is what returns the
        // entries arrays.
        DiskResetAll();
        // Every entries array came from the tracked allocator and went back to it.
        EXPECT_EQ(Head, nullptr);
    }
};

std::string Repeat(char c, int n)
{
    // Builds over-long paths and the full-width texts expected from unterminated card fields.
    return std::string((size_t)n, c);
}

TEST_F(DiskTable, SlotsByPath)
{
    LOG_CAPTURE log;
    // On an empty table the first fill takes AllDisks[0]; the later checks on slot 0 rely on that.
    DISK* a = FillDisk("/cards/A001", 0);
    ASSERT_NE(a, nullptr);
    // FillFolder takes the folder number, a name, the count the folder record claims and the array
    // length; entry 0 of the array is never listed, so one used entry needs an array of 2.
    GENERIC_DIR* e = FillFolder(a, 1, "BOOM", 1, 2);
    e[1] = FillEntry(1);
    EXPECT_EQ(DiskSegmentCount(), 1);

    // The same folder again takes the same slot and starts it afresh.
    EXPECT_EQ(DiskAllocate("/cards/A001"), a);
    // Allocating an existing path drops the slot's folders, so the one segment listed before
    // disappears.
    EXPECT_EQ(a->folders[1].entries, nullptr);
    EXPECT_STREQ(a->path, "/cards/A001");
    EXPECT_EQ(DiskSegmentCount(), 0);
    // The reuse is logged exactly once, and nothing else is written during the test.
    EXPECT_EQ(log.Text(), "FOUND EXISTING ENTRY\n");

    // Letter case makes another source.
    DISK* b = DiskAllocate("/cards/a001");
    // Paths compare case-sensitively: "/cards/a001" misses slot 0 and takes slot 1.
    EXPECT_EQ(b, &AllDisks[1]);
    EXPECT_EQ(DiskGetByPath("/cards/a001", 0), b);
    EXPECT_EQ(DiskGetByPath("/cards/none", 0), nullptr);
    // With the second argument 1, a miss returns the first free slot instead of nullptr; here
    // slots 0 and 1 are taken, so that is slot 2.
    EXPECT_EQ(DiskGetByPath("/cards/none", 1), &AllDisks[2]);

    // A freed slot in the middle is the first free one; an empty path matches no slot.
    DiskReset(a);
    EXPECT_FALSE(DiskIsValid(a));
    // After slot 0 is reset it is again the first free slot, ahead of slot 2, so even an empty
    // path with the flag set lands there.
    EXPECT_EQ(DiskGetByPath("", 1), &AllDisks[0]);
    EXPECT_EQ(DiskGetByPath("", 0), nullptr);
    EXPECT_EQ(DiskAllocate(""), nullptr);
    // Neither the lookup nor the refused allocation marked slot 0 as used.
    EXPECT_FALSE(DiskIsValid(&AllDisks[0]));

    // A path is stored whole or not at all.
    const std::string longest = "/" + Repeat('p', KIV_PATH_MAX - 2);
    // `longest` has KIV_PATH_MAX - 1 characters, which still leaves room for the terminator; one
    // more character no longer fits.
    const std::string tooLong = longest + "q";
    EXPECT_EQ(DiskAllocate(tooLong.c_str()), nullptr);
    // A refused path leaves the slot unused rather than holding a truncated path.
    EXPECT_FALSE(DiskIsValid(&AllDisks[0]));
    DISK* l = DiskAllocate(longest.c_str());
    ASSERT_EQ(l, &AllDisks[0]);
    EXPECT_EQ(std::string(l->path), longest);
}

TEST_F(DiskTable, ThirtySlots)
{
    for (int i = 0; i < MAX_DISKS; i++) {
        const std::string path = "/cards/" + std::to_string(i);
        // Passing i % 2 alternates the second fill argument, so half of the slots are counted by
        // DiskSarnCount below.
        ASSERT_EQ(FillDisk(path.c_str(), i % 2), &AllDisks[i]) << i;
    }
    // Once every slot holds a path, a new path is refused.
    EXPECT_EQ(DiskAllocate("/cards/30"), nullptr);
    EXPECT_EQ(DiskSarnCount(), MAX_DISKS / 2);
    // A full table still finds what it holds.
    EXPECT_EQ(DiskAllocate("/cards/7"), &AllDisks[7]);
    DiskResetAll();
    for (int i = 0; i < MAX_DISKS; i++)
        EXPECT_FALSE(DiskIsValid(&AllDisks[i]));
    EXPECT_EQ(DiskSarnCount(), 0);
}

// Three sources, a free slot between the first two, folders with gaps, unused entries,
// a folder without entries, the unlisted folder 125, and a folder whose record claims more
// entries than its array holds.
class SegmentList : public DiskTable {
protected:
    // Sources in slots 0, 2 and 3; slot 1 is freed in SetUp.
    DISK* a = nullptr;
    DISK* b = nullptr;
    DISK* c = nullptr;

    void SetUp() override
    {
        DiskTable::SetUp();
        a = FillDisk("/cards/A", 0);
        // This slot is filled and then reset so that a free slot lies between a and b.
        DISK* gap = FillDisk("/cards/gone", 1);
        b = FillDisk("/cards/B", 1);
        c = FillDisk("/cards/C", 1);
        DiskReset(gap);

        GENERIC_DIR* e = FillFolder(a, 1, "BOOM", 4, 512);
        // Entries 1, 2 and 4 get numbers 11, 12 and 14, which appear later as the names "Segment
        // 11" and "Segment 14".
        for (int i : {1, 2, 4})
            e[i] = FillEntry((uint16_t)(10 + i));
        e[3] = FillEntry(13);
        // Entry 3 is present but unused, so it is not listed.
        e[3].Used = 0;
        e[5] = FillEntry(15);  // beyond DirCount
        e[1].SampleRate = 32000;
        // Timecode is counted in samples: 10:20:30 at 32000 a second, plus 5 × 1280 samples, which
        // the Properties test expects to read as frame 05 ("10:20:30:05").
        e[1].TimeCode = (10 * 3600 + 20 * 60 + 30) * 32000ULL + 5 * 1280;
        // 90000 chunks × 16 samples = 1,440,000 samples, which is 45 s at 32 kHz; that gives an
        // end of 10:21:15:05 and a duration of "0.8m" (0.75 min rounded).
        e[1].SizeChunks = 45 * 2000;  // 45 s at 16 samples a chunk
        memcpy(e[1].TransmitterName, "BOOM2", 6);
        // Any non-zero Used value counts as listed, not only 1.
        e[2].Used = 123;  // still open when the card was taken out: listed

        e = FillFolder(b, 0, "F000", 2, 3);
        e[1] = FillEntry(1);
        e[2] = FillEntry(2);
        // Folder 3 of b lists entries 1 and 3, because entry 2 is marked unused.
        e = FillFolder(b, 3, "SCENE12", 3, 512);
        e[1] = FillEntry(1);
        e[2] = FillEntry(2);
        e[2].Used = 0;
        e[3] = FillEntry(3);
        // Folder 124 is the last folder that is listed; folder 125 below is not.
        e = FillFolder(b, 124, "LAST", 1, 512);
        e[1] = FillEntry(1);
        e = FillFolder(b, 125, "HIDDEN", 1, 512);
        e[1] = FillEntry(1);
        GENERIC_FOLDER noEntries = b->folders[3].folder;
        // Folder 5 gets a copy of folder 3's record but no entries array, so it adds no segments.
        memcpy(&b->folders[5].folder, &noEntries, sizeof noEntries);

        // Listing stops at the end of the array (entries 1..3), not at the 300 entries the record
        // claims.
        e = FillFolder(c, 2, "C2", 300, 4);  // the card claims 300, the array holds 1..3
        for (int i = 1; i <= 3; i++)
            e[i] = FillEntry((uint16_t)i);
    }
};

TEST_F(SegmentList, FlatIndices)
{
    struct {
        DISK* disk;
        int folder;
        int entry;
    } expected[] = {
        {a, 1, 1}, {a, 1, 2}, {a, 1, 4}, {b, 0, 1},   {b, 0, 2}, {b, 3, 1},
        {b, 3, 3}, {b, 124, 1}, {c, 2, 1}, {c, 2, 2}, {c, 2, 3},
    };
    // 11 segments, ordered by slot, then folder number, then entry number; the free slot and the
    // skipped entries leave no holes in the indices.
    const int n = (int)(sizeof expected / sizeof expected[0]);
    ASSERT_EQ(DiskSegmentCount(), n);
    for (int i = 0; i < n; i++) {
        DISK* d = nullptr;
        FOLDER* f = nullptr;
        int folderNum = -1, segNum = -1;
        GENERIC_DIR* e = DiskSegmentByIndex(i, &d, &f, &folderNum, &segNum);
        EXPECT_EQ(d, expected[i].disk) << i;
        EXPECT_EQ(f, &expected[i].disk->folders[expected[i].folder]) << i;
        EXPECT_EQ(folderNum, expected[i].folder) << i;
        EXPECT_EQ(segNum, expected[i].entry) << i;
        EXPECT_EQ(e, &f->entries[expected[i].entry]) << i;
        EXPECT_EQ(DiskSegmentFolderNum(i), expected[i].folder) << i;
        // Every output pointer is optional; passing nullptr still returns the same entry.
        EXPECT_EQ(DiskSegmentByIndex(i, nullptr, nullptr, nullptr, nullptr), e) << i;
    }
    // Out-of-range indices return nullptr and overwrite all four outputs with null or zero, which
    // is why they are preset to other values.
    for (int bad : {-1, n, 100000}) {
        DISK* d = a;
        FOLDER* f = &a->folders[1];
        int folderNum = 9, segNum = 9;
        EXPECT_EQ(DiskSegmentByIndex(bad, &d, &f, &folderNum, &segNum), nullptr) << bad;
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(folderNum, 0);
        EXPECT_EQ(segNum, 0);
        EXPECT_EQ(DiskSegmentFolderNum(bad), 0);
    }
}

TEST_F(SegmentList, FollowsChangesToTheTable)
{
    ASSERT_EQ(DiskSegmentCount(), 11);
    // A change made directly to the records after the list was read, announced.
    a->folders[1].entries[3].Used = 1;
    // A direct edit is only seen after DiskTableChanged; the count rises from 11 to 12, and index
    // 2 becomes a's entry 3.
    DiskTableChanged();
    EXPECT_EQ(DiskSegmentCount(), 12);
    EXPECT_EQ(DiskSegmentFolderNum(2), 1);

    // Loading a folder again replaces its entries.
    DISK* again = FillDisk("/cards/B", 1);
    ASSERT_EQ(again, b);
    EXPECT_EQ(DiskSegmentCount(), 7);
    GENERIC_DIR* e = FillFolder(b, 9, "NEW", 1, 2);
    e[1] = FillEntry(1);
    EXPECT_EQ(DiskSegmentCount(), 8);
    int folderNum = 0;
    // a now lists 4 entries (indices 0..3), so index 4 is the first segment of b, from its new
    // folder 9.
    DiskSegmentByIndex(4, nullptr, nullptr, &folderNum, nullptr);
    EXPECT_EQ(folderNum, 9);

    DiskResetAll();
    EXPECT_EQ(DiskSegmentCount(), 0);
}

TEST_F(SegmentList, Properties)
{
    struct {
        int index;
        const char* property;
        const char* text;
    } cases[] = {
        {0, "Folder", "BOOM"},
        {0, "F", "BOOM"},
        {0, "Fob", "BOOM"},
        {0, "Name", "Segment 11"},
        {0, "Transmitter", "BOOM2"},
        {0, "Start", "10:20:30:05"},
        {0, "Sx", "10:20:30:05"},
        {0, "S", "10:20:30:05"},
        {0, "End", "10:21:15:05"},
        {0, "Duration", "0.8m"},
        {0, "Location", "/cards/A"},
        {0, "Selected", "0"},
        {0, "Se", "0"},
        {0, "folder", "property 'folder' not defined"},
        {0, "Xyz", "property 'Xyz' not defined"},
        {0, "", "property '' not defined"},
        {2, "Name", "Segment 14"},
        {2, "Transmitter", ""},
        {6, "Folder", "SCENE12"},
        {6, "Name", "Segment 3"},
        {6, "Location", "/cards/B"},
        {6, "Start", "00:00:00:00"},
        {7, "Folder", "LAST"},
        {10, "Folder", "C2"},
        {10, "Location", "/cards/C"},
        {11, "Folder", ""},
        {-1, "Name", ""},
    };
    // The cases show how a property name is chosen: "F" and "Fob" read Folder, "S" and "Sx" read
    // Start, and "Se" reads Selected, while lowercase "folder" is undefined. A segment's Name is
    // "Segment " followed by its entry number, and index 11 (one past the end) and -1 give empty
    // text.
    for (const auto& c : cases)
        EXPECT_STREQ(DiskSegmentProperty(c.index, c.property), c.text)
            << c.index << " " << c.property;

    // An entry without the directory magic has no texts.
    DiskSegmentByIndex(3, nullptr, nullptr, nullptr, nullptr)->Magic = 0;
    for (const char* p : {"Folder", "Name", "Start", "Selected", "Xyz"})
        EXPECT_STREQ(DiskSegmentProperty(3, p), "") << p;

    // Fixed-width texts from a card need not be terminated; they are read within their
    // width only.
    memset(b->folders[3].folder.Name, 'N', sizeof b->folders[3].folder.Name);
    GENERIC_DIR* e = DiskSegmentByIndex(5, nullptr, nullptr, nullptr, nullptr);
    memset(e->TransmitterName, 'T', sizeof e->TransmitterName);
    EXPECT_EQ(std::string(DiskSegmentProperty(5, "Folder")), Repeat('N', 32));
    EXPECT_EQ(std::string(DiskSegmentProperty(5, "Transmitter")), Repeat('T', 16));

    // The property name is echoed within the buffer.
    const std::string huge = "X" + Repeat('y', 5000);
    const std::string text = DiskSegmentProperty(0, huge.c_str());
    // The result buffer holds 2047 characters plus a terminator, so an unknown name of 5001
    // characters is cut short.
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_EQ(text.compare(0, 10, "property '"), 0);
}

TEST_F(SegmentList, Durations)
{
    // Index 3 is reused for every case; 3000 chunks × 16 samples = 48000 samples, which is one
    // second at 48 kHz.
    GENERIC_DIR* e = DiskSegmentByIndex(3, nullptr, nullptr, nullptr, nullptr);
    struct {
        uint64_t chunks;
        uint32_t rate;
        uint16_t samplesPerChunk;
        const char* text;
    } cases[] = {
        {45 * 3000, 48000, 16, "0.8m"},
        {600 * 3000, 48000, 16, "10m"},
        {90 * 3000, 48000, 16, "1m"},
        {89 * 3000, 48000, 16, "1.5m"},
        {5399 * 3000, 48000, 16, "89m"},
        {5400 * 3000, 48000, 16, "1.5h"},
        {7200 * 3000, 48000, 16, "2.0h"},
        {3000 - 1, 48000, 16, "0.0m"},  // whole seconds only
        {100, 48000, 0, ""},
        {100, 8, 16, ""},
        {16, 16, 16, "0.3m"},
    };
    // The cases show these rules: under 90 s, minutes with one decimal; from 90 s to under 5400 s,
    // whole minutes cut down (5399 s gives 89m); from 5400 s, hours with one decimal. Zero samples
    // a chunk and a rate of 8 give empty text, while 16 chunks at rate 16 give 16 s, or "0.3m".
    for (const auto& c : cases) {
        e->SizeChunks = c.chunks;
        e->SampleRate = c.rate;
        e->SamplesPerChunk = c.samplesPerChunk;
        EXPECT_STREQ(DiskSegmentProperty(3, "Duration"), c.text) << c.chunks << " chunks";
    }
}

TEST_F(SegmentList, Selection)
{
    const int n = DiskSegmentCount();
    GENERIC_DIR* unused = &a->folders[1].entries[3];
    GENERIC_DIR* hidden = &b->folders[125].entries[1];
    GENERIC_DIR* first = DiskSegmentByIndex(0, nullptr, nullptr, nullptr, nullptr);
    // Other flag bits are set to show that selecting changes only bit 0x0002.
    first->Flags = 0x8001;

    DiskSegmentSelectAll();
    for (int i = 0; i < n; i++)
        EXPECT_STREQ(DiskSegmentProperty(i, "Selected"), "1") << i;
    // Selecting sets 0x0002 on top of 0x8001; unused and unlisted entries stay untouched.
    EXPECT_EQ(first->Flags, 0x8003);
    EXPECT_EQ(unused->Flags, 0);
    EXPECT_EQ(hidden->Flags, 0);

    DiskSegmentUnselectAll();
    for (int i = 0; i < n; i++)
        EXPECT_STREQ(DiskSegmentProperty(i, "Selected"), "0") << i;
    EXPECT_EQ(first->Flags, 0x8001);

    // Values read as their leading integer.
    struct {
        const char* property;
        const char* value;
        const char* selected;
    } steps[] = {
        {"Selected", "1", "1"},  {"Selected", "0", "0"},   {"Selected", "7", "1"},
        {"Selected", "abc", "0"}, {"Selected", "010", "1"}, {"Selected", "00", "0"},
        {"Selected", "-3", "1"}, {"Selected", "", "0"},    {"Start", "1", "0"},
        {"Name", "1", "0"},      {"S", "1", "0"},          {"Se", "1", "1"},
        {"Selected", "0x", "0"}, {"Selected", "2 or 3", "1"}, {"Selected", "\n\r\v\f 0", "0"},
        {"Selected", "\n\r\v\f 4", "1"},
    };
    // The new value is read as its leading integer after skipping whitespace: "010", "-3" and "2
    // or 3" select, while "abc", "0x", "00" and "" unselect. Setting Start, Name or "S" (which
    // names Start) leaves the selection alone.
    for (const auto& s : steps) {
        DiskSegmentPropertySet(6, s.property, s.value);
        EXPECT_STREQ(DiskSegmentProperty(6, "Selected"), s.selected)
            << s.property << "=" << s.value;
    }
    // Only segment 6 was touched by the steps.
    for (int i = 0; i < n; i++) {
        if (i != 6) {
            EXPECT_STREQ(DiskSegmentProperty(i, "Selected"), "0") << i;
        }
    }

    // Indices outside the list are ignored and touch no entry, including the unlisted ones.
    DiskSegmentPropertySet(-1, "Selected", "1");
    DiskSegmentPropertySet(n, "Selected", "1");
    EXPECT_EQ(unused->Flags, 0);
    EXPECT_EQ(hidden->Flags, 0);
}

TEST_F(SegmentList, SarnCount)
{
    // a was filled with 0 and b and c with 1, so 2 are counted.
    EXPECT_EQ(DiskSarnCount(), 2);
    DiskReset(b);
    DiskReset(c);
    EXPECT_EQ(DiskSarnCount(), 0);  // only the transmitter card
    FillDisk("/cards/D", 1);
    EXPECT_EQ(DiskSarnCount(), 1);
}

TEST_F(DiskTable, SegmentTimecodes)
{
    DISK* d = FillDisk("/cards/T", 1);
    GENERIC_DIR e = FillEntry(1);
    // 23 hours at 48000 samples a second.
    e.TimeCode = 23 * 3600 * 48000ULL;
    e.SizeChunks = 2 * 3600 * 3000ULL;  // two hours
    char buf[TIMECODE_TEXT_MAX];
    EXPECT_STREQ(SegmentStartTimecode(d, &e, buf), "23:00:00:00");
    // The end time is not wrapped at 24 hours: 23 + 2 hours reads 25.
    EXPECT_STREQ(SegmentEndTimecode(d, &e, buf), "25:00:00:00");
    e.FrameRateIndex = 200;  // a damaged card
    e.TimeCode += 3200;
    // With an out-of-range frame rate index the start still formats, and 3200 samples past the
    // hour read as frame 02.
    EXPECT_STREQ(SegmentStartTimecode(d, &e, buf), "23:00:00:02");
}

TEST_F(DiskTable, PrintSegInfo)
{
    GENERIC_DIR entries[8];
    memset(entries, 0, sizeof entries);
    GENERIC_DIR& e = entries[3];
    e = FillEntry(3);
    e.ChannelCount = 2;
    e.ChMask = 3;
    e.BeginLBA = 0x123456789ULL;
    e.SizeChunks = 3000;
    e.TimeCode = 172800000;
    e.UserBits = 0x12251500;
    e.Date = (2015u << 16) | (12u << 8) | 25u;
    e.Time = (10u << 24) | (20u << 16) | (30u << 8) | 5u;
    memset(e.Scene, 'S', sizeof e.Scene);  // fills its width, no terminator
    memcpy(e.Take, "T1", 3);
    memcpy(e.Note, "hello", 6);

    // PrintSegInfo reads the globals disk and dir, so they are saved here and restored after the
    // log has been read.
    const GENERIC_DISKINFO savedDisk = disk;
    GENERIC_DIR* savedDir = dir;
    memset(&disk, 0, sizeof disk);
    disk.SamplesPerChunk = 16;
    // Eight working entries, so index 8 is the first one past them.
    disk.RAW_SEGMENT_COUNT = 8;
    dir = entries;

    LOG_CAPTURE log;
    PrintSegInfo(3);
    PrintSegInfo(8);   // past the working entries
    PrintSegInfo(-1);
    dir = nullptr;
    PrintSegInfo(3);
    // The expected text has a single "==== seg" block: the calls at 8, -1 and with no dir print no
    // segment block.
    const std::string text = log.Text();
    disk = savedDisk;
    dir = savedDir;

    const std::string expected =
        "==== seg 3 ====\n"
        "Used        = 1\n"
        "ChannelCount= 2\n"
        "ChMask      = $0003\n"
        "BeginLBA    = $023456789\n"
        "SizeSamples = 48000\n"
        "SizeChunks  = 3000\n"
        "TimeCode    = <01:00:00:00> $00A4CB800\n"
        "(Ending TC) = <01:00:01:00> $00A4D7380 (Length = 00:00:01:00)\n"
        "UserBits    = $12251500\n"
        "Date        = 12/25/2015 (month/day/Year)\n"
        "Time        = 10:20:30:5 \n"
        "Scene = SSSSSSSSSSSSSSSS \n"
        "Take  = T1 \n"
        "Note  = hello \n"
        "TimeCode    = <01:00:00:00> $00A4CB800\n";
    // SizeSamples is 3000 chunks × 16 = 48000, and the end timecode is 172800000 + 48000 samples.
    // Scene fills its 16-byte width and is printed within that width only.
    EXPECT_EQ(text, expected);
}

TEST(DiskText, RemoveDumbPreLeaf)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"./abc", "abc"}, {".\\abc", "abc"}, {"./", "./"},      {"./ x", "x"},
        {"a./b", "a./b"}, {"../x", "../x"},  {"abc", "abc"},    {"", ""},
    };
    // A leading "./" or ".\" is removed together with any spaces after it; a bare "./", "../" or a
    // "./" later in the path is kept.
    for (const auto& c : cases) {
        char path[32];
        KivStrCopy(path, sizeof path, c.in);
        RemoveDumbPreLeaf(path);
        EXPECT_STREQ(path, c.out) << c.in;
    }
    // A null path is accepted without effect.
    RemoveDumbPreLeaf(nullptr);
}

}  // namespace
