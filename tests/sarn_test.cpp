// Recorder records: byte-order fixes, the three conversions in every byte order, track
// names in their three layouts, chunk counts and the audio header's byte-order modes.
// Stored records come from the card-folder fixture writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cardfolder.h"
#include "disk.h"
#include "input.h"
#include "recording_gui.h"
#include "sarn.h"

namespace {

// Native comes first: EveryByteOrderGivesTheSameRecords keeps the native results as the reference
// the other three orders are compared with.
const CARD_ORDER kCardOrders[] = {CARD_NATIVE, CARD_FIELD_REVERSED, CARD_WORD_SWAPPED, CARD_BOTH_SWAPPED};

// Names for the trace messages; the default branch covers CARD_BOTH_SWAPPED.
const char* OrderName(CARD_ORDER o)
{
    switch (o) {
    case CARD_NATIVE: return "native";
    case CARD_FIELD_REVERSED: return "field-reversed";
    case CARD_WORD_SWAPPED: return "word-swapped";
    default: return "both";
    }
}

// Converts the card's disk information as the loader does: the loader sets gEndianSwap
// for a field-reversed card (word-swapped or not) before converting.
GENERIC_DISKINFO ConvertDiskInfo(const CARD_SPEC& card)
{
    SARN_DISKINFO rec;
    CardDiskInfoSector(card, rec.bytes);
    // gEndianSwap is a global the conversion reads; a card that is only word-swapped leaves it 0.
    gEndianSwap = (card.order == CARD_FIELD_REVERSED || card.order == CARD_BOTH_SWAPPED) ? 1 : 0;
    GENERIC_DISKINFO out;
    EXPECT_EQ(SARN_ConvertFromSARN_DISKINFOtoGENERIC_DISKINFO(&out, &rec), 1);
    return out;
}

// Applies a record's fix to bytes held outside a record.
template <typename REC>
void FixInPlace(uint8_t* bytes, void (*fix)(REC*))
{
    // The fix functions take a whole record, so the bytes are copied into one, fixed there and
    // copied back; bytes must hold at least the record's size.
    REC rec;
    memcpy(rec.bytes, bytes, sizeof rec.bytes);
    fix(&rec);
    memcpy(bytes, rec.bytes, sizeof rec.bytes);
}

// Each record is written natively and field-reversed from one spec, and a single fix must turn the
// reversed image back into the native one.
TEST(SarnEndianFix, ReversedRecordsComeBackOnceAndOnlyOnce)
{
    CARD_SPEC card = CardSampleRecorder();
    for (bool marker : {true, false}) {
        card.marker = marker;
        CARD_FOLDER_SPEC fo = card.folders[0];
        fo.marker = marker;
        CARD_DIR_ENTRY de = fo.entries[1];
        de.marker = marker;
        de.timeCode = 0x0102030405060708ull;  // every byte differs
        CARD_AUDIO_HEADER ah;
        ah.marker = marker;
        // Distinct bytes in these fields make any reordering of them visible.
        ah.sampleNum = 0x1122334455667788ull;
        ah.nextLBA = 0xA1B2C3D4;

        struct {
            const char* what;
            int size;
            // Captureless lambdas convert to these plain function pointers; each record's spec
            // travels as const void* and is cast back to its own type.
            void (*write)(CARD_ORDER, uint8_t*, const void*);
            void (*fix)(uint8_t*);
            const void* spec;
        } records[] = {
            {"disk info", 512, [](CARD_ORDER o, uint8_t* b, const void* s) {
                 // A copy, so the order can be set without touching the card the loop reuses.
                 CARD_SPEC c = *(const CARD_SPEC*)s;
                 c.order = o;
                 CardDiskInfoSector(c, b);
             },
             [](uint8_t* b) { FixInPlace<SARN_DISKINFO>(b, EndianFix_SARN_DISKINFO_struct); }, &card},
            {"folder", 512, [](CARD_ORDER o, uint8_t* b, const void* s) { CardFolderSector(o, *(const CARD_FOLDER_SPEC*)s, 0x123456789Aull, b); },
             [](uint8_t* b) { FixInPlace<SARN_FOLDER>(b, EndianFix_SARN_FOLDER_struct); }, &fo},
            {"dir", 512, [](CARD_ORDER o, uint8_t* b, const void* s) { CardDirSector(o, *(const CARD_DIR_ENTRY*)s, b); },
             [](uint8_t* b) { FixInPlace<SARN_DIR>(b, EndianFix_SARN_DIR_struct); }, &de},
            {"audio header", 128, [](CARD_ORDER o, uint8_t* b, const void* s) { CardAudioHeader(o, *(const CARD_AUDIO_HEADER*)s, b); },
             [](uint8_t* b) { FixInPlace<SARN_AUDIO_HEADER>(b, EndianFix_SARN_AUDHDR_struct); }, &ah},
        };
        for (auto& r : records) {
            SCOPED_TRACE(std::string(r.what) + (marker ? " with marker" : " without marker"));
            // Both buffers are 512 bytes, the largest record; the audio header uses only the first
            // 128, and every comparison stops at size.
            uint8_t native[512], stored[512];
            r.write(CARD_NATIVE, native, r.spec);
            r.write(CARD_FIELD_REVERSED, stored, r.spec);
            // Without this check a record the reversal left unchanged would pass the next
            // comparison without the fix doing anything.
            ASSERT_NE(memcmp(native, stored, r.size), 0);
            r.fix(stored);
            EXPECT_EQ(memcmp(native, stored, r.size), 0);
            // A native record with the marker is left alone; a fixed one that carries the
            // marker now reads it, so a second fix changes nothing.
            if (marker) {
                r.fix(stored);
                EXPECT_EQ(memcmp(native, stored, r.size), 0);
            }
        }
    }
}

TEST(SarnConvert, EveryByteOrderGivesTheSameRecords)
{
    CARD_SPEC card = CardSampleRecorder();
    const CARD_FOLDER_SPEC& fo = card.folders[0];
    for (bool marker : {true, false}) {
        // Filled on the CARD_NATIVE pass, the first of kCardOrders, and overwritten at the start
        // of each marker value.
        GENERIC_DISKINFO refInfo;
        GENERIC_FOLDER refFolder;
        GENERIC_DIR refDir[3];
        for (CARD_ORDER order : kCardOrders) {
            SCOPED_TRACE(std::string(OrderName(order)) + (marker ? " with marker" : " without marker"));
            card.order = order;
            card.marker = marker;
            GENERIC_DISKINFO info = ConvertDiskInfo(card);
            // The directory conversions below read the global disk; the zero samples per chunk
            // case in the next test shows their chunk counts come from it.
            disk = info;
            // The conversion sets gIsSarn24Disk: 0 for both word-swapped orders, 1 for native and
            // field-reversed.
            EXPECT_EQ(gIsSarn24Disk, (order == CARD_WORD_SWAPPED || order == CARD_BOTH_SWAPPED) ? 0 : 1);
            EXPECT_EQ(info.Magic, 0x6677);
            EXPECT_EQ(info.SamplesPerChunk, 32);
            EXPECT_EQ(info.CapacityLBA, card.capacityLBA);
            EXPECT_EQ(info.DirFileLBA, card.dirBaseLBA);
            EXPECT_EQ(info.FolderAreaLBA, card.folderAreaLBA);
            EXPECT_EQ(info.AUDstartLBA, card.audStartLBA);
            EXPECT_EQ(info.AUDsizeLBA, 0u);
            EXPECT_EQ(info.FolderCount, card.folderCount);
            EXPECT_EQ(info.RAW_SEGMENT_COUNT, 512);
            EXPECT_EQ(info.IsSarn, 1);

            CARD_FOLDER_SPEC f = fo;
            f.marker = marker;
            SARN_FOLDER frec;
            // A directory address above 32 bits, so the upper half of the field is checked in
            // every order too.
            CardFolderSector(order, f, 0x1000000123ull, frec.bytes);
            GENERIC_FOLDER gf;
            EXPECT_EQ(SARN_ConvertFromSARN_FOLDERtoGENERIC_FOLDER(&gf, &frec), 1);
            EXPECT_EQ(gf.Magic, 0x6677);
            EXPECT_EQ(gf.InUse, 1);
            EXPECT_EQ(gf.DirLBA, 0x1000000123ull);
            EXPECT_EQ(gf.FirstSeg, 1);
            EXPECT_EQ(gf.LastSeg, 4);
            EXPECT_EQ(gf.SegCount, 4);
            EXPECT_EQ(gf.DirCount, 4);
            EXPECT_STREQ(gf.Name, "DAY1");

            GENERIC_DIR gd[3];
            for (int i = 0; i < 3; i++) {
                // Entries 0, 1 and 3: i of 2 takes entry 3, giving the two-, twelve- and
                // 24-channel entries checked below.
                CARD_DIR_ENTRY e = fo.entries[i == 2 ? 3 : i];
                e.marker = marker;
                SARN_DIR drec;
                CardDirSector(order, e, drec.bytes);
                EXPECT_EQ(SARN_ConvertFromSARN_DIRtoGENERIC_DIR(&gd[i], &drec), 1);
                EXPECT_EQ(gd[i].Magic, 0xBCDE);
                EXPECT_EQ(gd[i].Flags, 0);
                EXPECT_EQ(gd[i].Used, (uint16_t)e.used);
                EXPECT_EQ(gd[i].SegIndex, e.segNum);
                EXPECT_EQ(gd[i].FileType, e.fileType);
                EXPECT_EQ(gd[i].ChannelCount, e.channelCount);
                EXPECT_EQ(gd[i].FrameRateIndex, e.frameRateIndex);
                EXPECT_EQ(gd[i].SampleRate, e.sampleRate);
                EXPECT_EQ(gd[i].TimeCode, e.timeCode);
                EXPECT_EQ(gd[i].ChMask, e.chMask);
                EXPECT_EQ(gd[i].UserBits, e.userBits);
                EXPECT_EQ(gd[i].BeginLBA, e.beginLBA);
                EXPECT_EQ(gd[i].SizeLBA, e.sizeLBA);
                EXPECT_EQ(gd[i].SizeBytes, e.sizeBytes);
                EXPECT_EQ(gd[i].SizeSamples, e.sizeSamples);
                EXPECT_EQ(gd[i].SamplesPerChunk, 32);
                // Whole chunks only: the integer division drops any samples past the last multiple
                // of 32.
                EXPECT_EQ(gd[i].SizeChunks, e.sizeSamples / 32);
                EXPECT_EQ(gd[i].Date, e.date);
                EXPECT_EQ(gd[i].Time, e.time);
                EXPECT_EQ(gd[i].FileID, e.fileId);
                EXPECT_EQ(gd[i].DefaultMixMask, e.mixMask);
                EXPECT_EQ(gd[i].DefaultMixLevel, e.mixLevel);
                EXPECT_EQ(gd[i].Scene, e.scene);
                EXPECT_EQ(gd[i].Take, e.take);
                EXPECT_EQ(gd[i].Note, e.note);
                EXPECT_EQ(gd[i].TransmitterName[0], 0);
            }
            // These match ChunkCountLUT_PCM: 65408 / (96 × 2) is 340.7, kept as 340; 65408 / 1152
            // gives 56 and 65408 / 2304 gives 28.
            EXPECT_EQ(gd[0].ChunksPerBlock, 340);  // type 10, 2 channels
            EXPECT_EQ(gd[1].ChunksPerBlock, 56);   // type 0, 12 channels
            EXPECT_EQ(gd[2].ChunksPerBlock, 28);   // type 1, 24 channels
            EXPECT_STREQ(gd[0].TrackName[1], "Lav Alice");
            EXPECT_STREQ(gd[1].TrackName[11], "Trk12_name_long_20");
            // A 24-channel entry's name slots hold 14 characters, so this name fills its slot
            // exactly.
            EXPECT_STREQ(gd[2].TrackName[23], "Mic24xxxxxxxxx");

            if (order == CARD_NATIVE) {
                refInfo = info;
                refFolder = gf;
                memcpy(refDir, gd, sizeof gd);
            } else {
                // memcmp compares every byte, so the records must match the native ones exactly,
                // not just in the fields checked above.
                EXPECT_EQ(memcmp(&refInfo, &info, sizeof info), 0);
                EXPECT_EQ(memcmp(&refFolder, &gf, sizeof gf), 0);
                EXPECT_EQ(memcmp(refDir, gd, sizeof gd), 0);
            }
        }
    }
    // gEndianSwap outlives the test; resetting it keeps later tests from converting as if the card
    // were reversed.
    gEndianSwap = 0;
}

// A directory entry with a bad magic, or on a disk with no samples per chunk, converts with -2,
// yet its fields are still copied; only the chunk counts stay 0.
TEST(SarnConvert, InvalidEntriesKeepTheirFieldsWithoutChunkCounts)
{
    CARD_SPEC card = CardSampleRecorder();
    struct {
        const char* what;
        uint16_t magic;
        uint8_t samplesPerChunk;
        CARD_ORDER order;
    } cases[] = {
        {"wrong magic", 0xBCDF, 32, CARD_NATIVE},
        // Byte 10 of a word-swapped card's disk information comes from its byte 11; zero
        // there leaves no samples per chunk to divide by.
        {"no samples per chunk", 0xBCDE, 0, CARD_WORD_SWAPPED},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        card.order = c.order;
        // The card is reused, so both the order and samples per chunk are set for each case.
        card.samplesPerChunk = c.samplesPerChunk;
        disk = ConvertDiskInfo(card);
        CARD_DIR_ENTRY e = card.folders[0].entries[0];
        e.magic = c.magic;
        SARN_DIR rec;
        CardDirSector(c.order, e, rec.bytes);
        GENERIC_DIR g;
        EXPECT_EQ(SARN_ConvertFromSARN_DIRtoGENERIC_DIR(&g, &rec), -2);
        EXPECT_EQ(g.Magic, c.magic);
        EXPECT_EQ(g.SizeSamples, e.sizeSamples);
        EXPECT_EQ(g.TimeCode, e.timeCode);
        EXPECT_STREQ(g.TrackName[0], "Boom");
        EXPECT_EQ(g.SizeChunks, 0u);
        EXPECT_EQ(g.SamplesPerChunk, 0);
        EXPECT_EQ(g.ChunksPerBlock, 0);
    }
}

TEST(SarnConvert, UsedStateKeepsItsSign)
{
    CARD_SPEC card = CardSampleRecorder();
    disk = ConvertDiskInfo(card);
    CARD_DIR_ENTRY e = card.folders[0].entries[0];
    e.used = -1;
    SARN_DIR rec;
    CardDirSector(CARD_NATIVE, e, rec.bytes);
    GENERIC_DIR g;
    SARN_ConvertFromSARN_DIRtoGENERIC_DIR(&g, &rec);
    // A used state of -1 comes back as 0xFFFF, its 16-bit pattern, not clamped to 0.
    EXPECT_EQ(g.Used, 0xFFFF);
}

// As the six cases show, a mask within the low ten bits gives ten slots read as up to 31
// characters, one whose highest bit is 10 to 15 gives 16 slots of 20, and higher bits give 24
// slots of 14.
TEST(SarnTrackNames, ThreeLayoutsBoundedByTheirSlots)
{
    const std::string full32(32, 'A'), full20(20, 'B'), full14(14, 'C');
    struct {
        uint32_t mask;
        std::string name;      // written to every slot
        int names;             // tracks that have a slot
        std::string expected;  // what each of them reads back as
    } cases[] = {
        {0x000003FF, full32, 10, std::string(31, 'A')},
        {0x00000001, "Boom", 10, "Boom"},
        {0x00000400, full20, 16, full20},
        {0x0000FFFF, "Lav", 16, "Lav"},
        {0x00010000, full14, 24, full14},
        {0xFF000000, "X", 24, "X"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mask);
        CARD_DIR_ENTRY e;
        e.chMask = c.mask;
        e.trackNames.assign(24, c.name);
        SARN_DIR rec;
        CardDirSector(CARD_NATIVE, e, rec.bytes);
        // Track -1 and tracks at or past the layout's count have no slot and must read empty.
        for (int t = -1; t <= 24; t++) {
            char buf[40];
            // The Z fill shows whether byte 32 was touched: a name may take 31 characters and its
            // terminator, no more.
            memset(buf, 'Z', sizeof buf);
            GetChName(buf, t, &rec);
            EXPECT_EQ(std::string(buf), (t >= 0 && t < c.names) ? c.expected : "") << "track " << t;
            EXPECT_EQ(buf[32], 'Z') << "track " << t;  // nothing written past the 32 bytes
        }
    }

    // The common-record form stops at its 32-byte field even without a terminator.
    GENERIC_DIR g;
    memset(&g, 0, sizeof g);
    // Slot 3 is full of Q with no terminator and slot 4 full of R: reading slot 3 must stop at 31
    // Qs and never run into the Rs.
    memset(g.TrackName[3], 'Q', sizeof g.TrackName[3]);
    memset(g.TrackName[4], 'R', sizeof g.TrackName[4]);
    char buf[40];
    GetChName(buf, 3, &g);
    EXPECT_EQ(std::string(buf), std::string(31, 'Q'));
    // Index 24 is past the last track and reads as empty.
    GetChName(buf, 24, &g);
    EXPECT_STREQ(buf, "");
}

TEST(SarnChunks, TablesAndLookups)
{
    // For example 65408 / 96 is 681.3, so one channel gives 681, and 16 channels give 65408 / 1536
    // = 42.6, so 42.
    for (int n = 1; n <= 24; n++)
        EXPECT_EQ(ChunkCountLUT_PCM[n], 65408 / (96 * n)) << n;
    EXPECT_EQ(ChunkCountLUT_PCM[0], 0);

    GuiReset();
    // Counts fall to 0 past a type's channel limit (type 7 at 17, type 6 by 18, type 10 at 25) and
    // for 0 or negative channels; types 5 and 11 log CCPC_BadFileType_ERR yet still return the PCM
    // count.
    struct {
        int type, channels, chunks;
        bool badType;
    } cases[] = {
        {10, 8, 85, false}, {0, 1, 681, false}, {1, 24, 28, false}, {7, 16, 42, false},
        {6, 1, 681, false}, {9, 3, 227, false}, {7, 17, 0, false},  {8, 0, 0, false},
        {10, 25, 0, false}, {10, 255, 0, false}, {10, -1, 0, false}, {6, 18, 0, false},
        {5, 2, 340, true},  {11, 24, 28, true},
    };
    for (auto& c : cases) {
        // Cleared per case so the log check sees only this call's messages.
        GuiReset();
        EXPECT_EQ(SARN_CalcChunksPerCluster(c.type, c.channels), c.chunks) << c.type << "/" << c.channels;
        EXPECT_EQ(gGui.LogText().find("CCPC_BadFileType_ERR") != std::string::npos, c.badType) << c.type;
    }
    // The KIV8 table agrees with the PCM one for 1 to 16 channels and is 0 at 0 and 17.
    for (int n = 1; n <= 16; n++)
        EXPECT_EQ(ChunkCountLUT_KIV8[n], ChunkCountLUT_PCM[n]);
    EXPECT_EQ(ChunkCountLUT_KIV8[0], 0);
    EXPECT_EQ(ChunkCountLUT_KIV8[17], 0);
}

// Each byte order must be recognised from the stored header alone, at every rate, with and without
// the marker.
TEST(SarnAudioHeader, ByteOrderModesAtEveryRate)
{
    const struct {
        CARD_ORDER order;
        int mode;
    } orders[] = {
        {CARD_NATIVE, SARN_AUDHDR_HOST},
        {CARD_WORD_SWAPPED, SARN_AUDHDR_WORDSWAPPED},
        {CARD_FIELD_REVERSED, SARN_AUDHDR_REVERSED},
        {CARD_BOTH_SWAPPED, SARN_AUDHDR_BOTH},
    };
    // 65536 Hz and above: a word-swapped header's rate reads above 192000 as a
    // field-reversed one's does.
    for (uint32_t rate : {44100u, 47952u, 48000u, 48048u, 88200u, 96000u, 176400u, 192000u}) {
        for (bool marker : {true, false}) {
            for (auto& o : orders) {
                SCOPED_TRACE(std::to_string(rate) + " " + OrderName(o.order) + (marker ? "" : " without marker"));
                CARD_AUDIO_HEADER h;
                h.sampleRate = rate;
                h.marker = marker;
                h.chunkCount = 340;
                h.nextLBA = 0x00012345;
                h.sampleNum = 0x0000000123456789ull;
                h.folderName = "DAY1";
                SARN_AUDIO_HEADER native, stored;
                CardAudioHeader(CARD_NATIVE, h, native.bytes);
                CardAudioHeader(o.order, h, stored.bytes);
                // The call without the flag must report how the header was stored; with the flag
                // it must report host order, and after both the bytes must equal the native image.
                EXPECT_EQ(FixAudHdrSwapMode(&stored, false), o.mode);
                EXPECT_EQ(FixAudHdrSwapMode(&stored, true), SARN_AUDHDR_HOST);
                EXPECT_EQ(memcmp(native.bytes, stored.bytes, sizeof native.bytes), 0);
            }
        }
    }
}

// Accepted skips run from 128 to 65535 inclusive; each case sits on one side of a boundary.
TEST(SarnAudioHeader, ByteSkipRange)
{
    const struct {
        uint32_t skip;
        bool bad;
    } cases[] = {{0, true}, {127, true}, {128, false}, {4096, false}, {65535, false}, {65536, true}};
    for (auto& c : cases)
        EXPECT_EQ(AudHdrByteSkipIsBad(c.skip), c.bad) << c.skip;
}

}  // namespace
