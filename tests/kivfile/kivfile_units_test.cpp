// KivFile's pieces in-process: sector reads and their refusals, the layout detection, the
// audio-header reader in every byte order, the folder-block parse, the Broadcast Wave
// header, the sample packers, the geometry records and the small texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kfbytes.h"
#include "kfdisk.h"
#include "kffaults.h"
#include "kfheader.h"
#include "kfimage.h"
#include "kfmirror.h"
#include "kfrecover.h"
#include "kfrevision.h"
#include "kfscan.h"
#include "kfsettings.h"
#include "kftool.h"
#include "kfunpack.h"

namespace {

std::string Text(const uint8_t* p, size_t n)
{
    return std::string((const char*)p, n);
}

// Opens an image file as the volume.
void OpenImage(const std::string& path)
{
#ifdef _WIN32
    gVolume = VOL_Open(path.c_str(), 0);
#else
    setenv("KIVFILE_DRIVE_Y", path.c_str(), 1);
    gVolume = VOL_Open("\\\\.\\Y:", 0);
#endif
    ASSERT_NE(KF_BAD_HANDLE, gVolume);
    if (!gSectorBuf)
        gSectorBuf = VOL_AllocPages(KF_VIRTBUFSIZE);
}

struct Volume : ::testing::Test {
    void SetUp() override
    {
        const std::string dir = ScratchDir("volume");
        const std::string path = dir + "/sectors.img";
        std::vector<uint8_t> img(300 * 512, 0);
        for (uint32_t v = 0; v < 300; v++)
            KF_Wr32(&img[v * 512], v + 0x1000);
        std::ofstream(path, std::ios::binary).write((const char*)img.data(), (std::streamsize)img.size());
        OpenImage(path);
        gLbaOffset = 63;
        gCapacityLBA = 100000;
    }
    void TearDown() override { FILE_Close(gVolume); }
};

TEST_F(Volume, ReadsAndRefusals)
{
    EXPECT_EQ(-1, ReadSectors(62, 1));
    EXPECT_EQ(1, ReadSectors(63, 1));
    EXPECT_EQ(0x1000u, KF_Rd32(gSectorBuf));
    EXPECT_EQ(1, ReadSectors(64, 128));
    EXPECT_EQ(0x1001u, KF_Rd32(gSectorBuf));
    EXPECT_EQ(-1, ReadSectors(64, 129));
    gLbaOffset = 73;
    EXPECT_EQ(1, ReadSectors(73, 1));
    EXPECT_EQ(0x1000u, KF_Rd32(gSectorBuf));
    // An offset corrected past the LBA reads nothing before the volume.
    gLbaOffset = 100;
    EXPECT_EQ(-1, ReadSectors(70, 1));
    gLbaOffset = 63;
    gCapacityLBA = 0;
    EXPECT_EQ(-1, ReadSectors(100, 1));
    EXPECT_EQ(0x99999999u, KF_Rd32(gSectorBuf));
}

TEST_F(Volume, ReadSectorsToCopiesOnlyWhatCame)
{
    uint8_t dest[3 * 512];
    memset(dest, 0xEE, sizeof dest);
    // Two sectors asked, one left in the image.
    EXPECT_EQ(0, ReadSectorsTo(dest, 63 + 299, 2));
    EXPECT_EQ(0x1000u + 299, KF_Rd32(dest));
    EXPECT_EQ(std::vector<uint8_t>(512, 0), std::vector<uint8_t>(dest + 512, dest + 1024));
    EXPECT_EQ(0xEE, dest[1024]);
    EXPECT_EQ(-1, ReadSectorsTo(dest, 10, 1));
    EXPECT_EQ(std::vector<uint8_t>(512, 0), std::vector<uint8_t>(dest, dest + 512));
    // In the sector buffer too, what a short read did not bring is zeros, not the last read's.
    ASSERT_EQ(1, ReadSectors(63 + 200, 4));
    EXPECT_EQ(0, ReadSectors(63 + 298, 4));
    EXPECT_EQ(1024u, ReadSectorsBytes());
    EXPECT_EQ(0x1000u + 299, KF_Rd32(gSectorBuf + 512));
    EXPECT_EQ(std::vector<uint8_t>(1024, 0), std::vector<uint8_t>(gSectorBuf + 1024, gSectorBuf + 2048));
}

TEST(Layout, ProbeWordSelectsTheLayout)
{
    struct {
        uint32_t probe;
        int pairs, reverse;
    } cases[] = {{0x00000100, 1, 0}, {0x00010000, 1, 1}, {0x01000000, 0, 1}, {0x00000001, 0, 0}};
    for (const auto& c : cases) {
        uint8_t s[512] = {0};
        KF_Wr32(s + 60, c.probe);
        gLayoutSwapPairs = 1 - c.pairs;
        gLayoutReverseFields = 1 - c.reverse;
        FixDiskInfo(s);
        EXPECT_EQ(c.pairs, gLayoutSwapPairs) << std::hex << c.probe;
        EXPECT_EQ(c.reverse, gLayoutReverseFields) << std::hex << c.probe;
        // A probe of 0 keeps what the last sector decided.
        uint8_t zero[512] = {0};
        FixDiskInfo(zero);
        EXPECT_EQ(c.pairs, gLayoutSwapPairs);
        EXPECT_EQ(c.reverse, gLayoutReverseFields);
    }
}

TEST(AudioHeader, OneReaderForEveryByteOrder)
{
    KFI_SEGMENT s;
    s.segNum = 321, s.fileID = 0xCAFE0042, s.channels = 3, s.chMask = 0x800005, s.rate = 96000;
    s.timeCode = 0x123456789Aull, s.userBits = 0xA1B2C3D4, s.folderName = "Roll 7";
    KFI_Linear(&s, 0x4000, 2);
    s.firstSample = 0x1122334455ull;
    for (KFI_LAYOUT layout : {KFI_NATIVE, KFI_PAIRS, KFI_BOTH, KFI_REVERSED}) {
        SCOPED_TRACE(layout);
        const std::vector<uint8_t> c = KFI_Cluster(s, layout, 1);
        KF_AUDHDR h;
        KF_ReadAudHdr(c.data(), &h);
        EXPECT_EQ(0x6677, h.MagicNumber);
        EXPECT_EQ(layout == KFI_NATIVE ? KF_FORM_NATIVE
                  : layout == KFI_PAIRS ? KF_FORM_PAIRS
                  : layout == KFI_BOTH  ? KF_FORM_BOTH
                                        : KF_FORM_REVERSED,
                  h.Form);
        EXPECT_EQ(321, h.SegNum);
        EXPECT_EQ(s.firstSample + KFI_SamplesPerCluster(3), h.SampleNum);
        EXPECT_EQ(96000u, h.SampleRate);
        EXPECT_EQ(3, h.ChannelCount);
        EXPECT_EQ(0x4080u, h.ThisLBA);
        EXPECT_EQ(0x4100u, h.NextLBA);
        EXPECT_EQ(s.timeCode, h.TimeCode);
        EXPECT_EQ(0x800005u, h.ChannelMask);
        EXPECT_EQ(0xCAFE0042u, h.FileID);
        EXPECT_EQ(0xA1B2C3D4u, h.UserBits);
        EXPECT_STREQ("Roll 7", h.FolderName);
    }
    // A header no order explains keeps a failing magic.
    uint8_t junk[128];
    memset(junk, 0x99, sizeof junk);
    KF_AUDHDR h;
    KF_ReadAudHdr(junk, &h);
    EXPECT_NE(0x6677, h.MagicNumber);
}

// A folder block written by hand (big-endian words) and parsed as folder 3.
struct FolderBlock : ::testing::Test {
    void SetUp() override
    {
        InitTables();
        memset(gFolderBlock, 0, sizeof gFolderBlock);
        Word(0, 0x4321);
        Word(2, 9);
        gFolderBlock[38] = 'B', gFolderBlock[39] = 'A', gFolderBlock[40] = 'D', gFolderBlock[41] = 'C';
    }
    void Word(int at, uint16_t v)
    {
        gFolderBlock[at] = (uint8_t)(v >> 8);
        gFolderBlock[at + 1] = (uint8_t)v;
    }
    void Entry(int i, int channels, uint16_t mask, uint16_t rateHalf, uint32_t tc)
    {
        const int e = 128 * i;
        Word(e + 2, (uint16_t)channels);
        gFolderBlock[e + 4] = 1;
        Word(e + 6, mask);
        Word(e + 10, rateHalf);
        KF_Wr16(gFolderBlock + e + 12, tc >> 16);
        KF_Wr16(gFolderBlock + e + 14, tc & 0xFFFF);
        Word(e + 20, 0x100);
        Word(e + 22, 2);
    }
    void Balance()
    {
        Word(126, 0);
        Word(126, (uint16_t)(0x10000 - FolderBlockSum(gFolderBlock)));
    }
};

TEST_F(FolderBlock, EntriesFromTheBlock)
{
    Word(8, 3);
    Entry(1, 2, 0x3, 24000, 0x10000);
    Entry(2, 2, 0x3, 48000, 0x10000); // 96 kHz: the timecode is doubled
    Entry(3, 3, 0x3, 24000, 0);       // two mask bits for three channels: repaired
    Balance();
    EXPECT_EQ(0, ParseFolderBlock(3));
    EXPECT_STREQ("ABCD", gFolders[3].Name);
    EXPECT_EQ(48000u, gDir[1].SampleRate);
    EXPECT_EQ(0x10000u, gDir[1].TimeCode);
    EXPECT_EQ(96000u, gDir[2].SampleRate);
    EXPECT_EQ(0x20000u, gDir[2].TimeCode);
    EXPECT_EQ(0x7u, gDir[3].ChMask);
    EXPECT_EQ(FolderBaseLBA(3) + 0x8000, gDir[1].BeginLBA);
    EXPECT_EQ(2u * 340 * 32, gDir[1].SizeSamples);
    EXPECT_EQ(1, gFolders[3].Valid);
}

TEST_F(FolderBlock, HostileCountsAndNames)
{
    Word(8, 1200);
    gFolderBlock[39] = 0x07;
    for (int i = 1; i <= 127; i++)
        Entry(i, 1, 0x1, 24000, 0);
    Balance();
    EXPECT_EQ(0, ParseFolderBlock(3));
    EXPECT_EQ(999, gFolders[3].TotalSegs);
    EXPECT_STREQ("k003", gFolders[3].Name);
    // Version 8: names and note are made up, for every track.
    Word(2, 8);
    Balance();
    ParseFolderBlock(3);
    EXPECT_STREQ("note5", gDir[5].Note);
    EXPECT_STREQ("Ch24", gDir[5].TrackName[23]);
    EXPECT_EQ(0x1u, gDir[5].ChMask);
}

TEST(Folders, CountFromTheCapacity)
{
    InitTables();
    EXPECT_EQ(19, CountDiskFolders());
    gDiskRecordCapacity = 8388608u * 18 + 0xFFFFF;
    EXPECT_EQ(18, CountDiskFolders());
    gDiskRecordCapacity = 8388608u * 18 + 0x100000;
    EXPECT_EQ(19, CountDiskFolders());
    InitTables();
}

TEST(Texts, SizesAndTimecodes)
{
    char t[32];
    // "1.0MB" is longer than 4 characters: formed again without the decimal.
    SizeText(t, sizeof t, 1999);
    EXPECT_STREQ(" 1MB", t);
    SizeText(t, sizeof t, 19990);
    EXPECT_STREQ("10MB", t);
    SizeText(t, sizeof t, 1999u * 1500);
    EXPECT_STREQ(" 2GB", t);
    // The earlier revisions divide by 1000 and 999.9.
    SizeText(t, sizeof t, 2000000);
    EXPECT_STREQ(" 1GB", t);
    KF_SelectRevision(506);
    SizeText(t, sizeof t, 2000000);
    EXPECT_STREQ(" 2MB", t);
    KF_SelectRevision(509);
    TimecodeText(t, sizeof t, 48000ull * 3723 + 24024, 48000);
    EXPECT_STREQ("01:02:03:14", t);
    TimecodeText(t, sizeof t, 12345, 0);
    EXPECT_STREQ("--:--:--:--", t);
}

// A planar track: 32 samples of 24 bits, big-endian, with the bytes of every word exchanged.
std::vector<uint8_t> PlanarTrack(const uint32_t* samples)
{
    std::vector<uint8_t> t(KF_PLANAR_TRACK_BYTES);
    for (int k = 0; k < 32; k++) {
        t[3 * k] = (uint8_t)(samples[k] >> 16);
        t[3 * k + 1] = (uint8_t)(samples[k] >> 8);
        t[3 * k + 2] = (uint8_t)samples[k];
    }
    SwapBytePairs(t.data(), t.size());
    return t;
}

// Both planar unpackers against the layout, and against each other for every track count
// and sample size; each writes its frames exactly and reads nothing past a track's bytes
// (every track is an allocation of its own, so a read past it is a sanitizer report).
TEST(Packers, BlockLayouts)
{
    uint32_t a[32], b[32];
    for (int k = 0; k < 32; k++)
        a[k] = 0xA1A2A3 + 0x10101 * (uint32_t)(k % 4) + (uint32_t)(k / 4), b[k] = 0x10203 * (uint32_t)k;
    const std::vector<uint8_t> ta = PlanarTrack(a), tb = PlanarTrack(b);
    std::vector<std::vector<uint8_t>> noise(KF_TRACKS, std::vector<uint8_t>(KF_PLANAR_TRACK_BYTES));
    srand(15);
    for (std::vector<uint8_t>& t : noise)
        for (uint8_t& x : t)
            x = (uint8_t)(rand() >> 4);
    const uint8_t* random[KF_TRACKS];
    for (int i = 0; i < KF_TRACKS; i++)
        random[i] = noise[(i * 7) % KF_TRACKS].data();

    std::vector<std::string> first;
    for (int which : {KF_UNPACK_PORTABLE, KF_UNPACK_SHUFFLE}) {
        SCOPED_TRACE(which);
#ifdef __x86_64__
        // Every x86-64 processor of our time has the byte shuffles.
        if (which == KF_UNPACK_SHUFFLE) {
            ASSERT_EQ(1, KF_SelectUnpacker(which));
        }
#endif
        if (!KF_SelectUnpacker(which)) {
            printf("unpacker %d cannot run here: not compared\n", which);
            continue;
        }
        const uint8_t* two[2] = {ta.data(), tb.data()};
        uint8_t out24[32 * 6 + 1], out16[32 * 4 + 1];
        memset(out24, 0xEE, sizeof out24);
        memset(out16, 0xEE, sizeof out16);
        KF_PlanarFrames()(two, 2, 3, out24);
        KF_PlanarFrames()(two, 2, 2, out16);
        for (int k = 0; k < 32; k++) {
            EXPECT_EQ(a[k], (uint32_t)(out24[6 * k] | out24[6 * k + 1] << 8 | out24[6 * k + 2] << 16)) << k;
            EXPECT_EQ(b[k], (uint32_t)(out24[6 * k + 3] | out24[6 * k + 4] << 8 | out24[6 * k + 5] << 16)) << k;
            EXPECT_EQ(a[k] >> 8, (uint32_t)(out16[4 * k] | out16[4 * k + 1] << 8)) << k;
            EXPECT_EQ(b[k] >> 8, (uint32_t)(out16[4 * k + 2] | out16[4 * k + 3] << 8)) << k;
        }
        EXPECT_EQ(0xEE, out24[32 * 6]);
        EXPECT_EQ(0xEE, out16[32 * 4]);

        std::vector<std::string> all;
        for (int n = 1; n <= KF_TRACKS; n++) {
            for (int bytes : {2, 3}) {
                std::vector<uint8_t> out(32 * KF_TRACKS * 3 + 1, 0xEE);
                KF_PlanarFrames()(random, n, bytes, out.data());
                EXPECT_EQ(0xEE, out[(size_t)(32 * n * bytes)]) << n << " " << bytes;
                all.push_back(Text(out.data(), out.size()));
            }
        }
        if (first.empty())
            first = all;
        else
            EXPECT_TRUE(first == all);
    }
    ASSERT_EQ(1, KF_SelectUnpacker(KF_UNPACK_SHUFFLE) || KF_SelectUnpacker(KF_UNPACK_PORTABLE));

    uint8_t frames[32 * 9];
    for (int i = 0; i < (int)sizeof frames; i++)
        frames[i] = (uint8_t)i;
    uint32_t got[1][KF_BLOCK_SAMPLES];
    KF_UnpackFrames(frames + 3, 9, got[0]);
    uint8_t out24[32 * 3], out16[32 * 2];
    KF_PutFrames(got, 1, 3, out24);
    KF_PutFrames(got, 1, 2, out16);
    EXPECT_EQ(Text(frames + 3 + 9 * 31, 3), Text(out24 + 3 * 31, 3));
    EXPECT_EQ(Text(frames + 4 + 9 * 31, 2), Text(out16 + 2 * 31, 2));
}

TEST(Geometry, CannedRecords)
{
    uint8_t rec[KF_GEOMETRY_RECORD];
    KF_Wr64(rec, 0x100000203ull);
    KF_Wr32(rec + 8, 11);
    KF_Wr32(rec + 12, 16);
    KF_Wr32(rec + 16, 32);
    KF_Wr32(rec + 20, 512);
    KF_GEOMETRY g;
    KF_DecodeGeometry(rec, &g);
    testing::internal::CaptureStdout();
    PrintGeometry("\\\\.\\E:", &g);
    KF_Wr32(rec + 8, 77);
    KF_DecodeGeometry(rec, &g);
    PrintGeometry(NULL, &g);
    EXPECT_EQ("Geometry for Drive \\\\.\\E:\n    Media Type Removable media other than floppy\n"
              "\n\t <Cylinders>=515 \n\t <Tracks/Cylinder>=16 \n\t <Sectors/Track>=32\n"
              "    Media Type Unknown\n\n\t <Cylinders>=515 \n\t <Tracks/Cylinder>=16 \n\t <Sectors/Track>=32\n",
              testing::internal::GetCapturedStdout());
    // A reply of garbage length is cut to whole records of the table.
    EXPECT_EQ(0u, MediaRecordCount(23));
    EXPECT_EQ(2u, MediaRecordCount(50));
    EXPECT_EQ(20u, MediaRecordCount(0xFFFFFFFF));
}

// Headers of a hand-made entry.
struct Header : ::testing::Test {
    KF_DIRENTRY e;
    KF_HEADER_SWITCHES sw;
    uint8_t b[KF_HEADER_BYTES];
    void SetUp() override
    {
        memset(&e, 0, sizeof e);
        e.ChannelCount = 4;
        e.ChMask = 0xF;
        e.SampleRate = 48000;
        e.FrameRateIndex = 3;
        e.TimeCode = 1000000;
        e.SizeSamples = 1000;
        e.Date = 0x07E70A05;
        e.Time = 0x0C1E2D00;
        e.UserBits = 0x31122599; // a valid date, which the tool does not use
        memset(&sw, 0, sizeof sw);
        memset(sw.trackEnable, 1, sizeof sw.trackEnable);
    }
    std::string Ixml() const
    {
        std::string x((const char*)b + 2048, 2040);
        return x.substr(0, x.find_last_not_of(' ') + 1);
    }
    std::string Description() const { return std::string((const char*)b + 20); }
    uint64_t TimeRef() const { return KF_Rd32(b + 358) | (uint64_t)b[362] << 32; }
};

TEST_F(Header, PolyTrackListKeepsInterleavePlaces)
{
    snprintf(e.TrackName[0], 33, "Boom");
    snprintf(e.TrackName[2], 33, "Lav 1");
    snprintf(e.TrackName[3], 33, "Lav 2");
    EXPECT_EQ(4096, KF_MakeBWFheader(b, "F001", 7, 24, -1, &e, &sw));
    const std::string x = Ixml();
    EXPECT_NE(std::string::npos, x.find("<TRACK_COUNT>4</TRACK_COUNT>\r<TRACK>\r<CHANNEL_INDEX>1</CHANNEL_INDEX>\r"
                                        "<INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>\r<NAME>Boom</NAME>\r</TRACK>\r<TRACK>\r"
                                        "<CHANNEL_INDEX>3</CHANNEL_INDEX>\r<INTERLEAVE_INDEX>3</INTERLEAVE_INDEX>\r"
                                        "<NAME>Lav 1</NAME>\r</TRACK>\r<TRACK>\r<CHANNEL_INDEX>4</CHANNEL_INDEX>\r"
                                        "<INTERLEAVE_INDEX>4</INTERLEAVE_INDEX>\r<NAME>Lav 2</NAME>\r</TRACK>\r"
                                        "</TRACK_LIST>"))
        << x;
    EXPECT_EQ("dUBITS=$31122599\r\ndFRAMERATE=29.97FF\r\ndTRK1=Boom\r\ndTRK3=Lav 1\r\ndTRK4=Lav 2\r\n", Description());
    EXPECT_EQ("<TAPE>F001</TAPE>", x.substr(x.find("<TAPE>"), 17));
    EXPECT_EQ("2023-10-0512-30-45", Text(b + 340, 18));
    EXPECT_EQ(4088u + 1000 * 4 * 3, KF_Rd32(b + 4));
    EXPECT_EQ(1000u * 4 * 3, KF_Rd32(b + 4092));
}

TEST_F(Header, TimeReferenceAndRates)
{
    struct {
        uint32_t rate;
        int index, up, down;
        uint64_t ref;
        const char* ixmlRate;
    } cases[] = {{32000, 3, 0, 0, 1000000, "30000/1001"}, {48000, 3, 0, 0, 1001000, "30000/1001"},
                 {48000, 1, 0, 1, 999000, "24/1"},         {48000, 2, 1, 1, 1000000, "25/1"},
                 {48000, 2, 1, 0, 1001000, "25/1"}};
    for (const auto& c : cases) {
        e.SampleRate = c.rate;
        e.FrameRateIndex = (uint8_t)c.index;
        sw.pullUp = c.up;
        sw.pullDown = c.down;
        KF_MakeBWFheader(b, "F001", 1, 24, -1, &e, &sw);
        EXPECT_EQ(c.ref, TimeRef()) << c.rate << " " << c.index;
        EXPECT_NE(std::string::npos, Ixml().find(std::string("<TIMECODE_RATE>") + c.ixmlRate));
    }
    // The bext field keeps bits 32 to 39, the iXML high word bits 32 to 55.
    e.SampleRate = 32000;
    e.TimeCode = 0xFF12345678ABCDEFull;
    sw.pullUp = sw.pullDown = 0;
    KF_MakeBWFheader(b, "F001", 1, 24, -1, &e, &sw);
    EXPECT_EQ(0x5678ABCDEFull, TimeRef());
    EXPECT_NE(std::string::npos, Ixml().find("<BWF_TIME_REFERENCE_LOW>2024525295</BWF_TIME_REFERENCE_LOW>\r"
                                             "<BWF_TIME_REFERENCE_HIGH>1193046</BWF_TIME_REFERENCE_HIGH>\r"))
        << Ixml();
}

TEST_F(Header, ScanEntryAndHostileTexts)
{
    e.Date = 0x0FAE0000;
    e.Time = 0x01010101;
    KF_MakeBWFheader(b, "F001", 12, 16, 2, &e, &sw);
    std::string x = Ixml();
    EXPECT_NE(std::string::npos, x.find("<BWF_ORIGINATION_DATE>4014-00-00</BWF_ORIGINATION_DATE>"));
    EXPECT_NE(std::string::npos, x.find("<BWF_ORIGINATION_TIME>01-01-01</BWF_ORIGINATION_TIME>"));
    EXPECT_NE(std::string::npos, x.find("<TRACK_COUNT>1</TRACK_COUNT>\r</TRACK_LIST>"));
    EXPECT_NE(std::string::npos, x.find("<FAMILY_NAME>F001012__</FAMILY_NAME>"));
    EXPECT_EQ(std::string::npos, Description().find("dTRK"));
    EXPECT_EQ(1000u * 2, KF_Rd32(b + 4092));

    // Markup in the texts is escaped; 24 long names still leave a closed document inside
    // the chunk, with the data chunk behind it.
    snprintf(e.Scene, sizeof e.Scene, "A&B <1>");
    e.ChannelCount = 24;
    e.ChMask = 0xFFFFFF;
    for (int t = 0; t < 24; t++)
        snprintf(e.TrackName[t], 33, "Track name number %02d of many&&", t + 1);
    KF_MakeBWFheader(b, "F001", 12, 24, -1, &e, &sw);
    x = Ixml();
    EXPECT_NE(std::string::npos, x.find("<SCENE>A&amp;B &lt;1&gt;</SCENE>"));
    EXPECT_EQ("</BEXT>\r</BWFXML>\r", x.substr(x.size() - 18));
    EXPECT_EQ("data", Text(b + 4088, 4));
    EXPECT_EQ(' ', b[4087]);
}

// Folder 2 of a disk in the layout: segment 1 of two tracks over `clusters` clusters from the
// start of the folder's audio area, segment 2 of one track over the two behind them. Written
// to dir/disk.img and opened for the per-folder run of folder 2.
KFI_DISK OpenFolderTwo(const std::string& dir, KFI_LAYOUT layout, int clusters)
{
    const uint32_t audio = 8388608 + 0x3000;
    KFI_DISK d;
    d.layout = layout;
    d.capacity = audio + 4000;
    KFI_SEGMENT s;
    s.segNum = 1, s.fileID = 0x31, s.channels = 2, s.chMask = 0x3;
    KFI_Linear(&s, audio, clusters);
    d.segments.push_back(s);
    s.segNum = 2, s.fileID = 0x32, s.channels = 1, s.chMask = 0x1;
    KFI_Linear(&s, audio + (uint32_t)clusters * 128, 2);
    d.segments.push_back(s);
    EXPECT_TRUE(KFI_WriteImage(dir + "/disk.img", d));
    OpenImage(dir + "/disk.img");
    gLbaOffset = 63;
    InitTables();
    gCapacityLBA = gDiskRecordCapacity;
    KF_ResetSettings();
    gRun.mode = KF_MODE_FOLDER;
    gRun.startFolder = gRun.endFolder = 2;
    return d;
}

// The file holds the header and exactly this audio.
void ExpectMirrored(const std::string& path, const std::vector<uint8_t>& audio)
{
    SCOPED_TRACE(path);
    const std::vector<uint8_t> b = ReadBinaryFile(path);
    ASSERT_EQ(4096 + audio.size(), b.size());
    EXPECT_EQ(0, memcmp(b.data() + 4096, audio.data(), audio.size()));
}

// The per-folder run, which no switch selects: folder 2's directory rebuilt from its clusters
// alone, its clusters tested against it, and its segments mirrored into "k002".
TEST(FolderMode, RebuildTestAndMirrorWithoutTheBlock)
{
    const std::string dir = ScratchDir("foldermode");
    CWD_GUARD cwd(dir);
    const KFI_DISK d = OpenFolderTwo(dir, KFI_BOTH, 3);

    testing::internal::CaptureStdout();
    RunFolders();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("\nRebuildSarnDirectory found <2> segments in folder 2\n")) << out;
    for (const KFI_SEGMENT& seg : d.segments)
        ExpectMirrored("k002/F002_00" + std::to_string(seg.segNum) + ".wav", KFI_ExpectedAudio(seg, 0xFFFFFF, -1, 24));

    gRun.search = 1;
    testing::internal::CaptureStdout();
    RunFolders();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("\nFolder 2 tested OK\n")) << out;
    // A directory that claims another mask disagrees with every cluster of its segment.
    gDir[1].ChMask = 0x5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(3, TestAudioInFolder(2));
    testing::internal::GetCapturedStdout();
    FILE_Close(gVolume);
}

// The per-folder run over a header sector that cannot be read, in the middle of folder 2's
// first segment, and on to the last folder, 99: the rebuild walks on past the bad cluster,
// the test counts it and goes on, the mirror gives silence in place of the audio in it.
TEST(FolderMode, UnreadableHeaderAndTheLastFolder)
{
    const std::string dir = ScratchDir("foldermodebad");
    CWD_GUARD cwd(dir);
    const KFI_DISK d = OpenFolderTwo(dir, KFI_PAIRS, 4);
    const KFI_SEGMENT& s = d.segments[0];
    KFT_SetBadSectors(std::to_string(s.lbas[1] - d.volumeStart));
    gRun.endFolder = 99;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunFolders();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("error: RebuildSarnDirectory : LBA=0x00803080\n")) << err;
    EXPECT_NE(std::string::npos, out.find("<1 Errors Found in seg 1> ")) << out;
    EXPECT_NE(std::string::npos, out.find("\nRebuildSarnDirectory found <2> segments in folder 2\n")) << out;
    EXPECT_NE(std::string::npos, out.find("---Recovering Folder 099---\n\nRebuildSarnDirectory found <0> segments in "
                                          "folder 99\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("(1 of 4 clusters could not be read whole; 1 sectors could not be read: "
                                          "silence in their place) \n"))
        << out;
    ExpectMirrored("k002/F002_001.wav", KFI_ExpectedAudioLost(s, KFI_PAIRS, {{1, 0}}, 0x3, -1, 24));
    ExpectMirrored("k002/F002_002.wav", KFI_ExpectedAudio(d.segments[1], 0x1, -1, 24));

    gRun.search = 1;
    gRun.endFolder = 2;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunFolders();
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("read error: TestAudioInFolder LBA=0x00803080\n")) << err;
    EXPECT_NE(std::string::npos, out.find("\n<1 Errors Found in seg 001>  \n\n<0 Errors Found in seg 002>  \n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("\nTestAudioInFolder found <1> errors in folder 2\n")) << out;
    KFT_SetBadSectors("");
    FILE_Close(gVolume);
}

} // namespace
