// Card folder input: loading recorder cards of every byte order into the disk table, the
// failures that must leave the table as it was, the clamps on what a card claims, letter
// case of the file names, and ReadSectors over the wrapper files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfolder.h"
#include "cardload.h"
#include "disk.h"
#include "input.h"
#include "kivmain.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the card loading tests. ScratchTest supplies dir, the scratch folder that every card
// folder is written under. Within one test, loads pile up in the disk table unless the test calls
// DiskResetAll itself.
struct InputTest : ScratchTest {
    // Makes dir/name, with any missing parents, and reuses the folder if it already exists, then
    // writes the card into it. A failed write is only a non-fatal expectation, so the path is
    // still returned and the caller's own load reports what went wrong.
    std::string WriteCard(const std::string& name, const CARD_SPEC& card)
    {
        std::string path = JoinPath(dir, name);
        fs::create_directories(path);
        EXPECT_TRUE(CardWrite(path, card));
        return path;
    }
};

// Returns the table slot that DiskGetByPath finds for path. Callers assert it is not null before
// reading through it.
const DISK* Slot(const std::string& path)
{
    return DiskGetByPath(path.c_str(), 0);
}

// Counts each slot of AllDisks that DiskIsValid accepts, whatever loaded it; the result of
// DiskIsValid adds as 0 or 1.
int SlotsInUse()
{
    int n = 0;
    for (const DISK& d : AllDisks)
        n += DiskIsValid(&d);
    return n;
}

// What a front end can see of the table.
std::vector<std::string> Snapshot()
{
    // Two snapshots are equal only if no slot path and no rendered segment property changed. The
    // failure tests use this to show a load left the table alone.
    std::vector<std::string> out;
    for (const DISK& d : AllDisks)
        out.push_back(d.path);
    // The column names pick which properties CardSegmentList renders for each segment. Location is
    // included, so a segment that moved to another card would also show a difference.
    std::vector<std::string> list = CardSegmentList({"Folder", "Name", "Start", "End", "Duration", "Location", "Selected"});
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

// Overwrites bytes of a written file.
void Patch(const std::string& path, long offset, const std::vector<uint8_t>& bytes)
{
    // Reads the whole file, overwrites bytes in place and writes it back, so the file never grows.
    // For example, Patch(kdir, 0, {0x34, 0x12}) replaces only the first two bytes.
    std::vector<uint8_t> all = ReadBinaryFile(path);
    // A patch that reaches past the end fails the test here. Because this is an ASSERT in a void
    // function, it returns before anything is written.
    ASSERT_LE(offset + bytes.size(), all.size());
    memcpy(&all[(size_t)offset], bytes.data(), bytes.size());
    ASSERT_TRUE(WriteBinaryFile(path, all.data(), all.size()));
}

// Checks one loaded directory entry, field by field, against the card entry it came from. The mask
// and channel count are passed in separately because the loaded ones need not equal the entry's
// own. The chunk fields assume 32 samples per chunk: 96000 samples give 3000 chunks, and integer
// division drops any remainder.
void ExpectEntry(const GENERIC_DIR& g, const CARD_DIR_ENTRY& e, uint32_t mask, int channels)
{
    EXPECT_EQ(g.Magic, 0xBCDE);
    EXPECT_EQ(g.Used, (uint16_t)e.used);
    EXPECT_EQ(g.SegIndex, e.segNum);
    EXPECT_EQ(g.FileType, e.fileType);
    EXPECT_EQ(g.ChannelCount, channels);
    EXPECT_EQ(g.ChMask, mask);
    EXPECT_EQ(g.FrameRateIndex, e.frameRateIndex);
    EXPECT_EQ(g.SampleRate, e.sampleRate);
    EXPECT_EQ(g.TimeCode, e.timeCode);
    EXPECT_EQ(g.UserBits, e.userBits);
    EXPECT_EQ(g.BeginLBA, e.beginLBA);
    EXPECT_EQ(g.SizeLBA, e.sizeLBA);
    EXPECT_EQ(g.SizeBytes, e.sizeBytes);
    EXPECT_EQ(g.SizeSamples, e.sizeSamples);
    EXPECT_EQ(g.SizeChunks, e.sizeSamples / 32);
    EXPECT_EQ(g.SamplesPerChunk, 32);
    EXPECT_EQ(g.Date, e.date);
    EXPECT_EQ(g.Time, e.time);
    EXPECT_EQ(g.FileID, e.fileId);
}

// One sample card is written in each byte order, with and without markers, and each must load to
// the same contents. Each later variant is compared byte for byte with the first; only the two
// swap flags in the slot may differ.
TEST_F(InputTest, EveryByteOrderLoadsTheSameCard)
{
    const struct {
        const char* name;
        CARD_ORDER order;
        bool markers;
        int endianSwap, isSarn24Disk;
    } variants[] = {
        {"native", CARD_NATIVE, true, 0, 1},
        {"reversed", CARD_FIELD_REVERSED, true, 1, 1},
        {"wordswapped", CARD_WORD_SWAPPED, true, 0, 0},
        // Without the marker a field-reversed record is told by the disk information alone
        // and must be reversed exactly once; a native one by the small word at 56.
        {"reversed_nomarker", CARD_FIELD_REVERSED, false, 1, 1},
        {"native_nomarker", CARD_NATIVE, false, 0, 1},
        // Reversed and word-swapped: its magic reads 0x6677 without the marker.
        {"bothswapped", CARD_BOTH_SWAPPED, true, 1, 0},
        {"bothswapped_nomarker", CARD_BOTH_SWAPPED, false, 1, 0},
    };
    const CARD_SPEC sample = CardSampleRecorder();
    const DISK* ref = nullptr;
    std::vector<std::string> refProps;
    int loaded = 0;
    // Nothing resets the table between variants, so each load takes a new slot. After the third
    // variant, three slots are in use and the segment list holds twelve segments.
    for (auto& v : variants) {
        SCOPED_TRACE(v.name);
        CARD_SPEC card = sample;
        card.order = v.order;
        card.marker = v.markers;
        // Markers are set or cleared on the card, on every folder and on every entry alike, so no
        // variant mixes marked and unmarked records.
        for (auto& f : card.folders) {
            f.marker = v.markers;
            for (auto& e : f.entries)
                e.marker = v.markers;
        }
        std::string path = WriteCard(v.name, card);
        ASSERT_EQ(CardLoad(path), INPUT_OK);
        loaded++;
        const DISK* d = Slot(path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->endianSwap, v.endianSwap);
        EXPECT_EQ(d->isSarn24Disk, v.isSarn24Disk);
        EXPECT_EQ(SlotsInUse(), loaded);

        // Whatever the order on the card, the loaded disk information reads in native order, with
        // magic 0x6677 and the card's own LBAs.
        EXPECT_EQ(d->info.Magic, 0x6677);
        EXPECT_EQ(d->info.IsSarn, 1);
        EXPECT_EQ(d->info.DirFileLBA, card.dirBaseLBA);
        EXPECT_EQ(d->info.FolderAreaLBA, card.folderAreaLBA);
        EXPECT_EQ(d->info.AUDstartLBA, card.audStartLBA);
        EXPECT_EQ(d->info.CapacityLBA, card.capacityLBA);
        EXPECT_EQ(d->info.FolderCount, 3u);
        // Folders are held at their number on the card, not in card order. DAY1 sits at index 1
        // and DAY2 at index 3, and every other index must stay without an entry table.
        for (int f = 0; f < MAX_FOLDERS; f++)
            EXPECT_EQ(d->folders[f].entries != nullptr, f == 1 || f == 3) << "folder " << f;
        // These assertions stop the variant before the entry tables are dereferenced below.
        ASSERT_NE(d->folders[1].entries, nullptr);
        ASSERT_NE(d->folders[3].entries, nullptr);
        EXPECT_STREQ(d->folders[1].folder.Name, "DAY1");
        EXPECT_EQ(d->folders[1].folder.DirCount, 4);
        EXPECT_EQ(d->folders[1].folder.DirLBA, CardFolderDirLBA(card, 1));
        EXPECT_STREQ(d->folders[3].folder.Name, "DAY2_FOLDER_NAME_OF_THIRTY_TWO_");

        const CARD_FOLDER_SPEC& day1 = card.folders[0];
        const GENERIC_DIR* e = d->folders[1].entries;
        // Entry tables are indexed by slot, so index 0 is not compared, and slot 3 must load as
        // unused. The channel count follows the mask: 0x3 gives 2, 0xFFF gives 12 and 0xFFFFFF
        // gives 24.
        ExpectEntry(e[1], day1.entries[0], 0x3, 2);
        ExpectEntry(e[2], day1.entries[1], 0xFFF, 12);
        EXPECT_EQ(e[3].Used, 0);
        ExpectEntry(e[4], day1.entries[3], 0xFFFFFF, 24);
        EXPECT_EQ(e[1].ChunksPerBlock, 340);
        EXPECT_EQ(e[2].ChunksPerBlock, 56);
        EXPECT_EQ(e[4].ChunksPerBlock, 28);
        EXPECT_STREQ(e[1].Scene, "SC12");
        EXPECT_STREQ(e[1].Take, "T3");
        EXPECT_STREQ(e[1].Note, "wind on lav");
        EXPECT_STREQ(e[1].TrackName[0], "Boom");
        EXPECT_STREQ(e[1].TrackName[1], "Lav Alice");
        EXPECT_STREQ(e[1].TrackName[2], "");
        EXPECT_STREQ(e[2].TrackName[11], "Trk12_name_long_20");
        EXPECT_STREQ(e[4].TrackName[0], "Mic1xxxxxxxxxx");
        EXPECT_STREQ(e[4].TrackName[23], "Mic24xxxxxxxxx");
        EXPECT_EQ(e[1].DefaultMixLevel, 0x7F);
        EXPECT_EQ(e[1].DefaultMixMask, 0x3u);
        EXPECT_EQ(e[1].Flags, 0);
        // Texts that fill their field are kept whole, without a terminator.
        const GENERIC_DIR& one = d->folders[3].entries[1];
        // Built with the field's full size, each string holds exactly the stored bytes.
        // EXPECT_STREQ would read past a field that has no terminator.
        EXPECT_EQ(std::string(one.Scene, sizeof one.Scene), "SCENE_FULL_16CHR");
        EXPECT_EQ(std::string(one.Take, sizeof one.Take), "TAKE_8CH");
        EXPECT_EQ(std::string(one.Note, sizeof one.Note), "a note that fills 32 characters!");
        EXPECT_STREQ(one.TrackName[0], "Mono");

        // The segment list: entries 1, 2 and 4 of DAY1 and entry 1 of DAY2.
        ASSERT_EQ(DiskSegmentCount(), 4 * loaded);
        std::vector<std::string> props;
        for (int i = 4 * (loaded - 1); i < 4 * loaded; i++) {
            EXPECT_STREQ(DiskSegmentProperty(i, "Location"), path.c_str());
            // Six properties are stored per segment in this fixed order. So props[0], props[1] and
            // props[2] are the Folder, Name and Start of the card's first segment.
            for (const char* p : {"Folder", "Name", "Start", "End", "Duration", "Selected"})
                props.push_back(DiskSegmentProperty(i, p));
        }
        EXPECT_EQ(props[0], "DAY1");
        EXPECT_EQ(props[1], "Segment 1");
        EXPECT_EQ(props[2], "10:00:00:00");

        // The first variant's slot and properties become the reference. The slot pointer stays
        // usable because the table is never reset within this test.
        if (!ref) {
            ref = d;
            refProps = props;
            continue;
        }
        EXPECT_EQ(props, refProps);
        EXPECT_EQ(memcmp(&ref->info, &d->info, sizeof d->info), 0);
        // Folder headers are compared at every index. Entry tables are compared only where both
        // slots have one, since the checks above already require the same folders to have them.
        for (int f = 0; f < MAX_FOLDERS; f++) {
            EXPECT_EQ(memcmp(&ref->folders[f].folder, &d->folders[f].folder, sizeof(GENERIC_FOLDER)), 0) << f;
            if (ref->folders[f].entries && d->folders[f].entries) {
                EXPECT_EQ(memcmp(ref->folders[f].entries, d->folders[f].entries, MAX_DIR_ENTRIES * sizeof(GENERIC_DIR)), 0) << f;
            }
        }
    }
}

// Each case damages or replaces what is to be loaded, then runs InitInputDisk and CleanupInputDisk
// as a run would. Afterwards the table, seen through Snapshot, must be unchanged, and the error
// box and log texts a user would see are checked by substring.
TEST_F(InputTest, FailedLoadsLeaveTheTableAsItWas)
{
    struct CASE {
        const char* what;
        // Prepares the folder to load (the table holds cards "a" and "b") and returns it.
        std::string (*prepare)(InputTest*);
        int result;
        const char* errorBox;  // text an error box must contain, or null for none
        const char* log;       // text the window log must contain, or null
    };
    // The "b" cases damage a card already in the table, so a failed reload must keep its old
    // contents rather than empty its slot. The long-path case builds a path exactly KIV_PATH_MAX -
    // 8 characters long, with the x's running straight on from the scratch folder name.
    // Captureless lambdas convert to the plain function pointer that prepare expects.
    const CASE cases[] = {
        {"missing folder", [](InputTest* t) { return JoinPath(t->dir, "nothere"); }, INPUT_OPEN_FAILED,
         "KDIR.KKK' failed (", nullptr},
        {"short KDIR.KKK",
         [](InputTest* t) {
             CARD_SPEC c = CardSampleRecorder();
             c.kdirBytes = 511;
             return t->WriteCard("short", c);
         },
         INPUT_FAILED, nullptr, nullptr},
        {"unknown family word",
         [](InputTest* t) {
             std::string p = t->WriteCard("unknown", CardSampleRecorder());
             Patch(JoinPath(p, "KDIR.KKK"), 0, {0x34, 0x12});
             return p;
         },
         INPUT_FAILED, nullptr, "WARNING:(0,<disk[] struct invalid>)\n"},
        {"no wrapper files",
         [](InputTest* t) {
             CARD_SPEC c = CardSampleRecorder();
             c.wrapperBytes.clear();
             return t->WriteCard("nowrappers", c);
         },
         INPUT_NO_WRAPPER_FILES, "ERROR(1,<No Wrapper Files Found>)\n", nullptr},
        {"reload without wrapper files",
         [](InputTest* t) {
             std::string p = JoinPath(t->dir, "b");
             fs::remove(JoinPath(p, "KBLK0000.KIV"));
             return p;
         },
         INPUT_NO_WRAPPER_FILES, "ERROR(1,<No Wrapper Files Found>)\n", nullptr},
        {"reload of a cut KDIR.KKK",
         [](InputTest* t) {
             std::string p = JoinPath(t->dir, "b");
             fs::resize_file(JoinPath(p, "KDIR.KKK"), 100);
             return p;
         },
         INPUT_FAILED, nullptr, nullptr},
        {"path too long for the table",
         [](InputTest* t) { return t->dir + std::string(KIV_PATH_MAX - t->dir.size() - 8, 'x'); },
         INPUT_FAILED, "Card folder path too long", nullptr},
        {"empty path", [](InputTest*) { return std::string(); }, INPUT_FAILED, "No card folder given\n", nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh table holding a and b. WriteCard rewrites both folders,
        // which undoes whatever an earlier case did to b.
        DiskResetAll();
        ASSERT_EQ(CardLoad(WriteCard("a", CardSampleRecorder())), INPUT_OK);
        ASSERT_EQ(CardLoad(WriteCard("b", CardSampleRecorder())), INPUT_OK);
        // Taken before prepare, so even the files that prepare changes under b must not reach the
        // table.
        std::vector<std::string> before = Snapshot();
        std::string path = c.prepare(this);
        // The GUI capture and command flags are cleared so only this load's boxes and log lines
        // are seen. The path reaches InitInputDisk only through cmdFlags.inputPath.
        GuiReset();
        CommandFlagsReset();
        // Copies the path with its terminator when it fits; the length limit keeps the copy inside
        // the fixed buffer.
        memcpy(cmdFlags.inputPath, path.c_str(), std::min(path.size() + 1, sizeof cmdFlags.inputPath));
        EXPECT_EQ(InitInputDisk(), c.result);
        // Cleanup runs before the second snapshot, so whatever it frees or keeps is part of what
        // must match.
        CleanupInputDisk();
        EXPECT_EQ(Snapshot(), before);
        // When a box text is expected, that box must be the only one; a case with no box text
        // requires no box at all.
        if (c.errorBox) {
            ASSERT_EQ(gGui.errorBoxes.size(), 1u);
            EXPECT_NE(gGui.errorBoxes[0].find(c.errorBox), std::string::npos) << gGui.errorBoxes[0];
        } else {
            EXPECT_TRUE(gGui.errorBoxes.empty());
        }
        if (c.log) {
            EXPECT_NE(gGui.LogText().find(c.log), std::string::npos) << gGui.LogText();
        }
    }
}

// Fills every slot with placeholder names so the card cannot get one. The load must then fail with
// the single error box and leave the table unchanged.
TEST_F(InputTest, ThirtyFirstCardIsRefused)
{
    std::string path = WriteCard("card", CardSampleRecorder());
    for (int s = 0; s < MAX_DISKS; s++)
        ASSERT_NE(DiskAllocate(("held" + std::to_string(s)).c_str()), nullptr);
    std::vector<std::string> before = Snapshot();
    EXPECT_EQ(CardLoad(path), INPUT_FAILED);
    EXPECT_EQ(gGui.errorBoxes, std::vector<std::string>{"Too many disks loaded\n"});
    EXPECT_EQ(Snapshot(), before);
    // A path already in the table still reloads into its own slot.
    DiskReset(&AllDisks[7]);
    // Once DiskReset has freed slot 7, the same load succeeds and must land in that freed slot.
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    EXPECT_EQ(Slot(path), &AllDisks[7]);
}

// Reloading a path that is already loaded must rewrite its own slot in place rather than take a
// new one.
TEST_F(InputTest, ReloadReplacesTheCardInItsSlot)
{
    CARD_SPEC card = CardSampleRecorder();
    std::string a = WriteCard("a", card);
    std::string b = WriteCard("b", card);
    ASSERT_EQ(CardLoad(a), INPUT_OK);
    ASSERT_EQ(CardLoad(b), INPUT_OK);
    const DISK* slotA = Slot(a);
    // The rewritten card renames DAY1 and drops the card's last folder. The checks below show that
    // the reload empties folder 3.
    card.folders[0].name = "RENAMED";
    card.folders.pop_back();
    WriteCard("a", card);
    // Standard output is captured only around the reload, so the message must come from it.
    testing::internal::CaptureStdout();
    ASSERT_EQ(CardLoad(a), INPUT_OK);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FOUND EXISTING ENTRY\n"), std::string::npos);
    EXPECT_EQ(Slot(a), slotA);
    EXPECT_EQ(SlotsInUse(), 2);
    EXPECT_STREQ(slotA->folders[1].folder.Name, "RENAMED");
    EXPECT_EQ(slotA->folders[3].entries, nullptr);
    // Three segments remain from the rewritten a, whose DAY2 segment is gone, plus the four from
    // b.
    EXPECT_EQ(DiskSegmentCount(), 3 + 4);
}

// A card that claims more than the tables hold is loaded with its counts cut down, not refused.
TEST_F(InputTest, CountsFromTheCardAreHeldToTheTables)
{
    CARD_SPEC card = CardSampleRecorder();
    CARD_FOLDER_SPEC extra;
    extra.number = 5;
    extra.name = "CLAMPS";
    extra.totalSegs = 2;
    extra.dirCount = 600;  // more than a folder holds
    CARD_DIR_ENTRY e = card.folders[0].entries[0];
    e.slot = 1;
    e.chMask = 0xFF000007;  // tracks beyond 24, and a count that disagrees with the mask
    e.channelCount = 5;
    extra.entries.push_back(e);
    e.slot = 2;
    e.chMask = 0;
    e.channelCount = 200;
    extra.entries.push_back(e);
    card.folders.push_back(extra);
    CARD_FOLDER_SPEC tooMany = extra;  // a segment count the directory cannot hold
    tooMany.number = 6;
    tooMany.totalSegs = 512;
    tooMany.dirCount = 4;
    card.folders.push_back(tooMany);

    std::string path = WriteCard("clamps", card);
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    const DISK* d = Slot(path);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->folders[5].entries, nullptr);
    // The folder's claimed 600 directory entries are cut to MAX_DIR_ENTRIES - 1.
    EXPECT_EQ(d->folders[5].folder.DirCount, MAX_DIR_ENTRIES - 1);
    const GENERIC_DIR* en = d->folders[5].entries;
    // Only the low 24 bits of the mask are kept, so 0xFF000007 gives 0x7. The channel count, 3, is
    // counted from that mask, not taken from the claimed 5.
    EXPECT_EQ(en[1].ChMask, 0x7u);
    EXPECT_EQ(en[1].ChannelCount, 3);
    EXPECT_EQ(en[1].ChunksPerBlock, 227);
    // An empty mask gives no channels, whatever count the card claims, and no chunks per block.
    EXPECT_EQ(en[2].ChMask, 0u);
    EXPECT_EQ(en[2].ChannelCount, 0);
    EXPECT_EQ(en[2].ChunksPerBlock, 0);
    // Folder 6 claims 512 segments in a four-entry directory, so it is given no entry table at
    // all.
    EXPECT_EQ(d->folders[6].entries, nullptr);
    // The sample's four segments plus the two in folder 5; folder 6 adds none.
    EXPECT_EQ(DiskSegmentCount(), 4 + 2);
}

TEST_F(InputTest, NoSamplesPerChunkLoadsWithoutChunkCounts)
{
    CARD_SPEC card = CardSampleRecorder();
    card.order = CARD_WORD_SWAPPED;
    // Zero samples per chunk, in word-swapped order, is loaded as it stands instead of failing.
    card.samplesPerChunk = 0;
    std::string path = WriteCard("spc0", card);
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    const DISK* d = Slot(path);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->info.SamplesPerChunk, 0);
    // The chunk fields stay zero and Duration renders empty, while the other fields, TimeCode
    // among them, load as usual.
    EXPECT_EQ(d->folders[1].entries[1].SizeChunks, 0u);
    EXPECT_EQ(d->folders[1].entries[1].SamplesPerChunk, 0);
    EXPECT_EQ(d->folders[1].entries[1].TimeCode, card.folders[0].entries[0].timeCode);
    ASSERT_EQ(DiskSegmentCount(), 4);
    EXPECT_STREQ(DiskSegmentProperty(0, "Duration"), "");
}

// Entries that could not be read must come out unused, never holding bytes from another read.
// Every used entry is checked for the 0xBCDE magic, and the segment list must count only the used
// ones.
TEST_F(InputTest, DirectoryReadsNeverGiveStaleEntries)
{
    const CARD_SPEC sample = CardSampleRecorder();
    const uint64_t day1Dir = CardFolderDirLBA(sample, 1);
    struct {
        const char* what;
        void (*edit)(CARD_SPEC*, uint64_t);
        int day1Used, day2Used;  // used entries loaded for folders 1 and 3
    } cases[] = {
        // KDIR.KKK ends after entry 2 of DAY1: what was read stays, the rest is empty.
        {"cut directory", [](CARD_SPEC* c, uint64_t dirLBA) { c->kdirBytes = (long long)(dirLBA - c->dirBaseLBA + 3) * 512; }, 2, 0},
        {"cut inside an entry", [](CARD_SPEC* c, uint64_t dirLBA) { c->kdirBytes = (long long)(dirLBA - c->dirBaseLBA + 3) * 512 + 100; }, 2, 0},
        // A directory before the directory file's first sector cannot be read at all.
        {"directory before the file", [](CARD_SPEC* c, uint64_t) { c->folders[0].dirLBA = 10; }, 0, 1},
    };
    // KDIR.KKK starts at dirBaseLBA, so DAY1's directory begins at byte (dirLBA - dirBaseLBA) *
    // 512, and the cut cases end the file three sectors after that. If the directory began 20
    // sectors in, the file would be 23 * 512 = 11776 bytes. The extra 100 bytes cut into the next
    // entry, which must be dropped whole.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads into a fresh table, so the segment count belongs to this card alone.
        DiskResetAll();
        CARD_SPEC card = sample;
        c.edit(&card, day1Dir);
        std::string path = WriteCard(c.what, card);
        ASSERT_EQ(CardLoad(path), INPUT_OK);
        const DISK* d = Slot(path);
        ASSERT_NE(d, nullptr);
        int used[2] = {0, 0};
        for (int k = 0; k < 2; k++) {
            const FOLDER& f = d->folders[k == 0 ? 1 : 3];
            // Folders 1 and 3 get entry tables even when nothing in them could be read.
            ASSERT_NE(f.entries, nullptr);
            for (int i = 0; i < MAX_DIR_ENTRIES; i++)
                if (f.entries[i].Used) {
                    used[k]++;
                    EXPECT_EQ(f.entries[i].Magic, 0xBCDE);
                }
        }
        EXPECT_EQ(used[0], c.day1Used);
        EXPECT_EQ(used[1], c.day2Used);
        EXPECT_EQ(DiskSegmentCount(), c.day1Used + c.day2Used);
    }
}

TEST_F(InputTest, DirectoryBaseAboveTheFolderAreaIsTakenSixteenBelowIt)
{
    CARD_SPEC card = CardSampleRecorder();
    ASSERT_EQ(card.dirBaseLBA, card.folderAreaLBA - 16);
    std::string path = WriteCard("base", card);
    // The four bytes are 5000 in little-endian order. The load takes the base as 16 sectors below
    // the folder area, which is the value the card was written with, so all four segments still
    // load.
    Patch(JoinPath(path, "KDIR.KKK"), 16, {0x88, 0x13, 0, 0});  // 5000
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    EXPECT_EQ(Slot(path)->info.DirFileLBA, card.folderAreaLBA - 16);
    EXPECT_EQ(DiskSegmentCount(), 4);
}

// File names are matched in any letter case. Each case writes KDIR.KKK and the wrapper files in
// other casings, and the card must still load and read.
TEST_F(InputTest, FileNamesInAnyLetterCase)
{
    const struct {
        const char* kdir;
        const char* wrappers;
    } cases[] = {{"kdir.kkk", "kblk%04d.kiv"}, {"Kdir.Kkk", "KbLk%04d.kIv"}};
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.kdir);
        CARD_SPEC card = CardSampleRecorder();
        card.kdirName = c.kdir;
        card.wrapperPattern = c.wrappers;
        std::string path = WriteCard("case" + std::to_string(n++), card);
        ASSERT_EQ(CardLoad(path), INPUT_OK);
        // n has already been incremented, so the first case expects 4 segments and the second 8.
        EXPECT_EQ(DiskSegmentCount(), 4 * n);
        uint8_t buf[CARD_SECTOR];
        uint32_t lba = card.audStartLBA + 350;  // in the fourth file
        ASSERT_EQ(ReadSectors(buf, lba, 1), 1);
        // The sector read back must carry its own LBA, as CardSectorLBA reads it, which shows the
        // right sector of the right file came back.
        EXPECT_EQ(CardSectorLBA(buf), (long long)lba);
    }
}

TEST_F(InputTest, ReadSectorsMapsConsecutiveWrapperFiles)
{
    CARD_SPEC card = CardSampleRecorder();
    // 100 sectors; 1000 bytes (one sector, the rest never read); 37 sectors; 100 sectors
    // and a partial one.
    card.wrapperBytes = {100 * 512, 1000, 37 * 512, 100 * 512 + 7};
    // Three sectors of other bytes from the last sector of the first file on.
    std::vector<uint8_t> blob(3 * CARD_SECTOR);
    // i / 7 repeats each byte value over seven bytes, which gives content unlike the sectors
    // around it.
    for (size_t i = 0; i < blob.size(); i++)
        blob[i] = (uint8_t)(i / 7);
    // The blob starts at start + 99, the last sector of the first file, so it also covers the
    // single sector of the second file and the first sector of the third.
    const uint32_t blobLBA = card.audStartLBA + 99;
    card.audio[blobLBA] = blob;
    std::string path = WriteCard("area", card);
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    // The area ends after 100 + 1 + 37 + 100 = 238 sectors. Neither the 488 bytes after the second
    // file's sector nor the third file's 7 trailing bytes make a sector.
    const uint32_t start = card.audStartLBA, end = start + 238;

    std::vector<uint8_t> buf(128 * CARD_SECTOR);
    // Two sectors on each side of the area are read as well. They must not be found, and the log
    // must say so.
    for (uint32_t lba = start - 2; lba < end + 2; lba++) {
        int r = ReadSectors(buf.data(), lba, 1);
        if (lba < start || lba >= end) {
            EXPECT_EQ(r, READ_LBA_NOT_FOUND) << lba;
            continue;
        }
        ASSERT_EQ(r, 1) << lba;
        // Blob sectors are compared with the blob's bytes, and every other sector with its own
        // LBA.
        if (lba >= blobLBA && lba < blobLBA + 3) {
            EXPECT_EQ(memcmp(buf.data(), &blob[(lba - blobLBA) * CARD_SECTOR], CARD_SECTOR), 0) << lba;
        } else {
            EXPECT_EQ(CardSectorLBA(buf.data()), (long long)lba);
        }
    }
    EXPECT_NE(gGui.LogText().find("ReadSectors() Could not Find LBA in Available Wrapper Files"), std::string::npos);

    // A read stops at the end of its wrapper file.
    const struct {
        uint32_t lba;
        int count, got;
    } reads[] = {{start + 90, 128, 10}, {start + 100, 5, 1}, {start + 101, 37, 37}, {start + 138, 128, 100}, {start, 0, 0}};
    // Each read stops at the end of the file it starts in. From start + 90 it gets 10 of 128,
    // since file one ends at start + 99. It gets 1 of 5 from the single-sector file, all 37 of
    // file three, and 100 of 128 from the last file's full sectors. A count of 0 reads nothing.
    for (auto& r : reads) {
        ASSERT_EQ(ReadSectors(buf.data(), r.lba, r.count), r.got) << r.lba;
        // Only the sectors actually read are checked, skipping those under the blob.
        for (int s = 0; s < r.got; s++) {
            uint32_t lba = r.lba + (uint32_t)s;
            if (lba < blobLBA || lba >= blobLBA + 3) {
                EXPECT_EQ(CardSectorLBA(&buf[(size_t)s * CARD_SECTOR]), (long long)lba);
            }
        }
    }
}

// Wrapper files are taken in number order until one is missing, and files after a gap are never
// mapped.
TEST_F(InputTest, WrapperFilesEndAtTheFirstGap)
{
    CARD_SPEC card = CardSampleRecorder();
    card.wrapperBytes.assign(5, 10 * 512);
    std::string path = WriteCard("gap", card);
    // Removing the fourth of five files leaves three mapped, ten sectors each. The area is then
    // start to start + 29, and the fifth file is never reached.
    fs::remove(JoinPath(path, "KBLK0003.KIV"));
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    EXPECT_EQ(OpenWrapperFiles(), 3);
    uint8_t buf[CARD_SECTOR];
    EXPECT_EQ(ReadSectors(buf, card.audStartLBA + 29, 1), 1);
    EXPECT_EQ(ReadSectors(buf, card.audStartLBA + 30, 1), READ_LBA_NOT_FOUND);
}

TEST_F(InputTest, ReadSectorsFailuresAreErrorsNotTheEndOfTheArea)
{
    CARD_SPEC card = CardSampleRecorder();
    std::string path = WriteCard("fail", card);
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    uint8_t buf[CARD_SECTOR];
    // This read succeeds, so the wrapper files are mapped before one of them is removed.
    ASSERT_EQ(ReadSectors(buf, card.audStartLBA, 1), 1);

    // A file that was mapped and can no longer be opened is an error.
    fs::remove(JoinPath(path, "KBLK0002.KIV"));
    GuiReset();
    // A read that needs the removed file fails with READ_FILE_FAILED and one error box naming the
    // file, while a sector in another file still reads.
    EXPECT_EQ(ReadSectors(buf, card.audStartLBA + 250, 1), READ_FILE_FAILED);
    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_NE(gGui.errorBoxes[0].find("KBLK0002.KIV' failed ("), std::string::npos);
    EXPECT_EQ(ReadSectors(buf, card.audStartLBA + 350, 1), 1);

    // Without any wrapper file there is nothing to read.
    CloseWrapperFiles();
    // After CloseWrapperFiles the next read maps the folder again, and with every wrapper file
    // removed it finds none.
    for (int n = 0; n < 4; n++)
        fs::remove(JoinPath(path, "KBLK000" + std::to_string(n) + ".KIV"));
    GuiReset();
    EXPECT_EQ(ReadSectors(buf, card.audStartLBA, 1), READ_NO_WRAPPER_FILES);
    EXPECT_NE(gGui.LogText().find("WARNING:(0,<ReadSectors() no open Wrapper files>)"), std::string::npos);
}

TEST_F(InputTest, ReadSectorsFollowsTheCurrentSource)
{
    // After the run's clean-up, a conversion makes a source current by its path and the
    // wrapper files are mapped again from it.
    CARD_SPEC a = CardSampleRecorder(), b = CardSampleRecorder();
    // b's area starts at 20000, so the two cards' LBAs differ and a read shows which card is
    // current: b, the one loaded last.
    b.audStartLBA = 20000;
    std::string pa = WriteCard("a", a), pb = WriteCard("b", b);
    ASSERT_EQ(CardLoad(pa), INPUT_OK);
    ASSERT_EQ(CardLoad(pb), INPUT_OK);
    uint8_t buf[CARD_SECTOR];
    EXPECT_EQ(ReadSectors(buf, 20000, 1), 1);
    EXPECT_EQ(ReadSectors(buf, a.audStartLBA, 1), READ_LBA_NOT_FOUND);

    const DISK* d = Slot(pa);
    CloseWrapperFiles();
    // Making a current needs both its disk information in the global disk and its folder in
    // gWrapperFilesPath. The next read then maps a's wrapper files and returns a's sector.
    disk = d->info;
    KivStrCopy(gWrapperFilesPath, (int)sizeof gWrapperFilesPath, d->path);
    ASSERT_EQ(ReadSectors(buf, a.audStartLBA + 5, 1), 1);
    EXPECT_EQ(CardSectorLBA(buf), (long long)(a.audStartLBA + 5));
}

}  // namespace
