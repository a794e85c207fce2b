// Transmitter records one at a time: the stored layouts as the fixture writer lays them out
// in either byte order, the text cleaning, the play headers and the ring arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diag.h"
#include "disk.h"
#include "input.h"
#include "recording_gui.h"
#include "scratch_test.h"
#include "ulk.h"
#include "ulkcard.h"

namespace {

// gEndianSwap and disk are globals, so they are reset here to keep one test's byte order and ring
// geometry out of the next.
struct UlkRecordTest : ScratchTest {
    void TearDown() override
    {
        gEndianSwap = 0;
        memset(&disk, 0, sizeof disk);
        ScratchTest::TearDown();
    }
};

// A fixed recording with a distinct value in each field. The note holds a '-', text164 a control
// byte, and the transmitter name ends in underscores, which gives the text cleaning something to
// change.
ULK_CARD_RECORDING Recording()
{
    ULK_CARD_RECORDING r;
    r.segIndex = 7;
    r.fileId = 0xF00DF11E;
    r.format = 1;
    r.timeCode = 0x01234567;
    r.userBits = 0x12051900;
    r.frameRateIndex = 3;
    r.flags = 0x8000;
    r.channelNumber = 2;
    r.chMask = 1;
    r.channelCount = 1;
    r.fileType = 2;
    r.scene = "SC12";
    r.take = "T3";
    r.note = "wind-noise";
    r.tape = "TAPE";
    r.text164 = "junk\x01";
    r.transmitterName = "BOOM__";
    return r;
}

TEST_F(UlkRecordTest, EntryConvertsInEitherByteOrder)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ULK_CARD_SPEC card;
        card.bigEndian = big;
        ULK_CARD_RECORDING r = Recording();
        ULK_CARD_PLACED p = {3, 7, 0xF00DF11E, 0x80001200u, 0, 0, 36, 0};
        uint8_t sector[ULK_CARD_SECTOR];
        // The card writer lays out a directory sector. For a big-endian card the record is swapped
        // back with EndianFix before the conversion reads it.
        UlkCardDirSector(card, r, p, 1, 0x1234, 0x56789, sector);
        ULK_DIR rec;
        memcpy(rec.bytes, sector, ULK_DIR_SIZE);
        if (big)
            EndianFix_ULK_DIR_struct(&rec);
        GENERIC_DIR e;
        EXPECT_EQ(ULK_ConvertFromULK_DIRtoGENERIC_DIR(&e, &rec), 1);
        EXPECT_EQ(e.Magic, DIR_MAGIC);
        EXPECT_EQ(e.Used, 1);
        EXPECT_EQ(e.SegIndex, 7);
        EXPECT_EQ(e.FileType, 2);
        EXPECT_EQ(e.ChannelCount, 1);
        EXPECT_EQ(e.FrameRateIndex, 3);
        EXPECT_EQ(e.SampleRate, 32000u);
        EXPECT_EQ(e.ChMask, 1u);
        EXPECT_EQ(e.TimeCode, 0x01234567u);
        EXPECT_EQ(e.UserBits, 0x12051900u);
        // The stored begin word has its top bit set, so the 64-bit BeginLBA gets every upper bit
        // set.
        EXPECT_EQ(e.BeginLBA, 0xFFFFFFFF80001200ull);  // sign-extended
        EXPECT_EQ(e.SizeLBA, 0x1234u);
        // SizeBytes is the sector count times 512, and SizeSamples (below) is the chunk count
        // times 16 samples per chunk.
        EXPECT_EQ(e.SizeBytes, 0x1234u * 512);
        EXPECT_EQ(e.SizeChunks, 0x56789u);
        EXPECT_EQ(e.SamplesPerChunk, 16);
        EXPECT_EQ(e.SizeSamples, 0x56789u * 16);
        // From the byte-reversed card, Flags reads 0xFFFF rather than the 0x8000 that was written.
        EXPECT_EQ(e.Flags, big ? 0xFFFF : 0x8000);
        EXPECT_EQ(e.Date, r.date);
        EXPECT_EQ(e.Time, r.time);
        EXPECT_EQ(e.ChannelNumber, 2);
        EXPECT_EQ(e.FileID, 0xF00DF11Eu);
        EXPECT_EQ(e.ChunksPerSector, 36);
        // Chunks per sector times 511: 36 * 511 = 18396.
        EXPECT_EQ(e.CutD, 36 * 511);
        // Texts: the byte-reversed card's scene, take, note and tape are emptied; the name
        // loses its trailing underscores in the common entry, not in the stored one.
        EXPECT_STREQ(std::string(e.Scene, 16).c_str(), big ? "" : "SC12");
        EXPECT_STREQ(std::string(e.Take, 8).c_str(), big ? "" : "T3");
        EXPECT_STREQ(std::string(e.Note, 32).c_str(), big ? "" : "windxnoise");
        EXPECT_STREQ(std::string(e.Tape, 8).c_str(), big ? "" : "TAPE");
        EXPECT_STREQ(std::string(e.TransmitterName, 16).c_str(), "BOOM");
        EXPECT_STREQ(e.TrackName[0], "BOOM");
        EXPECT_STREQ(e.TrackName[1], "");
        // The stored record keeps "BOOM__", but text164's control byte has been replaced by 'x'
        // inside rec itself, so cleaning writes into the source bytes.
        EXPECT_EQ(std::string((const char*)rec.bytes + ULK_DE_TRANSMITTER), "BOOM__");
        EXPECT_EQ(std::string((const char*)rec.bytes + ULK_DE_TEXT164), "junkx");
    }
}

TEST_F(UlkRecordTest, EntryResults)
{
    ULK_CARD_SPEC card;
    ULK_CARD_PLACED p = {1, 1, 1, 0, 0, 0, 23, 0};
    const struct {
        uint32_t rate;
        bool magic;
        int result;
    } cases[] = {{32000, true, 1}, {48000, true, -3}, {0, true, -3}, {32000, false, -2}, {48000, false, -2}};
    for (const auto& c : cases) {
        ULK_CARD_RECORDING r = Recording();
        r.sampleRate = c.rate;
        uint8_t sector[ULK_CARD_SECTOR];
        UlkCardDirSector(card, r, p, 1, 10, 10, sector);
        if (!c.magic)
            sector[0] = 0;
        ULK_DIR rec;
        memcpy(rec.bytes, sector, ULK_DIR_SIZE);
        GENERIC_DIR e;
        EXPECT_EQ(ULK_ConvertFromULK_DIRtoGENERIC_DIR(&e, &rec), c.result) << c.rate << " " << c.magic;
        EXPECT_EQ(e.SegIndex, 1);  // filled in every case
    }
}

TEST_F(UlkRecordTest, DiskInformationConvertsInEitherByteOrder)
{
    for (bool big : {false, true}) {
        ULK_CARD_SPEC card;
        card.bigEndian = big;
        // The big-endian pass leaves cutK at 0 to see its default.
        card.cutK = big ? 0 : 400;
        ULK_DISKINFO rec;
        UlkCardDiskInfoSector(card, rec.bytes);
        // The first stored byte differs by byte order, yet after the fix both passes read Magic
        // 0x8899.
        EXPECT_EQ(rec.bytes[0], big ? 0x88 : 0x99);
        if (big)
            EndianFix_ULK_DISKINFO_struct(&rec);
        GENERIC_DISKINFO d;
        EXPECT_EQ(ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(&d, &rec), 1);
        EXPECT_EQ(d.Magic, 0x8899);
        EXPECT_EQ(d.SamplesPerChunk, 16);
        EXPECT_EQ(d.CapacityLBA, card.capacityLBA);
        EXPECT_EQ(d.DirFileLBA, card.dirFileLBA);
        EXPECT_EQ(d.FolderAreaLBA, card.folderAreaLBA);
        EXPECT_EQ(d.AUDstartLBA, card.audStartLBA);
        // The ring size in sectors is its cluster count times 512.
        EXPECT_EQ(d.AUDsizeLBA, card.ringClusters * 512);
        EXPECT_EQ(d.SectorSize, 512);
        EXPECT_EQ(d.FolderCount, 1u);
        EXPECT_EQ(d.RAW_SEGMENT_COUNT, card.rawSegmentCount);
        EXPECT_EQ(d.RingEntryCount, card.ringEntryCount);
        EXPECT_EQ(d.DirStrideTerm, card.dirStrideTerm);
        EXPECT_EQ(d.FolderSizeTerm, card.folderSizeTerm);
        EXPECT_EQ(d.IsSarn, 0);
        // An unset cut constant is a cluster's 512 sectors in either order.
        EXPECT_EQ(d.CutK, big ? 512 : 400);
    }
}

TEST_F(UlkRecordTest, FixCorruptedStringCleansWithinItsField)
{
    char text[] = "Ab9_ z-\xC3q\0tail";
    // Letters, digits, '_' and space stay, while '-' and the high byte become 'x'. Cleaning stops
    // at the terminator, so "tail" is left as it was.
    FixCorruptedString(text, 16);
    EXPECT_EQ(std::string(text, 14), std::string("Ab9_ zxxq\0tail", 14));
    // A full field without a terminator is cleaned up to its width, not into what follows.
    char fields[] = "AB-CD-EF";
    FixCorruptedString(fields, 4);
    // Only the first four bytes, "AB-C", are in the field, so the '-' at index 5 survives.
    EXPECT_STREQ(fields, "ABxCD-EF");
}

TEST_F(UlkRecordTest, PlayHeaderFollowsTheCardsByteOrder)
{
    const struct {
        uint16_t word;
        int result;
        uint16_t format;
    } cases[] = {{0x5200, 1, 2}, {0x5000, 1, 0}, {0x5F00, 1, 15}, {0x5201, -1, 0}, {0x4200, -1, 0}, {0xBCDE, -1, 0}};
    for (int swap : {0, 1}) {
        gEndianSwap = swap;
        for (const auto& c : cases) {
            uint8_t s[8] = {0};
            const uint32_t tc = 0x00ABCDEF;
            uint8_t b[6] = {(uint8_t)c.word, (uint8_t)(c.word >> 8), (uint8_t)tc, (uint8_t)(tc >> 8),
                            (uint8_t)(tc >> 16), (uint8_t)(tc >> 24)};
            for (int i = 0; i < 6; i++)
                s[i] = swap ? b[i < 2 ? 1 - i : 2 + (5 - i)] : b[i];
            ULK_AUDHDR h;
            EXPECT_EQ(ULK_ReadPlayHeader(&h, s), c.result) << std::hex << c.word;
            EXPECT_EQ(h.TimeCode, c.result == 1 ? tc : ULK_NO_TIMECODE);
            EXPECT_EQ(h.Format, c.format);
            // The same bytes passed as 16-bit words must read identically.
            uint16_t words[4];
            memcpy(words, s, sizeof words);
            ULK_AUDHDR w;
            EXPECT_EQ(ULK_ReadPlayHeader(&w, words), c.result);
            EXPECT_EQ(w.TimeCode, h.TimeCode);
        }
    }
}

TEST_F(UlkRecordTest, RingArithmetic)
{
    // The ring starts at S and spans Z sectors, six clusters of 512.
    const uint32_t S = 7000, Z = 6 * 512;
    disk.AUDstartLBA = S;
    disk.AUDsizeLBA = Z;
    EXPECT_EQ(ULK_WrapAudLBA(S - 1), S + Z - 1);
    EXPECT_EQ(ULK_WrapAudLBA(S + Z), S);
    EXPECT_EQ(ULK_WrapAudLBA((int64_t)S - 513), S + Z - 513);
    EXPECT_TRUE(gGui.LogText().empty());
    // Five ring lengths away, the results stay outside the ring (S + Z and S - Z) and each logs
    // its warning.
    EXPECT_EQ(ULK_WrapAudLBA((int64_t)S + 5 * Z), S + Z);
    EXPECT_EQ(ULK_WrapAudLBA((int64_t)S - 5 * (int64_t)Z), S - Z);
    EXPECT_NE(gGui.LogText().find("WARNING:(0,<LBA OVERFLOW ERR>)"), std::string::npos);
    EXPECT_NE(gGui.LogText().find("WARNING:(0,<LBA UNDERFLOW ERR>)"), std::string::npos);

    // Floors to a cluster start measured from S, so S + 1023 goes to S + 512. SkipClusterSector
    // moves only a cluster's first sector on by one.
    EXPECT_EQ(ULK_FloorToDirSectorLBA(S + 1023), S + 512);
    EXPECT_EQ(ULK_FloorToDirSectorLBA(S + 1024), S + 1024);
    EXPECT_EQ(ULK_SkipClusterSector(S + 1024), S + 1025);
    EXPECT_EQ(ULK_SkipClusterSector(S + 1025), S + 1025);
    EXPECT_EQ(ULK_CeilToNextDirSectorLBA(S + 512), S + 512);
    EXPECT_EQ(ULK_CeilToNextDirSectorLBA(S + 513), S + 1024);
    // Rounding up past the last cluster wraps to S. An offset outside the ring also returns S, but
    // raises an error box.
    EXPECT_EQ(ULK_CeilToNextDirSectorLBA(S + Z - 1), S);
    EXPECT_TRUE(gGui.errorBoxes.empty());
    EXPECT_EQ(ULK_CeilToNextDirSectorLBA(S - 1), S);
    EXPECT_EQ(ULK_CeilToNextDirSectorLBA(S + Z), S);
    ASSERT_EQ(gGui.errorBoxes.size(), 2u);
    EXPECT_NE(gGui.errorBoxes[0].find("C2NDSLBA bad offset"), std::string::npos);
}

TEST_F(UlkRecordTest, OnlyFolderOneExists)
{
    // Any folder number reads back as ULK_FOLDER_NUMBER.
    for (int f : {0, 2, 125})
        EXPECT_EQ(ULK_ReadFolder(f, 0), ULK_FOLDER_NUMBER);
}

}  // namespace
