// Transmitter cards loaded as a front end's Add source loads them: the ring directory read
// from either copy, open segments rebuilt, overwritten segments removed, and the segment
// list with its properties. Every expected value comes from the card's construction: the
// ring is replayed sector by sector here to tell which recording still owns which sector.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfolder.h"
#include "cardload.h"
#include "disk.h"
#include "kivmain.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"
#include "ulkcard.h"

namespace {

// What the segment list must show of one surviving recording.
struct EXPECTED {
    int recording;       // index into the card's recordings
    uint32_t beginLBA;
    uint32_t sizeLBA;
    uint64_t sizeChunks;
    uint32_t timeCode;
    uint32_t userBits;
};

// Replays the ring: the recording that wrote each sector last.
std::vector<int> RingOwners(const ULK_CARD_SPEC& card, const std::vector<ULK_CARD_PLACED>& plan)
{
    const uint32_t z = card.ringClusters * ULK_CARD_CLUSTER;
    std::vector<int> owner(z, -1);
    for (size_t i = 0; i < plan.size(); i++)
        for (uint32_t j = 0; j < plan[i].sizeLBA; j++)
            owner[(plan[i].beginLBA - card.audStartLBA + j) % z] = (int)i;
    return owner;
}

uint64_t AudioBefore(uint64_t offset)
{
    return offset - (offset + ULK_CARD_CLUSTER - 1) / ULK_CARD_CLUSTER;
}

// The recordings whose audio the ring still holds from one of their directory sectors on,
// oldest first, each from its first such directory sector. A closed recording keeps its
// stored size; an open one (the newest) counts the sectors it wrote, at most a ring.
std::vector<EXPECTED> Survivors(const ULK_CARD_SPEC& card)
{
    const std::vector<ULK_CARD_PLACED> plan = UlkCardPlan(card);
    const std::vector<int> owner = RingOwners(card, plan);
    const uint32_t z = card.ringClusters * ULK_CARD_CLUSTER;
    std::vector<EXPECTED> out;
    for (size_t i = 0; i < plan.size(); i++) {
        const ULK_CARD_PLACED& p = plan[i];
        // A recording longer than the ring keeps its last ring's worth, from the cluster
        // after its newest one.
        uint32_t from = p.sizeLBA > z ? ((p.sizeLBA + ULK_CARD_CLUSTER - 1) / ULK_CARD_CLUSTER) * ULK_CARD_CLUSTER - z : 0;
        for (uint32_t j = from; j < p.sizeLBA; j += ULK_CARD_CLUSTER) {
            uint32_t at = (p.beginLBA - card.audStartLBA + j) % z;
            bool whole = true;
            for (uint32_t k = j; k < p.sizeLBA && k < j + z; k++)
                whole = whole && owner[(p.beginLBA - card.audStartLBA + k) % z] == (int)i;
            if (!whole)
                continue;
            EXPECTED e;
            e.recording = (int)i;
            e.beginLBA = card.audStartLBA + at;
            e.sizeLBA = std::min(p.sizeLBA - j, z);
            e.sizeChunks = AudioBefore(e.sizeLBA) * p.chunksPerSector;
            e.timeCode = UlkCardSectorTimecode(card.recordings[i], p, AudioBefore(j + 1));
            e.userBits = card.recordings[i].userBits;
            out.push_back(e);
            break;
        }
    }
    return out;
}

// "hh:mm:ss:ff" at 32000 Hz and 25 frames per second.
std::string Tc25(uint64_t samples)
{
    char t[32];
    uint64_t s = samples / ULK_CARD_RATE;
    snprintf(t, sizeof t, "%02d:%02d:%02d:%02d", (int)(s / 3600), (int)(s / 60 % 60), (int)(s % 60),
             (int)(samples % ULK_CARD_RATE * 25 / ULK_CARD_RATE));
    return t;
}

std::string Duration(uint64_t chunks)
{
    char t[32];
    double f = (double)(chunks / (ULK_CARD_RATE / 16));
    if (f < 90)
        snprintf(t, sizeof t, "%.1fm", f / 60);
    else if (f < 5400)
        snprintf(t, sizeof t, "%dm", (int)(f / 60));
    else
        snprintf(t, sizeof t, "%.1fh", f / 3600);
    return t;
}

// Every segment of the list: Folder|Name|Transmitter|Start|End|Duration|Selected.
std::vector<std::string> Listed()
{
    return CardSegmentList({"Folder", "Name", "Transmitter", "Start", "End", "Duration", "Selected"});
}

std::vector<std::string> ExpectedList(const ULK_CARD_SPEC& card, const std::vector<EXPECTED>& survivors)
{
    std::vector<std::string> out;
    const std::vector<ULK_CARD_PLACED> plan = UlkCardPlan(card);
    std::string folderName = card.recordings.empty() ? "" : card.recordings.back().transmitterName;
    for (const EXPECTED& e : survivors) {
        const ULK_CARD_PLACED& p = plan[(size_t)e.recording];
        const ULK_CARD_RECORDING& r = card.recordings[(size_t)e.recording];
        out.push_back(folderName + "|Segment " + std::to_string(p.segIndex) + "|" + r.transmitterName + "|" +
                      Tc25(e.timeCode) + "|" + Tc25(e.timeCode + e.sizeChunks * 16) + "|" +
                      Duration(e.sizeChunks) + "|" + (card.bigEndian ? "1" : "0") + "|");
    }
    return out;
}

struct UlkLoadTest : ScratchTest, ::testing::WithParamInterface<bool> {
    // Writes the card and adds it as a source through KIVmain.
    int Add(const ULK_CARD_SPEC& card, const std::string& name = "card")
    {
        std::string folder = JoinPath(dir, name);
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(UlkCardWrite(folder, card));
        CommandFlagsReset();
        cmdFlags.listing = 1;
        snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", folder.c_str());
        return KIVmain();
    }

    // The loaded entries, in list order, against the survivors.
    void ExpectEntries(const ULK_CARD_SPEC& card, const std::vector<EXPECTED>& survivors)
    {
        ASSERT_EQ(Listed(), ExpectedList(card, survivors));
        const std::vector<ULK_CARD_PLACED> plan = UlkCardPlan(card);
        for (size_t i = 0; i < survivors.size(); i++) {
            SCOPED_TRACE(i);
            const EXPECTED& x = survivors[i];
            const ULK_CARD_PLACED& p = plan[(size_t)x.recording];
            int num = 0;
            GENERIC_DIR* e = DiskSegmentByIndex((int)i, nullptr, nullptr, nullptr, &num);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->SegIndex, p.segIndex);
            EXPECT_EQ(e->BeginLBA, x.beginLBA);
            EXPECT_EQ(e->SizeLBA, x.sizeLBA);
            EXPECT_EQ(e->SizeChunks, x.sizeChunks);
            EXPECT_EQ(e->TimeCode, x.timeCode);
            EXPECT_EQ(e->UserBits, x.userBits);
            EXPECT_EQ(e->FileID, p.fileId);
            EXPECT_EQ(e->ChunksPerSector, p.chunksPerSector);
            EXPECT_EQ(e->SamplesPerChunk, 16);
        }
    }

    ULK_CARD_SPEC Card()
    {
        ULK_CARD_SPEC c;
        c.bigEndian = GetParam();
        return c;
    }
};

ULK_CARD_RECORDING Rec(uint32_t audioSectors, uint32_t hour, const char* name = "BOOM")
{
    ULK_CARD_RECORDING r;
    r.audioSectors = audioSectors;
    r.timeCode = hour * 3600 * ULK_CARD_RATE + 12345;
    r.userBits = 0x12051900 + hour;
    r.transmitterName = name;
    return r;
}

TEST_P(UlkLoadTest, EmptyCardListsNothing)
{
    ASSERT_EQ(Add(Card()), 0);
    EXPECT_EQ(DiskSegmentCount(), 0);
    EXPECT_TRUE(gGui.errorBoxes.empty());
}

TEST_P(UlkLoadTest, ClosedSegmentsAreListedWithTheirProperties)
{
    ULK_CARD_SPEC c = Card();
    c.firstCluster = 1;
    c.recordings = {Rec(300, 9, "BOOM"), Rec(700, 10, "LAV_A"), Rec(50, 11, "LAV_B")};
    ASSERT_EQ(Add(c), 0);
    std::vector<EXPECTED> s = Survivors(c);
    ASSERT_EQ(s.size(), 3u);
    ExpectEntries(c, s);
}

// A ring of 6 clusters that has gone round, in three ways. Entries are used in turn; the
// survivors come out numbered from 1, oldest first, each with the size and timecode the
// ring still holds.
TEST_P(UlkLoadTest, RingGoneRoundKeepsEverySurvivor)
{
    struct CASE {
        const char* what;
        int entries;                       // E
        std::vector<uint32_t> audio;       // audio sectors of each recording, oldest first
        size_t kept;
    };
    const CASE cases[] = {
        // r0 (c0-c1) is overwritten by r3 (c5, c0, c1), r1 (c2-c3) loses c2 to r4.
        {"entry 1 not kept", 30, {600, 1000, 300, 1100, 200}, 4},
        // Seven recordings over five entries: r6 (entry 2) takes c0-c2, so entries 4, 5, 1, 2
        // survive and run past the last entry.
        {"entry 1 kept, survivors wrapping", 5, {400, 400, 400, 400, 400, 400, 1100}, 4},
        // The newest fills the ring but for 100 sectors: it alone survives.
        {"newest filling the ring", 30, {400, 400, 2966}, 1},
        // r1 (c1-c5, c0, c1) is longer than the ring: r2 and r3 leave it c0 and part of c1.
        {"an older recording longer than the ring", 30, {400, 3500, 1000, 40}, 3},
        // r0 takes all six clusters (c0-c5, the last partly), r1 then c0: r0 keeps c1-c5.
        {"an older recording in every cluster", 30, {3000, 300}, 2},
        // The newest went round past its own start: it keeps a ring's worth.
        {"newest longer than the ring", 30, {400, 3500}, 1},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        DiskResetAll();
        ULK_CARD_SPEC c = Card();
        c.ringEntryCount = (uint16_t)k.entries;
        for (size_t i = 0; i < k.audio.size(); i++)
            c.recordings.push_back(Rec(k.audio[i], 8 + (uint32_t)i, i % 2 ? "LAV" : "BOOM"));
        std::vector<EXPECTED> s = Survivors(c);
        ASSERT_EQ(s.size(), k.kept);
        ASSERT_EQ(Add(c, std::string("card") + std::to_string(k.entries) + std::to_string(k.audio.size())), 0);
        ExpectEntries(c, s);
        const FOLDER* f = nullptr;
        ASSERT_TRUE(DiskSegmentByIndex(0, nullptr, const_cast<FOLDER**>(&f), nullptr, nullptr));
        EXPECT_EQ(f->folder.FirstSeg, 1);
        EXPECT_EQ(f->folder.LastSeg, k.kept);
        EXPECT_EQ(f->folder.DirCount, (int)k.kept);
    }
}

// The newest recording was still open when the card was taken out: its directory entry
// says nothing of its size, the ring does.
TEST_P(UlkLoadTest, OpenSegmentsAreRebuiltFromTheRing)
{
    struct CASE {
        const char* what;
        std::vector<uint32_t> audio;       // the last one is open
        uint32_t firstCluster;
        size_t kept;
    };
    const CASE cases[] = {
        {"broken in its third cluster", {400, 2 * 511 + 100}, 0, 2},
        // r0 takes c0-c3; the open one starts at c4 and breaks in c0, over r0's start.
        {"across the ring's end", {2000, 2 * 511 + 100}, 0, 2},
        {"whole ring ending on a cluster boundary", {400, 8 * 511}, 0, 1},
        {"whole ring ending inside a cluster", {400, 7 * 511 + 200}, 3, 1},
        // Every cluster taken, the last one partly, its own start not yet overwritten.
        {"every cluster, short of its own start", {400, 5 * 511 + 300}, 0, 1},
        {"every cluster, ending on its own start", {400, 6 * 511}, 0, 1},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.what);
        DiskResetAll();
        ULK_CARD_SPEC c = Card();
        c.firstCluster = k.firstCluster;
        for (size_t i = 0; i < k.audio.size(); i++)
            c.recordings.push_back(Rec(k.audio[i], 14 + 3 * (uint32_t)i));
        c.recordings.back().open = true;
        c.recordings.back().userBits = 0xAABBCCDD;
        std::vector<EXPECTED> s = Survivors(c);
        ASSERT_EQ(s.size(), k.kept);
        ASSERT_EQ(Add(c, std::string("open") + std::to_string(k.audio.back())), 0);
        ExpectEntries(c, s);
        EXPECT_NE(gGui.LogText().find("Recovered segment #"), std::string::npos);
    }
}

// Copy 0 names a newest entry beyond the ring's entries: the directory is read from copy 1.
// When both copies do, the card loads with a message and lists nothing.
TEST_P(UlkLoadTest, DirectoryIsReadFromEitherCopy)
{
    ULK_CARD_SPEC c = Card();
    c.recordings = {Rec(300, 9), Rec(700, 10, "LAV")};
    c.copy0LastSeg = 0x7FFF;
    ASSERT_EQ(Add(c, "copy1"), 0);
    ExpectEntries(c, Survivors(c));
    EXPECT_TRUE(gGui.errorBoxes.empty());

    // Copy 1 would lie before the directory file: a folder-size term of -32768 sectors.
    DiskResetAll();
    GuiReset();
    std::string folder = JoinPath(dir, "before");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(UlkCardWrite(folder, c));
    std::vector<uint8_t> kdir = ReadBinaryFile(JoinPath(folder, "KDIR.KKK"));
    kdir[78] = c.bigEndian ? 0x80 : 0x00;
    kdir[79] = c.bigEndian ? 0x00 : 0x80;
    ASSERT_TRUE(WriteBinaryFile(JoinPath(folder, "KDIR.KKK"), kdir.data(), kdir.size()));
    CommandFlagsReset();
    cmdFlags.listing = 1;
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", folder.c_str());
    ASSERT_EQ(KIVmain(), 0);
    EXPECT_EQ(DiskSegmentCount(), 0);
    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_NE(gGui.errorBoxes[0].find("could not be read in either copy"), std::string::npos);

    DiskResetAll();
    GuiReset();
    c.lastSegOverride = 40000;
    ASSERT_EQ(Add(c, "neither"), 0);
    EXPECT_EQ(DiskSegmentCount(), 0);
    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_NE(gGui.errorBoxes[0].find("could not be read in either copy"), std::string::npos);
}

// Cards no transmitter writes: each loads or fails with a message, and nothing reads or
// writes outside its buffers (the sanitizers watch).
TEST_P(UlkLoadTest, HostileCardsLoadOrFailWithAMessage)
{
    // More ring entries than the directory holds: the directory's size bounds them.
    ULK_CARD_SPEC c = Card();
    c.ringEntryCount = c.rawSegmentCount;
    c.recordings = {Rec(300, 9), Rec(700, 10)};
    ASSERT_EQ(Add(c, "entries"), 0);
    ExpectEntries(c, Survivors(c));
    EXPECT_NE(gGui.LogText().find("Ring entry count 40 does not fit the directory of 40 entries"), std::string::npos);

    // Names that fill their fields, with bytes a file name must not carry.
    DiskResetAll();
    c = Card();
    c.recordings = {Rec(300, 9, "ABCDEFGHIJKLMNOP"), Rec(100, 10, "BO-OM\xC3_x__")};
    c.recordings[0].scene = "SCENESCENESCENE1";
    c.recordings[0].take = "TAKETAKE";
    c.recordings[0].note = std::string(32, 'n');
    ASSERT_EQ(Add(c, "names"), 0);
    ASSERT_EQ(DiskSegmentCount(), 2);
    EXPECT_STREQ(DiskSegmentProperty(0, "Transmitter"), "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(DiskSegmentProperty(1, "Transmitter"), "BOxOMx_x");
    EXPECT_STREQ(DiskSegmentProperty(1, "Folder"), "BOxOMx_x");
    GENERIC_DIR* e = DiskSegmentByIndex(0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::string(e->TrackName[0]), "ABCDEFGHIJKLMNOP");
    // A byte-reversed card's scene and take are emptied.
    EXPECT_EQ(std::string(e->Scene, sizeof e->Scene).c_str(), std::string(GetParam() ? "" : "SCENESCENESCENE1"));
    EXPECT_EQ(std::string(e->Take, sizeof e->Take).c_str(), std::string(GetParam() ? "" : "TAKETAKE"));
    EXPECT_STREQ(DiskSegmentProperty(0, "Selected"), GetParam() ? "1" : "0");

    // A wrapper file missing in the middle: what lies there keeps the directory's timecode.
    DiskResetAll();
    GuiReset();
    c = Card();
    c.recordings = {Rec(300, 9), Rec(600, 10), Rec(300, 11)};
    std::string folder = JoinPath(dir, "gap");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(UlkCardWrite(folder, c));
    std::filesystem::remove(JoinPath(folder, "KBLK0001.KIV"));  // from sector 700 on
    CommandFlagsReset();
    cmdFlags.listing = 1;
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", folder.c_str());
    ASSERT_EQ(KIVmain(), 0);
    // Segment 3 lies past KBLK0000.KIV: it stays listed as the directory has it.
    ExpectEntries(c, Survivors(c));
    EXPECT_NE(gGui.LogText().find("Segment 3: no timecode readable at LBA 8536, the directory's is kept"),
              std::string::npos);
}

// A frame-rate index or a rate the tables and the arithmetic cannot take loads, but is
// refused for conversion with a message.
TEST_P(UlkLoadTest, UnusableRatesAreRefusedForConversion)
{
    ULK_CARD_SPEC c = Card();
    c.recordings = {Rec(300, 9), Rec(300, 10)};
    c.recordings[0].sampleRate = 0;
    c.recordings[1].frameRateIndex = 200;
    ASSERT_EQ(Add(c), 0);
    ASSERT_EQ(DiskSegmentCount(), 2);
    for (int i = 0; i < 2; i++)
        for (const char* p : {"Start", "End", "Duration"})
            (void)DiskSegmentProperty(i, p);
    DiskSegmentSelectAll();
    GuiReset();
    CommandFlagsReset();
    snprintf(cmdFlags.settings.outpath, sizeof cmdFlags.settings.outpath, "%s", dir.c_str());
    cmdFlags.convert = 1;
    EXPECT_EQ(KIVmain(), 0);
    ASSERT_EQ(gGui.errorBoxes.size(), 2u);
    EXPECT_NE(gGui.errorBoxes[0].find("Segment 1: sample rate 0 Hz cannot be converted"), std::string::npos);
    EXPECT_NE(gGui.errorBoxes[1].find("Segment 2: frame-rate index 200 is not one of 0 to 6"), std::string::npos);
}

// The first surviving cluster of a partly overwritten recording has no readable timecode:
// its start is counted on from the recording's own timecode, not from that of the recording
// that overwrote its first cluster.
TEST_P(UlkLoadTest, TrimmedSegmentWithoutATimecodeCountsOnFromItsOwnStart)
{
    ULK_CARD_SPEC c = Card();
    // r1 (c2-c3) loses c2 to r4 and keeps c3, whose first audio sector is damaged.
    for (uint32_t audio : {600u, 1000u, 300u, 1100u, 200u})
        c.recordings.push_back(Rec(audio, 8 + (uint32_t)c.recordings.size()));
    const uint32_t kept = c.audStartLBA + 3 * ULK_CARD_CLUSTER;
    c.ringPatches[kept + 1] = std::vector<uint8_t>(ULK_CARD_SECTOR, 0);
    const std::vector<EXPECTED> s = Survivors(c);
    ASSERT_EQ(s.size(), 4u);
    ASSERT_EQ(s[0].beginLBA, kept);
    ASSERT_EQ(Add(c), 0);
    ExpectEntries(c, s);
    EXPECT_NE(gGui.LogText().find("no timecode readable at LBA " + std::to_string(kept) + ", counted on from its start"),
              std::string::npos)
        << gGui.LogText();
}

// The sector an open segment's end is counted from is damaged: the count starts at the
// sector after it, and the segment keeps its last cluster.
TEST_P(UlkLoadTest, OpenSegmentEndsWhereItsAudioEndsPastADamagedSector)
{
    const struct {
        const char* what;
        uint32_t audio, damaged;           // damaged: sector offset in the ring
    } cases[] = {
        {"last audio sector of the cluster before the last", 2 * 511 + 100, 3 * ULK_CARD_CLUSTER - 1},
        {"first audio sector of a single cluster", 300, ULK_CARD_CLUSTER + 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DiskResetAll();
        ULK_CARD_SPEC c = Card();
        c.recordings = {Rec(400, 9), Rec(k.audio, 12)};
        c.recordings[1].open = true;
        c.ringPatches[c.audStartLBA + k.damaged] = std::vector<uint8_t>(ULK_CARD_SECTOR, 0);
        ASSERT_EQ(Add(c, std::string("damaged") + std::to_string(k.audio)), 0);
        ExpectEntries(c, Survivors(c));
    }
}

// A directory sector with a bad magic inside an open segment ends the segment at the
// cluster before it.
TEST_P(UlkLoadTest, OpenSegmentStopsAtADamagedDirectorySector)
{
    ULK_CARD_SPEC c = Card();
    c.recordings = {Rec(400, 9), Rec(3 * 511, 12)};
    c.recordings[1].open = true;
    const uint32_t damaged = c.audStartLBA + 2 * ULK_CARD_CLUSTER;
    c.ringPatches[damaged] = std::vector<uint8_t>(ULK_CARD_SECTOR, 0x5A);
    ASSERT_EQ(Add(c), 0);
    std::vector<EXPECTED> s = Survivors(c);
    ASSERT_EQ(s.size(), 2u);
    s[1].sizeLBA = ULK_CARD_CLUSTER;
    s[1].sizeChunks = 511ull * UlkCardChunksPerSector(0);
    ExpectEntries(c, s);
}

// A recorder card and a transmitter card side by side in one table.
TEST_P(UlkLoadTest, RecorderAndTransmitterCardsListTogether)
{
    CARD_SPEC rec = CardSampleRecorder();
    std::string recFolder = JoinPath(dir, "rec");
    std::filesystem::create_directories(recFolder);
    ASSERT_TRUE(CardWrite(recFolder, rec));
    CommandFlagsReset();
    cmdFlags.listing = 1;
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", recFolder.c_str());
    ASSERT_EQ(KIVmain(), 0);
    const std::vector<std::string> recorderList = Listed();
    ASSERT_FALSE(recorderList.empty());

    ULK_CARD_SPEC c = Card();
    c.recordings = {Rec(300, 9), Rec(700, 10, "LAV")};
    ASSERT_EQ(Add(c), 0);
    std::vector<std::string> all = Listed();
    std::vector<std::string> expected = recorderList;
    std::vector<std::string> ulk = ExpectedList(c, Survivors(c));
    expected.insert(expected.end(), ulk.begin(), ulk.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(DiskSarnCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, UlkLoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
