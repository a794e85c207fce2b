// The recorder block conversion: sample reorder, track selection in both chunk layouts and
// both output depths, the lane layout of mono output, ring wrap, old headers and damaged
// headers. Blocks come from the card audio fixture writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardaudio.h"
#include "input.h"
#include "kivmain.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "sarnblock.h"

namespace {

// Writes the low width bytes of v least significant first, so v = 0x123456 with width 3 gives 56
// 34 12. The tests use it both to build interleaved samples and to overwrite header fields at
// fixed byte offsets of a block.
void PutLE(uint8_t* p, uint32_t v, int width)
{
    for (int i = 0; i < width; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Each test gets its own buffer as the mirror FIFO, with both FIFO pointers at its start, every
// track enabled and gIsSarn24Disk set to 1. Lane t begins t * MIRROR_LANE_BYTES into the buffer.
class SarnBlockTest : public ::testing::Test {
protected:
    // Filled with 0xCC so that bytes the conversion did not write can be told apart from output.
    std::vector<uint8_t> fifo;

    void SetUp() override
    {
        // Clears the log and error boxes left by earlier tests, so counts of warnings and boxes
        // start from zero.
        GuiReset();
        fifo.assign(MIRROR_FIFO_BYTES, 0xCC);
        MirrorFifoBeg = fifo.data();
        pMirFifoIn = pMirFifoOut = MirrorFifoBeg;
        memset(&mcfg, 0, sizeof mcfg);
        // Each byte becomes 1, so every track is selected unless a test narrows the selection.
        memset(mcfg.trackEnable, 1, sizeof mcfg.trackEnable);
        gIsSarn24Disk = 1;
    }
    void TearDown() override
    {
        // No FIFO pointer is left aiming into the vector once it is freed.
        MirrorFifoBeg = pMirFifoIn = pMirFifoOut = NULL;
    }

    // A 4-track segment long enough that its first block is full.
    static CARD_SEGMENT_AUDIO Plan(CARD_LAYOUT layout, uint32_t mask = 0xF)
    {
        CARD_SEGMENT_AUDIO a;
        a.chMask = mask;
        a.layout = layout;
        a.samples = 100000;
        // One block at LBA 5000; only block 0 is converted by these tests.
        a.blockLBAs = {5000};
        return a;
    }
    static GENERIC_DIR Entry(uint32_t mask, int channels)
    {
        GENERIC_DIR e;
        memset(&e, 0, sizeof e);
        e.ChMask = mask;
        e.ChannelCount = (uint8_t)channels;
        // 32 samples per chunk matches the 32-sample chunks that the expected byte counts below
        // are built from.
        e.SamplesPerChunk = 32;
        e.SampleRate = 48000;
        return e;
    }
    // Block k of the plan in a heap buffer of exactly one block, so that any read beyond
    // it is caught.
    static std::vector<uint8_t> Block(const CARD_SEGMENT_AUDIO& a, int k = 0)
    {
        // de is only handed to the fixture writer; its contents are not looked at here.
        CARD_DIR_ENTRY de;
        return CardAudioBlock(a, de, k, 0);
    }
    std::vector<uint8_t> Lane(int t, size_t bytes) const
    {
        // Poly output goes to lane 0 only, while mono output puts track t in lane t, so this reads
        // the first bytes of one lane.
        const uint8_t* p = fifo.data() + (size_t)t * MIRROR_LANE_BYTES;
        return std::vector<uint8_t>(p, p + bytes);
    }
};

// Each routine moves 32 samples into slots 5 bytes apart, so bytes it must not touch keep 0xAA.
// The interleaved source has 21 bytes per sample (7 other 3-byte samples between two of this
// track), and its filler is 0xEE.
TEST_F(SarnBlockTest, ReorderRoutinesMoveThirtyTwoSamples)
{
    // Planar: each sample most significant byte first; interleaved: least significant first,
    // 7 samples of other tracks between two of this track.
    uint8_t planar[96], interleaved[32 * 21];
    memset(interleaved, 0xEE, sizeof interleaved);
    for (int k = 0; k < 32; k++) {
        // For k = 1, v = 0x135659; k = 31 gives 0x3172B3, so every value still fits in 24 bits.
        const uint32_t v = 0x123456u + (uint32_t)k * 0x010203u;
        planar[3 * k] = (uint8_t)(v >> 16);
        planar[3 * k + 1] = (uint8_t)(v >> 8);
        planar[3 * k + 2] = (uint8_t)v;
        PutLE(interleaved + 21 * k, v, 3);
    }
    for (int depth : {3, 2}) {
        for (int layout = 0; layout < 2; layout++) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " layout " << layout);
            uint8_t out[32 * 5];
            memset(out, 0xAA, sizeof out);
            // The planar routines take source, destination and output stride; the interleaved ones
            // also take the 21-byte source stride.
            if (layout == 0)
                (depth == 3 ? fastswap24 : fastswap16)(planar, out, 5);
            else
                (depth == 3 ? fastswap24_NUBB : fastswap16_NUBB)(interleaved, out, 21, 5);
            for (int k = 0; k < 32; k++) {
                const uint32_t v = 0x123456u + (uint32_t)k * 0x010203u;
                const uint8_t* o = out + 5 * k;
                if (depth == 3) {
                    // 24-bit output is least significant byte first: for k = 0 the slot holds 56
                    // 34 12.
                    EXPECT_EQ(o[0], (uint8_t)v);
                    EXPECT_EQ(o[1], (uint8_t)(v >> 8));
                    EXPECT_EQ(o[2], (uint8_t)(v >> 16));
                } else {
                    // The lowest byte is dropped: the value is truncated.
                    EXPECT_EQ(o[0], (uint8_t)(v >> 8));
                    EXPECT_EQ(o[1], (uint8_t)(v >> 16));
                    EXPECT_EQ(o[2], 0xAA);
                }
                // Bytes 3 and 4 of a slot are never written, so nothing spills past the sample.
                EXPECT_EQ(o[3], 0xAA);
                EXPECT_EQ(o[4], 0xAA);
            }
        }
    }
}

// One run of the selection test: chunk layout, output bytes per sample (3 or 2), the 24-bit track
// enable mask and the value given to gIsSarn24Disk.
struct SELECTION_CASE {
    CARD_LAYOUT layout;
    int16_t bytes;
    uint32_t enable;   // track enables of the run
    int disk24;
};

class SarnBlockSelection : public SarnBlockTest, public ::testing::WithParamInterface<SELECTION_CASE> {};

TEST_P(SarnBlockSelection, PolyAndMonoCarryTheSelectedTracks)
{
    const SELECTION_CASE c = GetParam();
    gIsSarn24Disk = (int16_t)c.disk24;
    // Bit t of the enable mask becomes trackEnable[t].
    for (int t = 0; t < 24; t++)
        mcfg.trackEnable[t] = (uint8_t)((c.enable >> t) & 1);
    const CARD_SEGMENT_AUDIO a = Plan(c.layout);
    std::vector<uint8_t> block = Block(a);
    const int chunks = CardChunksPerBlock(a);
    ASSERT_EQ(chunks, 170);
    // The plan records four tracks, so only the low four enable bits count. 0x5 selects tracks 1
    // and 3, giving n = 2.
    const uint32_t sel = c.enable & 0xF;
    const int n = __builtin_popcount(sel);

    GENERIC_DIR e = Entry(0xF, 4);
    // Poly returns the bytes written. For 0x5 at 3 bytes that is 170 * 32 * 2 * 3 = 32640, all
    // interleaved in lane 0.
    const int32_t poly = SARN_Kiv2BWFP(block.data(), c.bytes, 0, &e);
    ASSERT_EQ(poly, chunks * 32 * n * c.bytes);
    EXPECT_EQ(Lane(0, (size_t)poly), CardExpectedPcm(sel, (uint64_t)chunks * 32, c.bytes));
    // The shared write pointer advances by exactly the returned count from the lane start.
    EXPECT_EQ(pMirFifoIn, MirrorFifoBeg + poly);

    // The FIFO contents and the write pointer are reset, so the mono output is checked on its own.
    fifo.assign(fifo.size(), 0xCC);
    pMirFifoIn = MirrorFifoBeg;
    const int32_t mono = SARN_Kiv2BWFM(block.data(), c.bytes, 0, &e);
    // Mono returns the bytes per lane: 170 * 32 * 3 = 16320 at 3 bytes.
    ASSERT_EQ(mono, chunks * 32 * c.bytes);
    for (int t = 0; t < 4; t++) {
        SCOPED_TRACE(t);
        if ((sel >> t) & 1)
            EXPECT_EQ(Lane(t, (size_t)mono), CardExpectedPcm(1u << t, (uint64_t)chunks * 32, c.bytes));
        else
            EXPECT_EQ(Lane(t, (size_t)mono), std::vector<uint8_t>((size_t)mono, 0xCC));
    }
    // The entry mask stays as given when header and directory agree, unlike the old-header case.
    EXPECT_EQ(e.ChMask, 0xFu);
    EXPECT_TRUE(gGui.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SarnBlockSelection,
                         ::testing::Values(SELECTION_CASE{CARD_PLANAR, 3, 0x5, 1}, SELECTION_CASE{CARD_PLANAR, 2, 0x5, 1},
                                           SELECTION_CASE{CARD_INTERLEAVED, 3, 0x5, 1},
                                           SELECTION_CASE{CARD_INTERLEAVED, 2, 0x5, 1},
                                           // Every track: the 24-bit interleaved block is copied
                                           // as it stands; a planar one must still be reordered.
                                           SELECTION_CASE{CARD_INTERLEAVED, 3, 0xFFFFFF, 1},
                                           SELECTION_CASE{CARD_PLANAR, 3, 0xFFFFFF, 1},
                                           SELECTION_CASE{CARD_INTERLEAVED, 3, 0xFFFFFF, 0},
                                           SELECTION_CASE{CARD_INTERLEAVED, 2, 0xFFFFFF, 1},
                                           SELECTION_CASE{CARD_PLANAR, 2, 0x8, 0}));

// Two chunks give 64 samples. Poly output is 4 * 64 * 3 = 768 bytes: 100 fit before lane 0 ends
// and 668 continue at its start. Mono output is 192 bytes per lane, split 50 and 142.
TEST_F(SarnBlockTest, RingWrapsInsideEachLane)
{
    CARD_SEGMENT_AUDIO a = Plan(CARD_INTERLEAVED);
    // Shrinks the block so its whole output is short enough to be placed across a lane end.
    a.chunksPerBlock = 2;
    std::vector<uint8_t> block = Block(a);
    GENERIC_DIR e = Entry(0xF, 4);
    const std::vector<uint8_t> polyWant = CardExpectedPcm(0xF, 64, 3);  // 768 bytes

    // Poly: 100 bytes fit before lane 0's end, the rest continues at its start.
    pMirFifoIn = MirrorFifoBeg + MIRROR_LANE_BYTES - 100;
    ASSERT_EQ(SARN_Kiv2BWFP(block.data(), 3, 0, &e), 768);
    EXPECT_EQ(pMirFifoIn, MirrorFifoBeg + 668);
    // Joins the tail and head pieces of the lane to compare them with the unwrapped expectation.
    std::vector<uint8_t> got(fifo.begin() + MIRROR_LANE_BYTES - 100, fifo.begin() + MIRROR_LANE_BYTES);
    got.insert(got.end(), fifo.begin(), fifo.begin() + 668);
    EXPECT_EQ(got, polyWant);

    // Mono, tracks 1 and 3: each lane wraps on its own.
    for (int t = 0; t < 24; t++)
        mcfg.trackEnable[t] = t == 0 || t == 2;
    fifo.assign(fifo.size(), 0xCC);
    pMirFifoIn = MirrorFifoBeg + MIRROR_LANE_BYTES - 50;
    ASSERT_EQ(SARN_Kiv2BWFM(block.data(), 3, 0, &e), 192);
    // A single write pointer serves all lanes, so each lane ends at the same offset of 142.
    EXPECT_EQ(pMirFifoIn, MirrorFifoBeg + 142);
    for (int t : {0, 2}) {
        SCOPED_TRACE(t);
        const uint8_t* lane = fifo.data() + (size_t)t * MIRROR_LANE_BYTES;
        std::vector<uint8_t> m(lane + MIRROR_LANE_BYTES - 50, lane + MIRROR_LANE_BYTES);
        m.insert(m.end(), lane, lane + 142);
        EXPECT_EQ(m, CardExpectedPcm(1u << t, 64, 3));
    }
}

TEST_F(SarnBlockTest, OldHeadersTakeTheFirstTracksAndSayItOnce)
{
    // The recorder of a version 4 block wrote tracks 1 and 2; its directory mask says 3 and 4.
    CARD_SEGMENT_AUDIO a = Plan(CARD_INTERLEAVED, 0x3);
    // Version 4 is the header kind whose mask may disagree with the directory.
    a.version = 4;
    std::vector<uint8_t> block = Block(a);
    GENERIC_DIR e = Entry(0xC, 2);
    const int chunks = CardChunksPerBlock(a);
    int32_t r = SARN_Kiv2BWFP(block.data(), 3, 0, &e);
    // Two tracks at 3 bytes: 170 * 32 * 2 * 3 = 32640 bytes.
    ASSERT_EQ(r, chunks * 32 * 2 * 3);
    // The entry mask is rewritten to the first two tracks, the ones the block carries.
    EXPECT_EQ(e.ChMask, 0x3u);
    EXPECT_EQ(Lane(0, (size_t)r), CardExpectedPcm(0x3, (uint64_t)chunks * 32, 3));
    // The second call sees the already corrected mask. The log still holds exactly one warning.
    ASSERT_GT(SARN_Kiv2BWFP(block.data(), 3, 0, &e), 0);
    EXPECT_EQ(CountIn(gGui.log, "WARNING:(0,<MIR_Kiv2BWFPcCh_ERR1>)"), 1);
    EXPECT_TRUE(gGui.errorBoxes.empty());

    // Mono resets the same way, without a report.
    GuiReset();
    GENERIC_DIR m = Entry(0xC, 2);
    pMirFifoIn = MirrorFifoBeg;
    ASSERT_EQ(SARN_Kiv2BWFM(block.data(), 2, 0, &m), chunks * 32 * 2);
    EXPECT_EQ(m.ChMask, 0x3u);
    // Lane 1 holds track 2 (mask bit 0x2), 170 * 64 bytes at 2 bytes per sample.
    EXPECT_EQ(Lane(1, (size_t)chunks * 64), CardExpectedPcm(0x2, (uint64_t)chunks * 32, 2));
    EXPECT_TRUE(gGui.log.empty());
}

TEST_F(SarnBlockTest, VersionOneAudioFollowsTheHeader)
{
    CARD_SEGMENT_AUDIO a = Plan(CARD_PLANAR);
    a.version = 1;
    // With version 1 a byte skip of 5000 is ignored, and the audio is read right after the header;
    // 170 * 32 * 4 * 2 = 43520 bytes.
    a.byteSkip = 5000;  // not looked at before version 2
    std::vector<uint8_t> block = Block(a);
    GENERIC_DIR e = Entry(0xF, 4);
    ASSERT_EQ(CardChunksPerBlock(a), 170);
    const int32_t r = SARN_Kiv2BWFP(block.data(), 2, 0, &e);
    ASSERT_EQ(r, 170 * 32 * 4 * 2);
    EXPECT_EQ(Lane(0, (size_t)r), CardExpectedPcm(0xF, 170 * 32, 2));
}

TEST_F(SarnBlockTest, EitherTypeTenOrTheMarkerMeansInterleaved)
{
    // The fixture gives interleaved blocks both signs; each alone must be enough.
    const struct {
        const char* what;
        CARD_LAYOUT layout;
        uint8_t fileType;
        bool marker;
    } cases[] = {
        {"type 10 without the marker", CARD_INTERLEAVED, 10, false},
        {"the marker with type 0", CARD_INTERLEAVED, 0, true},
        {"type 1 without the marker", CARD_PLANAR, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block = Block(Plan(c.layout));
        // Byte 3 of the header holds the file type.
        block[3] = c.fileType;
        // The marker field is at byte 88; zero means no marker.
        PutLE(block.data() + 88, c.marker ? 0x11223344u : 0u, 4);
        GENERIC_DIR e = Entry(0xF, 4);
        pMirFifoIn = MirrorFifoBeg;
        const int32_t r = SARN_Kiv2BWFP(block.data(), 2, 0, &e);
        ASSERT_EQ(r, 170 * 32 * 4 * 2);
        EXPECT_EQ(Lane(0, (size_t)r), CardExpectedPcm(0xF, 170 * 32, 2));
    }
}

// A damaged header. The byte skip is written 4 bytes at offset 28 and the chunk count 2 bytes at
// offset 20. 0x10000 means leave, because it cannot fit in 2 bytes.
struct HOSTILE_CASE {
    const char* what;
    uint32_t byteSkip;      // 0: leave
    uint32_t chunkCount;    // 0x10000: leave
    int channels;           // the entry's ChannelCount
    uint32_t mask;          // the entry's ChMask
    int32_t chunksOut;      // chunks converted, -1: any
};

TEST_F(SarnBlockTest, DamagedHeadersStayInsideTheBlock)
{
    // Interleaved chunks of 4 tracks at 3 bytes are 32 * 4 * 3 = 384 bytes, so 170 fill 65280.
    // With 255 channels a chunk is 24480 bytes, and the case expects 2.
    const HOSTILE_CASE cases[] = {
        {"byte skip far past the block", 0xFFFFFFF0u, 0x10000, 4, 0xF, 0},
        {"byte skip leaving less than a chunk", 65500, 0x10000, 4, 0xF, 0},
        {"byte skip inside the header", 16, 0x10000, 4, 0xF, 170},
        {"chunk count past the block", 0, 0xFFFF, 4, 0xF, 170},
        {"chunk count past the block after a skip", 40000, 0xFFFF, 4, 0xF, 66},
        {"no chunk", 0, 0, 4, 0xF, 0},
        {"no channel", 0, 0x10000, 0, 0, 0},
        {"255 channels", 0, 0xFFFF, 255, 0xFFFFFF, 2},
        {"mask beyond 24 tracks", 0, 0x10000, 4, 0xFF00000F, 170},
    };
    for (const HOSTILE_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh block, so earlier edits do not carry over.
        std::vector<uint8_t> block = Block(Plan(CARD_INTERLEAVED));
        if (c.byteSkip)
            PutLE(block.data() + 28, c.byteSkip, 4);
        if (c.chunkCount != 0x10000)
            PutLE(block.data() + 20, c.chunkCount, 2);
        // Both poly and mono conversions must hold to the same limits.
        for (int mono = 0; mono < 2; mono++) {
            GENERIC_DIR e = Entry(c.mask, c.channels);
            pMirFifoIn = MirrorFifoBeg;
            const int32_t r = mono ? SARN_Kiv2BWFM(block.data(), 3, 0, &e) : SARN_Kiv2BWFP(block.data(), 3, 0, &e);
            // Counted after the call, because the call may rewrite ChMask. The 24-bit cut turns
            // 0xFF00000F into 4 tracks, so poly expects 170 * 32 * 3 * 4.
            const int tracks = __builtin_popcount(e.ChMask & 0xFFFFFF);
            if (c.chunksOut >= 0) {
                EXPECT_EQ(r, c.chunksOut * 32 * 3 * (mono ? 1 : tracks)) << "mono " << mono;
            }
            // Whatever the count, the write pointer stays within lane 0, so no write lands outside
            // the ring.
            EXPECT_GE(pMirFifoIn, MirrorFifoBeg);
            EXPECT_LT(pMirFifoIn, MirrorFifoBeg + MIRROR_LANE_BYTES);
        }
    }
}

}  // namespace
