// Broadcast Wave headers of both forms against bytes written out here from the layout
// tables, and the finishing of written files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bwfheader.h"
#include "disk.h"
#include "entry_text.h"
#include "input.h"
#include "kivmain.h"
#include "recording_gui.h"
#include "scratch.h"

namespace {

// Keeps embedded NULs and drops the literal's own terminator, so that size() is the number of
// bytes written in the literal.
#define BYTES(lit) std::string(lit, sizeof(lit) - 1)

// The header sizes of the two forms, 6144 and 4096, as the writers return them.
const size_t R = SARN_BWF_HEADER_SIZE;
const size_t T = ULK_BWF_HEADER_SIZE;

// An expected header: zeros, with literal pieces put at literal offsets.
struct GOLDEN {
    std::vector<uint8_t> b;
    explicit GOLDEN(size_t n) : b(n, 0) {}
    // Copies the bytes without a terminator, so each piece fills exactly its own span.
    void Put(size_t off, const std::string& s) { memcpy(b.data() + off, s.data(), s.size()); }
    void Spaces(size_t off, size_t n) { memset(b.data() + off, ' ', n); }
};

// Empty when the header matches. Otherwise it shows 48 bytes of each, starting 16 before the first
// byte that differs.
std::string Diff(const std::vector<uint8_t>& want, const uint8_t* got)
{
    for (size_t i = 0; i < want.size(); i++)
        if (want[i] != got[i]) {
            size_t from = i < 16 ? 0 : i - 16;
            std::string w((const char*)want.data() + from, 48), g((const char*)got + from, 48);
            return "first difference at offset " + std::to_string(i) + "\nwant: " + w + "\ngot:  " + g;
        }
    return "";
}

std::string At(const uint8_t* b, size_t off, size_t n)
{
    return std::string((const char*)b + off, n);
}

uint32_t Le32(const uint8_t* p)
{
    // The top byte is made unsigned before the shift by 24, so that a byte of 0x80 or more cannot
    // overflow a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}


void AllTracks(MIRROR_CONFIG* c)
{
    memset(c->trackEnable, 1, sizeof c->trackEnable);
}

// The iXML text of a header, up to the spaces that fill its chunk.
std::string IxmlText(const uint8_t* b, size_t size)
{
    // The same offsets and chunk lengths as the golden headers below: recorder 1430 for 4706
    // bytes, transmitter 2048 for 2040.
    const size_t off = size == R ? 1430 : 2048, len = size == R ? 4706 : 2040;
    std::string s((const char*)b + off, len);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

class BwfHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiReset();
        memset(&e, 0, sizeof e);
        memset(&cfg, 0, sizeof cfg);
        // mcfg is the global that the transmitter form reads its rules and enabled tracks from.
        memset(&mcfg, 0, sizeof mcfg);
        memset(folder, 0, sizeof(GENERIC_FOLDER) * MAX_FOLDERS);
        gIsSarn24Disk = 0;
        cfg.type = MIRROR_BWF_POLY;
        cfg.bits = 24;
        AllTracks(&cfg);
        AllTracks(&mcfg);
        // The buffer is 64 bytes longer than the larger header and filled with 0xEE, so a write
        // past the header's end shows up in the byte at R or T.
        buf.assign(R + 64, 0xEE);
    }
    GENERIC_DIR e;
    MIRROR_CONFIG cfg;
    std::vector<uint8_t> buf;
};

// Recorder entry R1: tracks 0, 1 and 4 recorded and enabled, texts with markup characters.
void FillR1(GENERIC_DIR* e)
{
    e->SampleRate = 48000;
    e->FrameRateIndex = 2;
    e->ChannelCount = 4;
    e->ChMask = 0x13;
    e->SizeSamples = 10;
    e->TimeCode = 1728000000;  // 10:00:00:00
    e->UserBits = 0x12251500;  // 25 December 2015
    e->Date = 2016 << 16 | 3 << 8 | 4;
    e->Time = 14u << 24 | 30 << 16 | 15 << 8;
    e->FileID = 0xABCD1234;
    // Only track 0 gets a default-mix level, which is why the golden document has DEFAULT_MIX on
    // the first track element alone.
    e->DefaultMixMask = 1;
    e->DefaultMixLevel = 3;
    SET_TEXT(e->Scene, "S&1");
    SET_TEXT(e->Take, "T2");
    SET_TEXT(e->TrackName[0], "Boom");
    SET_TEXT(e->TrackName[4], "Lav \"A\"");
}

TEST_F(BwfHeader, RecorderPolyGolden)
{
    FillR1(&e);
    // The recorder writer returns the header size: 6144 bytes here.
    ASSERT_EQ(6144, SARN_MakeBWFheader(buf.data(), "TAPE<1>", 7, -1, &e, &cfg));

    GOLDEN g(R);
    g.Put(0, BYTES("RIFF\x52\x18\x00\x00WAVEbext\x5A\x03\x00\x00"));  // 90 + 6136, 858
    // Track lines are numbered by position among the recorded tracks, so track index 4 becomes
    // dTRK3. The unnamed track 1 gets no line.
    g.Put(20, "dUBITS=$12251500\r\ndSCENE=S&1\r\ndTAKE=T2\r\ndTAPE=TAPE<1>\r\ndFRAMERATE=25\r\n"
              "dTRK1=Boom\r\ndTRK3=Lav \"A\"\r\n");
    g.Put(276, "Brisvane KivConvert");
    // The date comes from the user bits, 2015-12-25, rather than from e.Date's 2016-03-04; the
    // time comes from e.Time.
    g.Put(340, "2015-12-2514-30-15");
    // The 64-bit time reference, the same value the BEXT section of the document spells out in
    // decimal as 1728000000, with no pull-up at 25 fps.
    g.Put(358, BYTES("\x00\x30\xFF\x66\x00"));
    // M counts the recorded, enabled tracks, 3 of them, not the entry's ChannelCount of 4.
    g.Put(622, "A=PCM,F=48000,W=24,M=3,T=KivConvert\r\n");
    g.Put(878, BYTES("fmt \x10\x00\x00\x00\x01\x00\x03\x00\x80\xBB\x00\x00\x80\x97\x06\x00\x09\x00\x18\x00"));
    // The chunk that follows is all zeros up to the iXML chunk at 1422, as ChunksHoldNoStrayBytes
    // checks.
    g.Put(902, BYTES("kfil\x00\x02\x00\x00"));
    g.Put(1422, BYTES("iXML\x62\x12\x00\x00"));
    // Spaces first, then the document written over their start, the same filling the writer leaves
    // after the document.
    g.Spaces(1430, 4706);
    g.Put(1430,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<BWFXML>\r<IXML_VERSION>1.27</IXML_VERSION>\r"
          "<SCENE>S&amp;1</SCENE>\r<TAKE>T2</TAKE>\r<TAPE>TAPE&lt;1&gt;</TAPE>\r"
          "<SPEED>\r<TIMECODE_RATE>25/1</TIMECODE_RATE>\r<TIMECODE_FLAG>NDF</TIMECODE_FLAG>\r</SPEED>\r"
          "<TRACK_LIST>\r<TRACK_COUNT>3</TRACK_COUNT>\r"
          "<TRACK><CHANNEL_INDEX>1</CHANNEL_INDEX> <INTERLEAVE_INDEX>1</INTERLEAVE_INDEX> <NAME>Boom</NAME>"
          " <DEFAULT_MIX><LEVEL>3</LEVEL></DEFAULT_MIX> </TRACK>\r"
          "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX> <INTERLEAVE_INDEX>2</INTERLEAVE_INDEX> </TRACK>\r"
          "<TRACK><CHANNEL_INDEX>5</CHANNEL_INDEX> <INTERLEAVE_INDEX>3</INTERLEAVE_INDEX> "
          "<NAME>Lav &quot;A&quot;</NAME></TRACK>\r"
          "</TRACK_LIST>\r"
          "<FILE_SET>\r<TOTAL_FILES>1</TOTAL_FILES>\r<FAMILY_NAME>TAPE&lt;1&gt;007_S&amp;1_T2</FAMILY_NAME>\r"
          "<FAMILY_UID>TAPE&lt;1&gt;007_0x66FF3000_0x66FF3000_0xABCD1234</FAMILY_UID>\r</FILE_SET>\r"
          "<BEXT>\r<BWF_ORIGINATOR>Brisvane KivConvert</BWF_ORIGINATOR>\r"
          "<BWF_ORIGINATION_DATE>2015-12-25</BWF_ORIGINATION_DATE>\r"
          "<BWF_ORIGINATION_TIME>14-30-15</BWF_ORIGINATION_TIME>\r"
          "<BWF_TIME_REFERENCE_LOW>1728000000</BWF_TIME_REFERENCE_LOW>\r"
          "<BWF_TIME_REFERENCE_HIGH>0</BWF_TIME_REFERENCE_HIGH>\r<BWF_VERSION>1.0</BWF_VERSION>\r"
          "<BWF_CODING_HISTORY>A=PCM,F=48000,W=24,M=3,T=KivConvert</BWF_CODING_HISTORY>\r</BEXT>\r"
          "</BWFXML>\r");
    // 10 samples × 3 tracks × 3 bytes gives 90 data bytes.
    g.Put(6136, BYTES("data\x5A\x00\x00\x00"));

    EXPECT_EQ("", Diff(g.b, buf.data()));
    EXPECT_EQ(0xEE, buf[R]) << "wrote past the header";
    // A valid entry logs nothing.
    EXPECT_TRUE(gGui.log.empty());
}

TEST_F(BwfHeader, RecorderOneTrackFile)
{
    FillR1(&e);
    // The mix mask now covers track index 4, so the one-track file carries that track's level.
    e.DefaultMixMask = 0x10;
    ASSERT_EQ(6144, SARN_MakeBWFheader(buf.data(), "TAPE", 7, 4, &e, &cfg));
    // The fmt channel count is 1 and the data is counted for the single track; its description
    // line uses the channel number, dTRK5.
    EXPECT_EQ(1u, buf[888] | buf[889] << 8);
    EXPECT_EQ(30u, Le32(&buf[6140]));  // 10 samples x 1 channel x 3 bytes
    const std::string desc = At(buf.data(), 20, 256);
    EXPECT_NE(std::string::npos, desc.find("dTRK5=Lav \"A\"\r\n"));
    EXPECT_EQ(std::string::npos, desc.find("dTRK1="));
    const std::string x = IxmlText(buf.data(), R);
    // In the one-track element the child elements follow each other without the spaces that
    // separate them in poly elements.
    EXPECT_NE(std::string::npos,
              x.find("<TRACK_COUNT>1</TRACK_COUNT>\r<TRACK><CHANNEL_INDEX>5</CHANNEL_INDEX><INTERLEAVE_INDEX>1"
                     "</INTERLEAVE_INDEX><NAME>Lav &quot;A&quot;</NAME><DEFAULT_MIX><LEVEL>3</LEVEL>"
                     "</DEFAULT_MIX></TRACK>\r</TRACK_LIST>\r"));
    // One file per recorded, enabled track: the family holds 3 files.
    EXPECT_NE(std::string::npos, x.find("<TOTAL_FILES>3</TOTAL_FILES>"));
    EXPECT_NE(std::string::npos, x.find("M=1,T=KivConvert"));
}

// Entry U1: a mono transmitter file at 48000 Hz, 29.97 non-drop, 24 bit, five samples (odd
// data), user-bits date stored day first.
void FillU1(GENERIC_DIR* e)
{
    e->SampleRate = 48000;
    e->FrameRateIndex = 3;
    e->ChannelCount = 1;
    e->ChMask = 1;
    e->ChannelNumber = 2;
    // 3600 s × 48000 gives 172800000.
    e->TimeCode = 172800000;  // 01:00:00:00
    // Stored day first, these user bits give the same 2015-12-25 as R1's month-first 0x12251500.
    e->UserBits = 0x25121500;
    SET_TEXT(e->Scene, "SC");
    SET_TEXT(e->Note, "n<1>");
    SET_TEXT(e->TrackName[0], "Boom");
    SET_TEXT(e->TransmitterName, "BOOM2");
}

TEST_F(BwfHeader, TransmitterGolden)
{
    FillU1(&e);
    SET_TEXT(folder[3].Name, "TX1");
    // Folder index 3 and file number 9 make the family prefix TX1009.
    ASSERT_EQ(4096, ULK_MakeBWFheader(buf.data(), 3, 9, 24, -1, 5, &e));

    GOLDEN g(T);
    g.Put(0, BYTES("RIFF\x08\x10\x00\x00WAVEbext\x5A\x03\x00\x00"));  // 15 + pad + 4088
    // Unlike the recorder form, the transmitter description begins with dTC. Its track line is
    // numbered by ChannelNumber, 2, not by position.
    g.Put(20, "dTC=01:00:00:00\r\ndUBITS=$25121500\r\ndSCENE=SC\r\ndNOTE=n<1>\r\ndFRAMERATE=29.97FF\r\n"
              "dTRK2=Boom\r\n");
    g.Put(276, "Brisvane KIVFILE");
    g.Put(340, "2015-12-2500-00-00");
    g.Put(358, BYTES("\x00\x5B\x4F\x0A\x00"));  // 172800000 x 1.001
    g.Put(622, "A=PCM,F=48000,W=24,M=1,T=KIVFILE\r\n");
    g.Put(878, BYTES("fmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\xBB\x00\x00\x80\x32\x02\x00\x03\x00\x18\x00"));
    g.Put(902, BYTES("kfil\x6A\x04\x00\x00"));
    g.Put(2040, BYTES("iXML\xF8\x07\x00\x00"));
    g.Spaces(2048, 2040);
    g.Put(2048,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<BWFXML>\r<IXML_VERSION>1.27</IXML_VERSION>\r"
          "<SCENE>SC</SCENE>\r<NOTE>n&lt;1&gt;</NOTE>\r<TAPE>BOOM2</TAPE>\r"
          "<SPEED>\r<TIMECODE_RATE>30000/1001</TIMECODE_RATE>\r<TIMECODE_FLAG>NDF</TIMECODE_FLAG>\r</SPEED>\r"
          "<TRACK_LIST>\r<TRACK_COUNT>1</TRACK_COUNT>\r"
          "<TRACK>\r<CHANNEL_INDEX>2</CHANNEL_INDEX>\r<INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>\r<NAME>Boom</NAME>\r"
          "</TRACK>\r</TRACK_LIST>\r"
          "<FILE_SET>\r<TOTAL_FILES>1</TOTAL_FILES>\r<FAMILY_NAME>TX1009_SC_</FAMILY_NAME>\r"
          "<FAMILY_UID>TX1009_0x0A4CB800_0x0A4F5B00_0x00000000</FAMILY_UID>\r</FILE_SET>\r"
          "<BEXT>\r<BWF_ORIGINATOR>Brisvane KIVFILE</BWF_ORIGINATOR>\r"
          "<BWF_ORIGINATION_DATE>2015-12-25</BWF_ORIGINATION_DATE>\r"
          "<BWF_ORIGINATION_TIME>00-00-00</BWF_ORIGINATION_TIME>\r"
          "<BWF_TIME_REFERENCE_LOW>172972800</BWF_TIME_REFERENCE_LOW>\r"
          "<BWF_TIME_REFERENCE_HIGH>0</BWF_TIME_REFERENCE_HIGH>\r<BWF_VERSION>1.0</BWF_VERSION>\r"
          "<BWF_CODING_HISTORY>A=PCM,F=48000,W=24,M=1,T=KIVFILE</BWF_CODING_HISTORY>\r</BEXT>\r"
          "</BWFXML>\r");
    // 5 samples × 1 channel × 3 bytes gives 15, an odd count. The data size stays 15 while the
    // RIFF size above counts the pad byte.
    g.Put(4088, BYTES("data\x0F\x00\x00\x00"));

    EXPECT_EQ("", Diff(g.b, buf.data()));
    EXPECT_EQ(0xEE, buf[T]) << "wrote past the header";
}

TEST_F(BwfHeader, TransmitterTapeAndChannels)
{
    FillU1(&e);
    SET_TEXT(folder[3].Name, "FOLD");
    e.ChannelCount = 2;
    e.ChMask = 3;
    e.ChannelNumber = 0;          // out of 1..100: track line 1
    mcfg.trackEnable[1] = 0;      // one enabled track, but the file holds both channels
    gIsSarn24Disk = 1;            // the folder's name stands for the transmitter's
    ULK_MakeBWFheader(buf.data(), 3, 9, 16, -1, 4, &e);
    // The fmt channel count is 2, and the block alignment at 898 is 2 × 16 / 8 = 4; 4 samples × 4
    // bytes gives the 16 data bytes.
    EXPECT_EQ(2u, buf[888] | buf[889] << 8);
    EXPECT_EQ(4u, buf[898] | buf[899] << 8);
    EXPECT_EQ(16u, Le32(&buf[4092]));
    const std::string x = IxmlText(buf.data(), T);
    EXPECT_NE(std::string::npos, x.find("<TAPE>FOLD</TAPE>\r"));
    EXPECT_NE(std::string::npos, x.find("<TRACK_COUNT>2</TRACK_COUNT>"));
    EXPECT_NE(std::string::npos, At(buf.data(), 20, 256).find("dTRK1=Boom\r\n"));

    gIsSarn24Disk = 0;
    SET_TEXT(e.TransmitterName, "");
    // With no folder name standing in and an empty transmitter name, the TAPE element is still
    // written, empty. An empty scene, by contrast, is left out.
    ULK_MakeBWFheader(buf.data(), 3, 9, 16, -1, 4, &e);
    EXPECT_NE(std::string::npos, IxmlText(buf.data(), T).find("<TAPE></TAPE>\r"));
}

// Time reference and fmt rate for the pull-up, pull-down, offset and stamp rules. The bytes
// are those of bext's 64-bit time reference at offset 358 (bits 40 up always zero).
struct TIME_CASE {
    const char* name;
    char form;  // 'R' recorder, 'T' transmitter
    uint32_t rate;
    uint8_t frameRateIndex;
    uint64_t timeCode;
    int pullUp, pullDown, offsetMs, stamp;
    std::string reference;  // 8 bytes at 358
    std::string fmtRate;    // 4 bytes at 890
};

// The parameter cases run on the BwfHeader fixture, so each starts from its reset entry and
// settings.
class BwfTimeReference : public BwfHeader, public ::testing::WithParamInterface<TIME_CASE> {};

TEST_P(BwfTimeReference, Bytes)
{
    const TIME_CASE& c = GetParam();
    e.SampleRate = c.rate;
    e.FrameRateIndex = c.frameRateIndex;
    e.TimeCode = c.timeCode;
    e.ChannelCount = 1;
    e.ChMask = 1;
    e.SizeSamples = 2;
    // The recorder form takes these rules from the cfg passed to it, the transmitter form from the
    // global mcfg.
    MIRROR_CONFIG& m = c.form == 'R' ? cfg : mcfg;
    m.pullUp = c.pullUp;
    m.pullDown = c.pullDown;
    m.tcOffset = c.offsetMs;
    m.stamp48k = c.stamp;
    if (c.form == 'R')
        SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
    else
        ULK_MakeBWFheader(buf.data(), 0, 1, 16, -1, 2, &e);
    EXPECT_EQ(c.reference, At(buf.data(), 358, 8));
    EXPECT_EQ(c.fmtRate, At(buf.data(), 890, 4));
    // The recorder writes at cfg.bits 24 and the transmitter is called with 16 bits, one channel
    // each.
    const uint32_t bytesPerSample = c.form == 'R' ? 3 : 2;
    EXPECT_EQ(c.rate * bytesPerSample, Le32(&buf[894])) << "the byte rate keeps the true rate";
    const std::string history = "A=PCM,F=" + std::to_string(c.rate) + ",";
    // The coding history keeps the true rate even when fmt is stamped 48000.
    EXPECT_EQ(history, At(buf.data(), 622, history.size()));
}

// 36000 s × 48000 gives 1728000000.
const uint64_t k10h48 = 1728000000;       // 10:00:00:00 at 48000
// 86399 s × 48000 = 4147152000, plus 40000 samples gives 4147192000.
const uint64_t kNearMidnight = 4147192000; // 23:59:59 and 40000 samples at 48000
// Pull-up and pull-down together cancel, and frame index 3 pulls up on its own; compare R_both and
// R_pullFrameBoth with R_plain. The two past-midnight cases show how each form handles running
// past the end of the day.
INSTANTIATE_TEST_SUITE_P(
    Rules, BwfTimeReference,
    ::testing::Values(
        TIME_CASE{"R_plain", 'R', 48000, 2, k10h48, 0, 0, 0, 0, BYTES("\x00\x30\xFF\x66\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"R_pullUp", 'R', 48000, 2, k10h48, 1, 0, 0, 0, BYTES("\x00\x8E\x19\x67\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"R_pullDown", 'R', 48000, 2, k10h48, 0, 1, 0, 0, BYTES("\xBE\xD8\xE4\x66\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"R_both", 'R', 48000, 2, k10h48, 1, 1, 0, 0, BYTES("\x00\x30\xFF\x66\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"R_pullFrame", 'R', 48000, 3, k10h48, 0, 0, 0, 0, BYTES("\x00\x8E\x19\x67\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"R_pullFrameBoth", 'R', 48000, 3, k10h48, 1, 1, 0, 0,
                  BYTES("\x00\x30\xFF\x66\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")},
        // 10:00:00:00 at 48048 on a pull frame: no standard rate, no pull-up in the recorder form.
        TIME_CASE{"R_48048", 'R', 48048, 3, 1729728000, 0, 0, 0, 0, BYTES("\x00\x8E\x19\x67\x00\x00\x00\x00"),
                  BYTES("\xB0\xBB\x00\x00")},
        TIME_CASE{"R_48048_stamp", 'R', 48048, 3, 1729728000, 0, 0, 0, 1,
                  BYTES("\x00\x8E\x19\x67\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"R_offsetPastMidnight", 'R', 48000, 2, kNearMidnight, 0, 0, 500, 0,
                  BYTES("\x80\x7E\x31\xF7\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")},
        // 00:00:00.5 less one second: half a second before midnight of the day before.
        TIME_CASE{"R_negativeOffset", 'R', 48000, 2, 24000, 0, 0, -1000, 0,
                  BYTES("\x40\xE2\x30\xF7\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")},
        // 23:00:00:00 at 96000 pulled up: above 32 bits, byte 362 holds bits 32 to 39.
        TIME_CASE{"R_above32bits", 'R', 96000, 3, 7948800000ull, 0, 0, 0, 0,
                  BYTES("\x00\x5A\x42\xDA\x01\x00\x00\x00"), BYTES("\x00\x77\x01\x00")},
        TIME_CASE{"T_plain", 'T', 48000, 2, k10h48, 0, 0, 0, 0, BYTES("\x00\x30\xFF\x66\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"T_48048", 'T', 48048, 2, 1729728000, 0, 0, 0, 0, BYTES("\xC0\xF2\x33\x67\x00\x00\x00\x00"),
                  BYTES("\xB0\xBB\x00\x00")},
        TIME_CASE{"T_48048_pullDown", 'T', 48048, 2, 1729728000, 0, 1, 0, 0,
                  BYTES("\x00\x8E\x19\x67\x00\x00\x00\x00"), BYTES("\xB0\xBB\x00\x00")},
        TIME_CASE{"T_48048_stamp", 'T', 48048, 2, 1729728000, 0, 0, 0, 1,
                  BYTES("\xC0\xF2\x33\x67\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"T_both", 'T', 48000, 3, k10h48, 1, 1, 0, 0, BYTES("\x00\x30\xFF\x66\x00\x00\x00\x00"),
                  BYTES("\x80\xBB\x00\x00")},
        // 23:59:59:00 and two seconds: the next day's 00:00:01.
        TIME_CASE{"T_offsetPastMidnight", 'T', 48000, 2, 4147152000ull, 0, 0, 2000, 0,
                  BYTES("\x80\xBB\x00\x00\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")},
        TIME_CASE{"T_negativeOffset", 'T', 48000, 2, 48000, 0, 0, -2000, 0,
                  BYTES("\x80\x84\x30\xF7\x00\x00\x00\x00"), BYTES("\x80\xBB\x00\x00")}),
    [](const ::testing::TestParamInfo<TIME_CASE>& i) { return std::string(i.param.name); });

TEST_F(BwfHeader, HighTimeReferenceInIxml)
{
    e.SampleRate = 96000;
    e.FrameRateIndex = 3;
    // 82800 s × 96000 gives 7948800000. Pulled up by frame index 3 this is 7956748800, which is 1
    // × 4294967296 + 3661781504, hence the HIGH and LOW values below.
    e.TimeCode = 7948800000ull;
    e.ChMask = 1;
    e.ChannelCount = 1;
    SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
    const std::string x = IxmlText(buf.data(), R);
    EXPECT_NE(std::string::npos, x.find("<BWF_TIME_REFERENCE_LOW>3661781504</BWF_TIME_REFERENCE_LOW>\r"
                                        "<BWF_TIME_REFERENCE_HIGH>1</BWF_TIME_REFERENCE_HIGH>"));
}

// The origination date: from the entry, from the local clock when the recorder entry has no
// date, from valid user bits in either byte order.
void FixedClock(struct tm* now)
{
    memset(now, 0, sizeof *now);
    now->tm_year = 2024 - 1900;
    now->tm_mon = 1;
    now->tm_mday = 29;
    now->tm_hour = 23;
    now->tm_min = 5;
    now->tm_sec = 9;
}

TEST_F(BwfHeader, OriginationDate)
{
    // Without a date, the recorder takes date and time from the clock and ignores e.Time. User
    // bits replace only the date. The transmitter never reads the clock, so with nothing set it
    // writes zeros. User bits with the year 09 are not taken as a date, so the entry's own date
    // and time stand.
    struct CASE {
        char form;
        uint32_t date, time, userBits;
        const char* want;
    } cases[] = {
        {'R', 2019u << 16 | 7 << 8 | 14, 9u << 24 | 8 << 16 | 7 << 8 | 6, 0, "2019-07-1409-08-07"},
        {'R', 0, 9u << 24, 0, "2024-02-2923-05-09"},
        {'R', 0, 0, 0x12251500, "2015-12-2523-05-09"},
        {'T', 0, 0, 0, "0000-00-0000-00-00"},
        {'T', 2019u << 16 | 7 << 8 | 14, 1u << 24, 0x12251500, "2015-12-2501-00-00"},
        {'T', 0, 0, 0x25121500, "2015-12-2500-00-00"},
        {'R', 2019u << 16 | 7 << 8 | 14, 0, 0x12250900, "2019-07-1400-00-00"},  // year 09: no date
    };
    // The writers read the local time through this clock, which is reset to NULL after the loop.
    SetBWFlocalClock(FixedClock);
    for (const CASE& c : cases) {
        e.Date = c.date;
        e.Time = c.time;
        e.UserBits = c.userBits;
        e.SampleRate = 48000;
        if (c.form == 'R')
            SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
        else
            ULK_MakeBWFheader(buf.data(), 0, 1, 16, -1, 0, &e);
        // Date and time are 18 characters at 340 with no separator between them. The iXML splits
        // them at character 10.
        EXPECT_EQ(c.want, At(buf.data(), 340, 18)) << c.form << " " << c.userBits;
        const std::string want = c.want;
        const std::string ixml = IxmlText(buf.data(), c.form == 'R' ? R : T);
        EXPECT_NE(std::string::npos, ixml.find("<BWF_ORIGINATION_DATE>" + want.substr(0, 10) + "<"));
        EXPECT_NE(std::string::npos, ixml.find("<BWF_ORIGINATION_TIME>" + want.substr(10) + "<"));
    }
    SetBWFlocalClock(NULL);
}

TEST_F(BwfHeader, FrameRateTexts)
{
    struct CASE {
        uint8_t index;
        const char* descLine;  // NULL: none
        const char* rate;      // NULL: no TIMECODE_RATE
        const char* flag;
    } cases[] = {
        {0, "dFRAMERATE=23.976FF\r\n", "24000/1001", "NDF"},
        {4, "dFRAMERATE=29.97DF\r\n", "30000/1001", "DF"},
        {6, "dFRAMERATE=30DF\r\n", "30/1", "DF"},
        {9, NULL, NULL, "NDF"},
    };
    for (const CASE& c : cases) {
        // Each index must come out the same in both forms.
        for (char form : {'R', 'T'}) {
            e.FrameRateIndex = c.index;
            e.SampleRate = 48000;
            if (form == 'R')
                SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
            else
                ULK_MakeBWFheader(buf.data(), 0, 1, 16, -1, 0, &e);
            const std::string desc = At(buf.data(), 20, 256), x = IxmlText(buf.data(), form == 'R' ? R : T);
            if (c.descLine)
                EXPECT_NE(std::string::npos, desc.find(c.descLine)) << form << (int)c.index;
            else
                EXPECT_EQ(std::string::npos, desc.find("dFRAMERATE")) << form << (int)c.index;
            if (c.rate)
                EXPECT_NE(std::string::npos, x.find(std::string("<TIMECODE_RATE>") + c.rate + "<"));
            else
                EXPECT_EQ(std::string::npos, x.find("TIMECODE_RATE"));
            EXPECT_NE(std::string::npos, x.find(std::string("<TIMECODE_FLAG>") + c.flag + "<"));
        }
    }
}

TEST_F(BwfHeader, EmptySceneAndTakeFamilyName)
{
    e.SampleRate = 48000;
    e.ChMask = 1;
    e.ChannelCount = 1;
    SARN_MakeBWFheader(buf.data(), "FOLD", 12, -1, &e, &cfg);
    const std::string x = IxmlText(buf.data(), R);
    // The number is printed with three digits, and the empty scene and take still leave their
    // underscores in the family name.
    EXPECT_NE(std::string::npos, x.find("<FAMILY_NAME>FOLD012__</FAMILY_NAME>"));
    EXPECT_EQ(std::string::npos, x.find("<SCENE>"));
    EXPECT_EQ(std::string::npos, x.find("<TAKE>"));
    EXPECT_EQ(std::string::npos, At(buf.data(), 20, 256).find("dSCENE"));
    // The tape line is written even when there is no scene or take.
    EXPECT_NE(std::string::npos, At(buf.data(), 20, 256).find("dTAPE=FOLD\r\n"));
}

TEST_F(BwfHeader, ChunksHoldNoStrayBytes)
{
    FillR1(&e);
    SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
    // In the recorder form the chunk between 910 and 1422 holds only zeros. The iXML chunk up to
    // 6136 holds no zero byte at all, and its last byte is a filling space.
    for (size_t i = 910; i < 1422; i++)
        ASSERT_EQ(0, buf[i]) << "kfil byte " << i;
    for (size_t i = 1430; i < 6136; i++)
        ASSERT_NE(0, buf[i]) << "zero byte in iXML at " << i;
    EXPECT_EQ(' ', buf[6135]);

    FillU1(&e);
    ULK_MakeBWFheader(buf.data(), 0, 1, 16, -1, 3, &e);
    // The transmitter form's zero chunk runs from 910 to 2040, and its iXML chunk from 2048 to
    // 4088.
    for (size_t i = 910; i < 2040; i++)
        ASSERT_EQ(0, buf[i]) << "kfil byte " << i;
    for (size_t i = 2048; i < 4088; i++)
        ASSERT_NE(0, buf[i]) << "zero byte in iXML at " << i;
}

TEST_F(BwfHeader, MisfitsAndMp3)
{
    cfg.type = MIRROR_MP3;
    // An MP3 setting gets no header: the result is 0 and not even the first byte is written.
    EXPECT_EQ(0, SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg));
    EXPECT_EQ(0xEE, buf[0]);

    // More counted tracks than the entry says it has: a warning, the header all the same.
    cfg.type = MIRROR_BWF_POLY;
    e.ChMask = 7;
    e.ChannelCount = 2;
    e.SampleRate = 48000;
    EXPECT_EQ(6144, SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg));
    // Three tracks in the mask against a ChannelCount of 2: fmt states 3 channels, the warning
    // goes to the log, and no error box is shown.
    EXPECT_EQ(3u, buf[888] | buf[889] << 8);
    EXPECT_NE(std::string::npos, gGui.LogText().find("WARNING:(0,<MIR_MkBWFhr_ch_ERR>)"));
    EXPECT_TRUE(gGui.errorBoxes.empty());

    // Bits 0 mean 24, anything else but 24 means 16.
    cfg.bits = 0;
    SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
    EXPECT_EQ(24u, buf[900]);
    cfg.bits = 20;
    SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
    EXPECT_EQ(16u, buf[900]);
}

// Sizes: odd data gets a pad byte counted in the RIFF size only; data past 4 GiB saturates.
TEST_F(BwfHeader, RiffSizes)
{
    struct CASE {
        char form;
        int channels, bits;
        uint64_t samples;
        uint32_t riff, data;
        bool warned;
    } cases[] = {
        {'R', 1, 24, 3, 6136 + 9 + 1, 9, false},
        {'R', 2, 24, 3, 6136 + 18, 18, false},
        {'R', 24, 24, 59652324, 0xFFFFFFFFu, 0xFFFFFFFFu, true},  // 4294967328 bytes
        {'R', 24, 24, 59652323, 0xFFFFFFFFu, 4294967256u, true},  // the data fits, RIFF does not
        {'R', 2, 16, 1073740000, 4294960000u + 6136, 4294960000u, false},
        {'T', 1, 24, 1, 4088 + 3 + 1, 3, false},
        {'T', 2, 16, 1073741824, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
    };
    for (const CASE& c : cases) {
        // The log is cleared for each case, so the RIFF warning check sees only that case.
        GuiReset();
        e.SampleRate = 48000;
        e.ChannelCount = (uint8_t)c.channels;
        e.ChMask = (1u << c.channels) - 1;
        e.SizeSamples = c.samples;
        cfg.bits = c.bits;
        if (c.form == 'R')
            SARN_MakeBWFheader(buf.data(), "T", 1, -1, &e, &cfg);
        else
            ULK_MakeBWFheader(buf.data(), 0, 1, c.bits, -1, c.samples, &e);
        const size_t size = c.form == 'R' ? R : T;
        // 3 × 1 × 3 = 9 odd bytes give a RIFF size of 6136 + 9 + 1. 59652324 × 72 = 4294967328 is
        // too large for either field, so both saturate. 59652323 × 72 = 4294967256 fits as data
        // but not once 6136 is added. 1073741824 × 4 bytes is exactly 2^32.
        EXPECT_EQ(c.riff, Le32(&buf[4])) << c.form << c.samples;
        EXPECT_EQ(c.data, Le32(&buf[size - 4])) << c.form << c.samples;
        // The log mentions RIFF only in the cases that saturate.
        EXPECT_EQ(c.warned, gGui.LogText().find("RIFF") != std::string::npos) << c.form << c.samples;
    }
}

// 24 named tracks, every name 32 markup characters, each with a default-mix level: the track
// list cannot hold them all. Whole elements are left out from the end; the document closes.
// 24 recorded tracks at 48000 Hz; those in mixMask with the highest default-mix level.
void Fill24Tracks(GENERIC_DIR* e, uint32_t mixMask)
{
    e->SampleRate = 48000;
    e->ChannelCount = 24;
    e->ChMask = 0xFFFFFF;
    e->DefaultMixMask = mixMask;
    e->DefaultMixLevel = 255;
}

TEST_F(BwfHeader, IxmlAlwaysFitsItsChunk)
{
    Fill24Tracks(&e, 0xFFFFFF);
    // Each ampersand escapes to five bytes and each quote to six, so every name grows to 160 or
    // 192 bytes.
    for (int t = 0; t < 24; t++)
        memset(e.TrackName[t], t % 2 ? '"' : '&', 32);
    memset(e.Scene, '\'', sizeof e.Scene);
    memset(e.Take, '<', sizeof e.Take);
    memset(e.Note, '>', sizeof e.Note);
    SARN_MakeBWFheader(buf.data(), "\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"", 1, -1, &e,
                       &cfg);
    std::string x = IxmlText(buf.data(), R);
    EXPECT_EQ(0xEE, buf[R]);
    EXPECT_NE(std::string::npos, x.find("<TRACK_COUNT>24</TRACK_COUNT>"));
    EXPECT_NE(std::string::npos, x.find("<CHANNEL_INDEX>1<"));
    // The last track element is left out and the list stops short of it.
    EXPECT_EQ(std::string::npos, x.find("<CHANNEL_INDEX>24<"));
    size_t open = 0, close = 0;
    for (size_t p = 0; (p = x.find("<TRACK>", p)) != std::string::npos; p++)
        open++;
    for (size_t p = 0; (p = x.find("</TRACK>", p)) != std::string::npos; p++)
        close++;
    EXPECT_EQ(open, close);
    EXPECT_GT(open, 5u);
    // The nine characters before the closing tag are exactly "</TRACK>\r", so the list ends on a
    // whole element that is followed directly by FILE_SET.
    EXPECT_EQ("</TRACK>\r</TRACK_LIST>\r<FILE_SET>", x.substr(x.find("</TRACK_LIST>") - 9, 33));
    EXPECT_EQ("</BEXT>\r</BWFXML>\r", x.substr(x.size() - 18));

    // The transmitter form with every text at its worst.
    memset(e.TransmitterName, '"', sizeof e.TransmitterName);
    memset(folder[0].Name, '\'', sizeof folder[0].Name);
    ULK_MakeBWFheader(buf.data(), 0, 1, 16, -1, 2, &e);
    x = IxmlText(buf.data(), T);
    EXPECT_EQ("</BEXT>\r</BWFXML>\r", x.substr(x.size() - 18));
    // folder[0], passed as folder index 0, names the family, and its apostrophes are escaped.
    EXPECT_NE(std::string::npos, x.find("<FAMILY_NAME>&apos;&apos;"));
    // The data chunk header still sits in the last 8 bytes, so the document never reaches into it.
    EXPECT_EQ("data", At(buf.data(), T - 8, 4));
}

// Tracks 1 to 23 named with 32 quotes (192 bytes escaped) and a default-mix level, track 24
// unnamed and without one. Around them the document takes 237 bytes before the list and 570
// after it, leaving 3899: nine elements of 340 bytes and two of 342 fit, and the short last
// element would fit behind them; it must not, or the list gets a hole.
TEST_F(BwfHeader, IxmlLeavesOutTracksOnlyFromTheEnd)
{
    // Mask 0x7FFFFF gives tracks 1 to 23 a default-mix level and leaves track 24 without one.
    Fill24Tracks(&e, 0x7FFFFF);
    for (int t = 0; t < 23; t++)
        memset(e.TrackName[t], '"', 32);
    SARN_MakeBWFheader(buf.data(), "TAPE", 1, -1, &e, &cfg);
    const std::string x = IxmlText(buf.data(), R);
    std::string indexes;
    for (size_t p = 0; (p = x.find("<CHANNEL_INDEX>", p)) != std::string::npos; p++)
        indexes += x.substr(p + 15, x.find('<', p + 15) - p - 15) + " ";
    // Eleven elements, the nine of 340 bytes and the two of 342 from the comment above, and no
    // short last one after them.
    EXPECT_EQ("1 2 3 4 5 6 7 8 9 10 11 ", indexes);
    EXPECT_NE(std::string::npos, x.find("</DEFAULT_MIX> </TRACK>\r</TRACK_LIST>\r<FILE_SET>\r"));
}

// The poly track lines of the description start only below offset 252; a line begun there
// runs on under the originator, which is written over it.
TEST_F(BwfHeader, DescriptionTrackLinesStopAt252)
{
    e.SampleRate = 48000;
    e.FrameRateIndex = 2;
    e.ChannelCount = 24;
    e.ChMask = 0xFFFFFF;
    for (int t = 0; t < 24; t++)
        memset(e.TrackName[t], 'a' + t, 31);
    // Lines from 20: dUBITS (18), dTAPE with 32 characters (40), dFRAMERATE=25 (15): tracks
    // begin at 93 and take 39 bytes each: 93, 132, 171, 210, 249.
    SARN_MakeBWFheader(buf.data(), "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", 1, -1, &e, &cfg);
    // The fifth line starts at 249, below 252, and its first 27 bytes remain up to 276, where the
    // originator begins.
    EXPECT_EQ("dTRK5=eeeeeeeeeeeeeeeeeeeee", At(buf.data(), 249, 27));
    EXPECT_EQ(std::string("Brisvane KivConvert\0", 20), At(buf.data(), 276, 20));
    // The rest of the originator's field after its text is zero, so nothing of the track line
    // survives there.
    EXPECT_EQ(std::string(12, '\0'), At(buf.data(), 296, 12));
    EXPECT_EQ(std::string::npos, At(buf.data(), 20, 256).find("dTRK6"));
    // The iXML track list is not cut: all 24 tracks appear in it.
    EXPECT_NE(std::string::npos, IxmlText(buf.data(), R).find("<CHANNEL_INDEX>24<"));
}

TEST(BwfText, StoreSafeIXMLstring)
{
    struct CASE {
        const char* text;
        const char* want;
    } cases[] = {
        {"", ""},
        {"plain", "<E>plain</E>\r"},
        {"A&B <x> \"q\" 'a'", "<E>A&amp;B &lt;x&gt; &quot;q&quot; &apos;a&apos;</E>\r"},
        {"Caf\xE9 \xA0\xFF", "<E>Caf\xC3\xA9 \xC2\xA0\xC3\xBF</E>\r"},
        {"a\x01" "b\tc", "<E>a?b\tc</E>\r"},
    };
    char out[1024];
    for (const CASE& c : cases) {
        memset(out, 'x', sizeof out);
        const int32_t n = StoreSafeIXMLstring(out, sizeof out, "E", c.text);
        EXPECT_EQ(c.want, std::string(out)) << c.text;
        // The result is the number of bytes written, without the terminator.
        EXPECT_EQ((int32_t)strlen(c.want), n);
    }
    // At most 100 bytes of text.
    const std::string longText(150, 'z');
    // Only 100 of the 150 characters are kept, plus the 8 bytes of "<E>", "</E>" and "\r".
    EXPECT_EQ(100 + 8, StoreSafeIXMLstring(out, sizeof out, "E", longText.c_str()));
    // An element that does not fit writes nothing.
    memset(out, 'x', sizeof out);
    // The element would need 18 bytes, more than the 12 given, so only a terminator is written at
    // out[0] and nothing at or past the capacity is touched.
    EXPECT_EQ(0, StoreSafeIXMLstring(out, 12, "E", "0123456789"));
    EXPECT_EQ('\0', out[0]);
    EXPECT_EQ('x', out[12]);
}

TEST(BwfText, CleanUpStringCountsHighBytes)
{
    char text[300] = "ab\x7F\x7E\xE9\xFF";
    // Of the bytes 0x7F, 0x7E, 0xE9 and 0xFF, three are counted, 0x7E being the one that is not,
    // and the text itself is left unchanged.
    EXPECT_EQ(3, CleanUpString(text));
    EXPECT_EQ(std::string("ab\x7F\x7E\xE9\xFF"), text);
    memset(text, '\xE9', 250);
    text[250] = 0;
    // Of 250 high bytes only 200 are counted.
    EXPECT_EQ(200, CleanUpString(text));
}

// A written file is completed with its pad byte and true sizes.
TEST(BwfFinish, PadsAndPatchesSizes)
{
    const std::string dir = ScratchDir("finish");
    const std::string path = JoinPath(dir, "a.wav");
    GENERIC_DIR e;
    memset(&e, 0, sizeof e);
    e.SampleRate = 48000;
    e.ChannelCount = 1;
    e.ChMask = 1;
    e.FrameRateIndex = 2;
    memset(&mcfg, 0, sizeof mcfg);
    memset(mcfg.trackEnable, 1, sizeof mcfg.trackEnable);
    std::vector<uint8_t> h(T);
    // 3 samples × 1 channel × 3 bytes gives 9 data bytes.
    ULK_MakeBWFheader(h.data(), 0, 1, 24, -1, 3, &e);  // 9 bytes of data
    std::vector<uint8_t> file = h;
    for (int i = 0; i < 9; i++)
        file.push_back((uint8_t)(i + 1));
    ASSERT_TRUE(WriteBinaryFile(path, file.data(), file.size()));

    ASSERT_EQ(0, FinishBWFfile(path.c_str(), (int32_t)T, 9));
    std::vector<uint8_t> got = ReadBinaryFile(path);
    // The 9 data bytes plus one zero pad byte.
    ASSERT_EQ(T + 10, got.size());
    EXPECT_EQ(0, got[T + 9]);
    EXPECT_EQ(4088u + 10, Le32(&got[4]));
    // The data size stays 9; only the RIFF size, 4088 + 10, counts the pad.
    EXPECT_EQ(9u, Le32(&got[T - 4]));
    // Bytes 8 up to the data size field are unchanged; only the two size fields differ from the
    // written header.
    EXPECT_EQ(0, memcmp(got.data() + 8, h.data() + 8, T - 12)) << "only the sizes change";

    // Again: already padded, nothing more is added.
    ASSERT_EQ(0, FinishBWFfile(path.c_str(), (int32_t)T, 9));
    // A second finishing call on a file that is already padded leaves its size as it was.
    EXPECT_EQ((long long)T + 10, FileSize(path));

    // The header said 9 bytes; the writer wrote only 7 (stopped): the sizes follow the file.
    file.resize(T + 7);
    ASSERT_TRUE(WriteBinaryFile(path, file.data(), file.size()));
    // The 7 bytes written are odd, so the file gets a pad byte and reaches T + 8, with sizes of 7
    // and 4088 + 8.
    ASSERT_EQ(0, FinishBWFfile(path.c_str(), (int32_t)T, 7));
    got = ReadBinaryFile(path);
    EXPECT_EQ(T + 8, got.size());
    EXPECT_EQ(4088u + 8, Le32(&got[4]));
    EXPECT_EQ(7u, Le32(&got[T - 4]));

    // Refused: a count that does not match the file, a file that is not one of ours, none.
    EXPECT_EQ(-1, FinishBWFfile(path.c_str(), (int32_t)T, 20));
    EXPECT_EQ(-1, FinishBWFfile(path.c_str(), (int32_t)T, 2));
    EXPECT_EQ(-1, FinishBWFfile(path.c_str(), (int32_t)R, 7));
    EXPECT_EQ(-1, FinishBWFfile(JoinPath(dir, "none.wav").c_str(), (int32_t)T, 0));
    got = ReadBinaryFile(path);
    EXPECT_EQ(T + 8, got.size()) << "a refused file is left as it was";
}

} // namespace
