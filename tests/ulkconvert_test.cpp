// The transmitter segment converter: sample writers, file names, and whole segments from a
// test ring into Broadcast Wave files (exact audio, splits, the timecode window, two
// channels, Stop, the sound report line).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "converters.h"
#include "diag.h"
#include "kivmain.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"
#include "soundreport.h"
#include "ulkconvcheck.h"
#include "ulkconvert.h"
#include "ulkring.h"

namespace {

TEST(UlkSampleWriters, SaturateBeyondTheOutputWidth)
{
    struct CASE {
        int32_t in;
        int32_t out16;
        int32_t out24;
    };
    // A US frame can decode to about +-16.7 M: beyond 24 bits.
    const CASE cases[] = {{0, 0, 0},
                          {0x123456, 0x1234, 0x123456},
                          {-256, -1, -256},
                          {8388607, 32767, 8388607},
                          {-8388608, -32768, -8388608},
                          {16700000, 32767, 8388607},
                          {-16700000, -32768, -8388608}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.in);
        uint8_t w16[4] = {0}, w24[6] = {0}, i16[4] = {0};
        Int32TOWAV16(w16, &c.in, 2, 1);
        Int32TOWAV24(w24, &c.in, 3, 1);
        Int32TOInt16(i16, &c.in, 2, 1);
        EXPECT_EQ((int16_t)(w16[0] | w16[1] << 8), (int16_t)c.out16);
        EXPECT_EQ(((int32_t)((uint32_t)w24[0] << 8 | (uint32_t)w24[1] << 16 | (uint32_t)w24[2] << 24)) >> 8, c.out24);
        int16_t host;
        memcpy(&host, i16, 2);
        EXPECT_EQ(host, (int16_t)c.out16);
    }
    const int32_t l[3] = {0x7FFFFF, 16700000, -16700000}, r[3] = {0x7FFFFF, 16700000, -16700000};
    int16_t mix[3];
    Int32TOInt16Mix(mix, l, r, 3);
    EXPECT_EQ(mix[0], 32766);
    EXPECT_EQ(mix[1], 32767);
    EXPECT_EQ(mix[2], -32768);
    // The stride leaves the other channel's bytes alone.
    uint8_t pair[8];
    memset(pair, 0xAA, sizeof pair);
    const int32_t two[2] = {0x010200, 0x030400};
    Int32TOWAV16(pair, two, 4, 2);
    EXPECT_EQ(pair[0], 0x02);
    EXPECT_EQ(pair[1], 0x01);
    EXPECT_EQ(pair[2], 0xAA);
    EXPECT_EQ(pair[4], 0x04);
}

TEST(UlkMakeFname, PatternSafeNamesAndBound)
{
    char path[KIV_PATH_MAX];
    // 10:20:30:05 at 25 fps.
    const uint32_t tc = (uint32_t)((10 * 3600 + 20 * 60 + 30) * 32000 + 5 * 1280);
    ASSERT_EQ(ULK_MakeFname(path, sizeof path, "out", 1, 7, tc, 0x12051900, 32000, 2, "BOOM2", 0), 0);
    EXPECT_STREQ(path, "out/BOOM2/12051900_102030_BOOM2_007.WAV");
    ASSERT_EQ(ULK_MakeFname(path, sizeof path, "o", 1, 12, 0, 0xAB, 32000, 2, "BOOM2", 1), 0);
    EXPECT_STREQ(path, "o/BOOM2/000000AB_000000_BOOM2_012.MP3");
    // Card texts never leave the output folder; a full-width name is bounded by its field.
    const char evil[16] = {'.', '.', '/', 'a', ':', 'b', '*', '\\', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    ASSERT_EQ(ULK_MakeFname(path, sizeof path, "out", 1, 1, 0, 0, 32000, 2, evil, 0), 0);
    EXPECT_STREQ(path, "out/___a_b__cdefghij/00000000_000000____a_b__cdefghij_001.WAV");
    char small[24];
    EXPECT_EQ(ULK_MakeFname(small, sizeof small, "out", 1, 7, tc, 0x12051900, 32000, 2, "BOOM2", 0), -1);
    EXPECT_STREQ(small, "");
}


TEST_F(UlkConvertTest, WavDataIsExactlyTheSegmentsDecodedAudio)
{
    Build(0, 2 * 512 + 300);
    std::vector<int32_t> l, r;
    UlkDecodeSegment(ring, seg, 0, seg.sizeLBA, &l, &r);
    ASSERT_EQ(l.size(), (size_t)UlkRingAudioSectors(seg.sizeLBA) * 368);
    for (int bits : {16, 24}) {
        SCOPED_TRACE(bits);
        UlkConvertSetup(MIRROR_BWF_POLY, bits, 32000);
        ASSERT_EQ(Ulk2WAV(1, 3, bits, 0x7F000000, &entry), 1) << gGui.LogText();
        const ULK_WAV w = UlkReadWav(Out("12051900_102030_BOOM2_007.WAV"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, bits);
        EXPECT_EQ(w.rate, 32000);
        EXPECT_EQ(w.timeReference, seg.timecode);
        EXPECT_TRUE(w.data == UlkPcmBytes(l, NULL, bits));
        EXPECT_EQ(UlkOutputFiles("BOOM2").size(), 1u);
    }
    EXPECT_TRUE(gGui.errorBoxes.empty()) << gGui.LogText();
}

TEST_F(UlkConvertTest, ADirectorySectorWithoutItsMagicIsOneWarning)
{
    Build(0, 3 * 512);
    // The segment's second directory sector (ring offset 1024) loses its magic.
    ring.sectors[(size_t)1024 * 512] ^= 0xFF;
    UlkRingUse(ring, card, {700, 333, 1201});
    std::vector<int32_t> l, r;
    UlkDecodeSegment(ring, seg, 0, seg.sizeLBA, &l, &r);
    UlkConvertSetup(MIRROR_BWF_POLY, 16, 32000);
    ASSERT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), 1) << gGui.LogText();
    EXPECT_EQ(CountIn(gGui.LogText(), "Ulk2WAV bad DIR Mnum in stream"), 1) << gGui.LogText();
    const ULK_WAV w = UlkReadWav(Out("12051900_102030_BOOM2_007.WAV"));
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(w.data == UlkPcmBytes(l, NULL, 16));
}

TEST_F(UlkConvertTest, BothByteOrdersAndTwoChannelsRouteLeftAndRight)
{
    for (int be : {0, 1}) {
        SCOPED_TRACE(be);
        Build(2, 2 * 512 + 40, be);
        std::vector<int32_t> l, r;
        UlkDecodeSegment(ring, seg, 0, seg.sizeLBA, &l, &r);
        UlkConvertSetup(MIRROR_BWF_POLY, 24, 32000);
        entry.ChannelCount = 1;  // what the card said is not what decides
        ASSERT_EQ(Ulk2WAV(1, 1, 24, 0x7F000000, &entry), 1) << gGui.LogText();
        const ULK_WAV w = UlkReadWav(Out("12051900_102030_BOOM2_007.WAV"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(entry.ChannelCount, 2);
        EXPECT_TRUE(w.data == UlkPcmBytes(l, &r, 24));
        // The right channel holds the quieter, higher tone.
        double el = 0, er = 0;
        for (size_t i = 0; i < l.size(); i++) {
            el += (double)l[i] * l[i];
            er += (double)r[i] * r[i];
        }
        EXPECT_GT(el, 3.0 * er);
        EXPECT_GT(er, 0.0);
    }
}

TEST_F(UlkConvertTest, SmallMaximumSizeSplitsAtClustersIntoValidParts)
{
    Build(0, 4 * 512 + 100);
    seg.userBitsStep = 1;
    UlkRingPlace(&ring, seg);
    UlkRingUse(ring, card, {700, 333, 1201});
    std::vector<int32_t> l, r;
    UlkDecodeSegment(ring, seg, 0, seg.sizeLBA, &l, &r);
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 32000);
    // Past the limit within the first cluster: every later cluster starts a file.
    ASSERT_EQ(Ulk2WAV(1, 1, 24, 1000, &entry), 1) << gGui.LogText();
    const std::vector<std::string> files = UlkOutputFiles("BOOM2");
    ASSERT_EQ(files.size(), 5u);
    std::vector<uint8_t> all;
    for (size_t k = 0; k < files.size(); k++) {
        SCOPED_TRACE(files[k]);
        const ULK_WAV w = UlkReadWav(Out(files[k]));
        ASSERT_TRUE(w.ok);
        // The first part is cluster 0 without its directory sector; the others whole clusters.
        const uint32_t sectors = k == 0 ? 511 : (k < 4 ? 511 : 99);
        EXPECT_EQ(w.data.size(), (size_t)sectors * 368 * 3);
        // Each part's name and time reference are those found at its cluster.
        const uint32_t tc = seg.timecode + (uint32_t)(k * 511 * 368);
        EXPECT_EQ(w.timeReference, tc);
        char ub[16];
        snprintf(ub, sizeof ub, "%08X_", (unsigned)(seg.userBits + k));
        EXPECT_EQ(files[k].substr(0, 9), ub);
        all.insert(all.end(), w.data.begin(), w.data.end());
    }
    EXPECT_TRUE(all == UlkPcmBytes(l, NULL, 24));
}

TEST_F(UlkConvertTest, OddDataGetsItsPadByteInEveryPart)
{
    // 24-bit mono at 44100 Hz: 368 x 441 / 320 samples per sector is not whole, so parts
    // of odd length come up.
    Build(0, 3 * 512 + 77);
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 44100);
    ASSERT_EQ(Ulk2WAV(1, 1, 24, 1000, &entry), 1) << gGui.LogText();
    int odd = 0;
    for (const std::string& f : UlkOutputFiles("BOOM2")) {
        const ULK_WAV w = UlkReadWav(Out(f));
        EXPECT_TRUE(w.ok) << f;
        odd += (int)(w.data.size() & 1);
    }
    EXPECT_GT(odd, 0);
}

TEST_F(UlkConvertTest, TimecodeWindowGivesThePredictedSectorsAndTimeReference)
{
    Build(0, 3 * 512 + 200);
    std::vector<int32_t> l, r;
    // Start 2 s in, end 2 s before the segment's end (25 fps texts).
    const uint64_t samples = entry.SizeChunks * 16;
    // Both on frame boundaries (1280 samples at 25 fps), as the texts give them.
    const uint64_t startTc = seg.timecode + 2 * 32000;
    const uint64_t endTc = (seg.timecode + samples - 2 * 32000) / 1280 * 1280;
    auto text = [](uint64_t t) {
        char b[32];
        snprintf(b, sizeof b, "%02d:%02d:%02d:%02d", (int)(t / 32000 / 3600), (int)(t / 32000 / 60 % 60),
                 (int)(t / 32000 % 60), (int)(t % 32000 / 1280));
        return std::string(b);
    };
    UlkConvertSetup(MIRROR_BWF_POLY, 16, 32000, text(startTc), text(endTc));
    ASSERT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), 1) << gGui.LogText();
    // Sectors as the card's ratio (512 ring sectors per 511 x 23 chunks) gives them.
    const int64_t skip = 2 * 32000 + 384, tail = (int64_t)(seg.timecode + samples - endTc);
    const int64_t skipSectors = (skip / 16) * 512 / (511 * 23);
    const int64_t tailSectors = (tail / 16) * 512 / (511 * 23);
    UlkDecodeSegment(ring, seg, (uint32_t)skipSectors, seg.sizeLBA - (uint32_t)skipSectors - (uint32_t)tailSectors,
                     &l, &r);
    const std::vector<std::string> files = UlkOutputFiles("BOOM2");
    ASSERT_EQ(files.size(), 1u);
    const ULK_WAV w = UlkReadWav(Out(files[0]));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.data.size(), l.size() * 2);
    EXPECT_TRUE(w.data == UlkPcmBytes(l, NULL, 16));
    // The time reference is the first written sample's: that of the first sector decoded
    // (skipSectors counts the cluster's directory sector).
    const uint32_t firstAudio = (uint32_t)skipSectors - 1;
    EXPECT_EQ(w.timeReference, seg.timecode + firstAudio * 368);
    EXPECT_LE(w.timeReference, startTc + 384);
    EXPECT_GT(w.timeReference + 368, startTc + 384);
}

TEST_F(UlkConvertTest, WindowOutsideOrTooShortWritesNothing)
{
    Build(0, 2 * 512);
    const uint64_t samples = entry.SizeChunks * 16;
    struct CASE {
        const char* what;
        uint64_t start, end;  // 0: not set
    };
    const CASE cases[] = {{"end before the start", 0, seg.timecode - 64000},
                          {"start after the end", seg.timecode + samples + 64000, 0},
                          {"ten sectors left", seg.timecode + 10 * 368, seg.timecode + 14 * 368}};
    auto text = [](uint64_t t) {
        char b[32];
        snprintf(b, sizeof b, "%02d:%02d:%02d:%02d", (int)(t / 32000 / 3600), (int)(t / 32000 / 60 % 60),
                 (int)(t / 32000 % 60), (int)(t % 32000 / 1280));
        return std::string(b);
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        UlkConvertSetup(MIRROR_BWF_POLY, 16, 32000, c.start ? text(c.start) : "", c.end ? text(c.end) : "");
        KivMakeDir(JoinPath(cmdFlags.outputFolder, "BOOM2").c_str());
        ASSERT_EQ(OpenSoundReportFile(cmdFlags.outputFolder, "BOOM2"), 0);
        EXPECT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), 0);
        CloseSoundReportFile();
        EXPECT_TRUE(UlkOutputFiles("BOOM2").size() == 1u);  // the report alone
        EXPECT_EQ(ReadTextFile(Out("SoundReport_BOOM2.csv")).find("BOOM2_007"), std::string::npos);
    }
}

TEST_F(UlkConvertTest, WindowWithoutTheCardsCutConstantsIsRefused)
{
    Build(0, 3 * 512);
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        GuiReset();
        entry = UlkRingEntry(ring, seg);
        disk.CutK = 512;
        if (which)
            entry.CutD = 0;
        else
            disk.CutK = 0;
        UlkConvertSetup(MIRROR_BWF_POLY, 16, 32000, "10:20:31:00", "");
        EXPECT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), 0);
        EXPECT_EQ(CountIn(gGui.errorBoxes, "cannot be applied"), 1) << gGui.LogText();
        EXPECT_TRUE(UlkOutputFiles("BOOM2").empty());
        // Without a window nothing is cut, so nothing needs them.
        UlkConvertSetup(MIRROR_BWF_POLY, 16, 32000);
        EXPECT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), 1);
    }
}

TEST_F(UlkConvertTest, UnreadableSectorsBecomeSilenceOfTheirLength)
{
    // The segment fills the ring's last two clusters; the last wrapper file lacks its last
    // 100 sectors.
    ring = ULK_RING();
    seg = ULK_RING_SEGMENT();
    seg.begin = ring.size - 1024;
    seg.sizeLBA = 1024;
    seg.left = UlkRingTone(1000.0, 4000000.0, (size_t)UlkRingAudioSectors(1024) * 368);
    UlkRingPlace(&ring, seg);
    card = ScratchDir("card");
    UlkRingUse(ring, card, {700, 333, 1201});
    const uint32_t lastStart = 2234;
    ASSERT_TRUE(WriteBinaryFile(JoinPath(card, "KBLK0003.KIV"), &ring.sectors[(size_t)lastStart * 512],
                                (size_t)(ring.size - 100 - lastStart) * 512));
    entry = UlkRingEntry(ring, seg);
    std::vector<int32_t> l, r;
    UlkDecodeSegment(ring, seg, 0, seg.sizeLBA - 100, &l, &r);
    l.resize(l.size() + 100 * 368, 0);
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 32000);
    ASSERT_EQ(Ulk2WAV(1, 1, 24, 0x7F000000, &entry), 1);
    const std::vector<std::string> files = UlkOutputFiles("BOOM2");
    ASSERT_EQ(files.size(), 1u);
    const ULK_WAV w = UlkReadWav(Out(files[0]));
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(w.data == UlkPcmBytes(l, NULL, 24));
    EXPECT_EQ(CountIn(gGui.errorBoxes, "100 audio sectors could not be read"), 1) << gGui.LogText();
    EXPECT_EQ(gGui.errorBoxes.size(), 1u) << gGui.LogText();
}

TEST_F(UlkConvertTest, StopAtTheSecondUpdateLeavesAValidPartialFile)
{
    Build(0, 4 * 512);
    UlkConvertSetup(MIRROR_BWF_POLY, 16, 32000);
    gGui.stopAtUpdate = 2;
    const long before = gGui.updates;
    EXPECT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), -1);
    EXPECT_EQ(gGui.updates - before, 2);
    EXPECT_EQ(CountIn(gGui.log, "Aborted by user"), 1);
    const ULK_WAV w = UlkReadWav(Out("12051900_102030_BOOM2_007.WAV"));
    ASSERT_TRUE(w.ok);
    // Two clusters' audio were written before the second update.
    EXPECT_EQ(w.data.size(), (size_t)2 * 511 * 368 * 2);
}

TEST_F(UlkConvertTest, ReportLineShowsTheWindowAtTheOutputRate)
{
    Build(0, 3 * 512);
    const uint64_t startTc = seg.timecode + 32000;
    char start[32];
    snprintf(start, sizeof start, "10:20:31:00");
    UlkConvertSetup(MIRROR_BWF_POLY, 16, 48000, start, "");
    KivMakeDir(JoinPath(cmdFlags.outputFolder, "BOOM2").c_str());
    ASSERT_EQ(OpenSoundReportFile(cmdFlags.outputFolder, "BOOM2"), 0);
    ASSERT_EQ(Ulk2WAV(1, 1, 16, 0x7F000000, &entry), 1) << gGui.LogText();
    CloseSoundReportFile();
    const std::string report = ReadTextFile(Out("SoundReport_BOOM2.csv"));
    // The whole segment is 3 x 511 x 368 samples (17.6 s); from one second in, 16 s are left.
    const uint64_t left = entry.SizeChunks * 16 - (startTc - seg.timecode) - 384;
    char dur[32];
    snprintf(dur, sizeof dur, ",\"%1.1fm\",", (double)(left / 32000) / 60.0);
    EXPECT_STREQ(dur, ",\"0.3m\",");
    EXPECT_NE(report.find(dur), std::string::npos) << report;
    EXPECT_NE(report.find("10:20:31:"), std::string::npos) << report;
    EXPECT_NE(report.find(",48000,"), std::string::npos) << report;
    // The entry in the disk table is as it was.
    EXPECT_EQ(entry.TimeCode, seg.timecode);
    EXPECT_EQ(entry.SampleRate, 32000u);
}

TEST_F(UlkConvertTest, ResampledRatesKeepCountLevelAndFrequency)
{
    Build(0, 3 * 512 + 100);
    const size_t in = entry.SizeChunks * 16;
    UlkConvertSetup(MIRROR_BWF_POLY, 24, 32000);
    ASSERT_EQ(Ulk2WAV(1, 1, 24, 0x7F000000, &entry), 1) << gGui.LogText();
    const std::vector<int32_t> ref = UlkWavChannel(UlkReadWav(Out("12051900_102030_BOOM2_007.WAV")), 0);
    ASSERT_EQ(ref.size(), in);
    const double refRms = UlkToneRms(ref, in / 4, in * 3 / 4);
    ASSERT_NEAR(UlkToneFrequency(ref, in / 4, in * 3 / 4, 32000), 1000.0, 1.0);
    for (int rate : {48000, 48048, 44100}) {
        SCOPED_TRACE(rate);
        UlkConvertSetup(MIRROR_BWF_POLY, 24, rate);
        ASSERT_EQ(Ulk2WAV(1, 1, 24, 0x7F000000, &entry), 1) << gGui.LogText();
        // The file's time reference is the segment start at the output rate (48048 Hz
        // counts as a pulled-up rate).
        const ULK_WAV w = UlkReadWav(Out("12051900_102030_BOOM2_007.WAV"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.rate, rate);
        const std::vector<int32_t> s = UlkWavChannel(w, 0);
        // Every input sample gives the rate ratio's outputs; the filter holds back at most
        // the outputs of one input.
        const double expected = (double)in * rate / 32000.0;
        EXPECT_LE((double)s.size(), std::ceil(expected));
        EXPECT_GT((double)s.size(), expected - (double)rate / 32000.0 - 1);
        const size_t n = s.size();
        EXPECT_NEAR(UlkToneFrequency(s, n / 4, n * 3 / 4, rate), 1000.0, 1.0);
        EXPECT_NEAR(20 * std::log10(UlkToneRms(s, n / 4, n * 3 / 4) / refRms), 0.0, 0.1);
    }
}

}  // namespace
