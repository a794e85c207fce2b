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

INSTANTIATE_TEST_SUITE_P(ByteOrders, UlkLoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
