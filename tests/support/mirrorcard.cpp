/*
 * Builds a two-segment recorder card with scattered audio blocks, writes it to a scratch folder
 * and drives the engine through KIVmain as a front end would, then checks what the mirror wrote.
 * MirrorCard places each segment's audio from MirrorCardPlan, so a test that alters a plan gets
 * blocks at the same places. MirrorLoad writes the card and hands it to AddSource, which lists the
 * folder and selects every segment. MirrorConvert then runs with that selection. Both reset the
 * command flags first. The Expect helpers check output files at fixed offsets and byte for byte,
 * and the text helpers split and count tool output.
 */
#include "mirrorcard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../lame_testkit.h"
#include "disk.h"
#include "kivmain.h"
#include "scratch.h"

namespace {

// Reads width bytes from at as a little-endian unsigned value, e.g. bytes 0x10 0x20 at width 2
// give 0x2010.
uint32_t LE(const std::vector<uint8_t>& b, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; i++)
        v |= (uint32_t)b[at + (size_t)i] << (8 * i);
    return v;
}

const uint32_t kFirstAudio = 10;  // sectors into the audio area
const uint32_t kGap = 37;         // sectors between two block places

}  // namespace

CARD_SEGMENT_AUDIO MirrorCardPlan(int segment, CARD_ORDER order)
{
    CARD_SEGMENT_AUDIO a;
    a.chMask = 0xF;
    // Segment 1 is planar and segment 2 interleaved, so one card covers both layouts.
    a.layout = segment == 1 ? CARD_PLANAR : CARD_INTERLEAVED;
    a.samples = MIRROR_CARD_SAMPLES;
    const CARD_SPEC defaults;
    // Each segment reserves room for four blocks of CARD_BLOCK_SECTORS, each followed by a
    // 37-sector gap. Segment 1 starts at audStartLBA + 10, and segment 2 at audStartLBA + 10 + 4 *
    // (CARD_BLOCK_SECTORS + 37), directly behind segment 1's span.
    const uint32_t first = defaults.audStartLBA + kFirstAudio + (uint32_t)(segment - 1) * 4 * (CARD_BLOCK_SECTORS + kGap);
    a.blockLBAs = CardScatteredBlocks(first, 4, kGap);
    const bool both = order == CARD_BOTH_SWAPPED;
    // BOTH_SWAPPED maps to field-reversed headers plus word swapping, while WORD_SWAPPED keeps
    // native headers and only swaps words.
    a.headerOrder = (order == CARD_FIELD_REVERSED || both) ? CARD_FIELD_REVERSED : CARD_NATIVE;
    a.wordSwapped = order == CARD_WORD_SWAPPED || both;
    // Segment 2's entry has file type 10 (see MirrorCard).
    a.headerOnlyWordSwapped = both && segment == 2;
    return a;
}

CARD_SPEC MirrorCard(CARD_ORDER order)
{
    CARD_SPEC card;
    card.order = order;
    card.folderCount = 3;
    CARD_FOLDER_SPEC f;
    f.number = 1;
    f.name = MIRROR_CARD_FOLDER;
    f.totalSegs = 2;
    f.dirCount = 2;
    for (int s = 1; s <= 2; s++) {
        CARD_DIR_ENTRY e;
        e.slot = s;
        e.segNum = (uint16_t)s;
        e.sampleRate = 48000;
        e.frameRateIndex = 2;
        // Ten hours plus s seconds in samples at 48000 Hz: segment 1 gets 1728000000 + 48000 =
        // 1728048000.
        e.timeCode = 48000ull * 3600 * 10 + (uint64_t)s * 48000;
        e.userBits = 0x12345678;
        e.date = (2024u << 16) | (5u << 8) | 17u;
        e.time = (10u << 24) | (30u << 16);
        e.fileId = 0xF11E0000u + (uint32_t)s;
        e.scene = "SC" + std::to_string(s);
        e.take = "T1";
        e.note = "mirror";
        e.trackNames = {"Boom", "Lav A", "Lav B", "Plant"};
        // A card both reversed and word-swapped stores the blocks of file types below 6
        // word-swapped whole, those of the others with their header alone swapped: the card
        // has one segment of each.
        if (order == CARD_BOTH_SWAPPED && s == 1)
            e.fileType = 1;
        CardPlaceSegmentAudio(card, e, MirrorCardPlan(s, order));
        f.entries.push_back(e);
    }
    card.folders.push_back(f);
    // Covers the audio area with wrapper files of 300 sectors, so the scattered blocks straddle
    // file boundaries.
    CardCoverAudio(card, 300 * CARD_SECTOR);
    return card;
}

int MirrorLoad(const std::string& root, const CARD_SPEC& card, const SETTINGS& settings)
{
    const std::string folder = JoinPath(root, "card");
    std::error_code ec;
    // Failures land in ec and are not checked here; a missing folder surfaces later in CardWrite
    // or in the conversion.
    std::filesystem::create_directories(folder, ec);
    std::filesystem::create_directories(JoinPath(root, "out"), ec);
    // Returns -100 without running the engine when the card cannot be written.
    if (!CardWrite(folder, card))
        return -100;
    return AddSource(folder, settings);
}

int AddSource(const std::string& folder, const SETTINGS& settings)
{
    // The reset keeps options of an earlier run from leaking in; listing = 1 makes this run load
    // and list the folder.
    CommandFlagsReset();
    cmdFlags.settings = settings;
    cmdFlags.listing = 1;
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", folder.c_str());
    const int r = KIVmain();
    // Selects every segment whatever KIVmain returned, so a following MirrorConvert sees them all.
    DiskSegmentSelectAll();
    return r;
}

int MirrorConvert(const SETTINGS& settings, const std::string& startTc, const std::string& endTc)
{
    CommandFlagsReset();
    cmdFlags.settings = settings;
    cmdFlags.convert = 1;
    // An empty text leaves the timecode field empty, which the engine takes as not set; longer
    // texts are cut to the buffer.
    snprintf(cmdFlags.startTimecode, sizeof cmdFlags.startTimecode, "%s", startTc.c_str());
    snprintf(cmdFlags.endTimecode, sizeof cmdFlags.endTimecode, "%s", endTc.c_str());
    return KIVmain();
}

SETTINGS MirrorSettings(const std::string& root, int outtype, int bitdepth, int tracks)
{
    SETTINGS s;
    SettingsInit(&s);
    s.outtype = outtype;
    s.bitdepth = bitdepth;
    s.tracks = tracks;
    snprintf(s.outpath, sizeof s.outpath, "%s", JoinPath(root, "out").c_str());
    return s;
}

std::string MirrorOut(const std::string& root, const std::string& leaf)
{
    return JoinPath(JoinPath(JoinPath(root, "out"), MIRROR_CARD_FOLDER), leaf);
}

void ExpectMirrorWav(const std::string& path, int channels, int bits, const std::vector<uint8_t>& pcm)
{
    SCOPED_TRACE(path);
    const std::vector<uint8_t> f = ReadBinaryFile(path);
    // The recorder form puts the data chunk header at 6136, so audio starts at 6144, and an odd
    // data size gets one pad byte. For example, 17321 mono 24-bit samples give 51963 bytes, plus 1
    // pad byte, for a 58108-byte file.
    const size_t header = 6144, pad = pcm.size() & 1;
    ASSERT_EQ(f.size(), header + pcm.size() + pad);
    EXPECT_EQ(memcmp(f.data(), "RIFF", 4), 0);
    // The RIFF size counts everything behind its first 8 bytes, the pad byte included.
    EXPECT_EQ(LE(f, 4, 4), f.size() - 8);
    EXPECT_EQ(memcmp(f.data() + 878, "fmt ", 4), 0);
    // With "fmt " at 878, the chunk body starts at 886: format tag 886, channels 888, then the
    // bits per sample field at 900.
    EXPECT_EQ(LE(f, 888, 2), (uint32_t)channels);
    EXPECT_EQ(LE(f, 900, 2), (uint32_t)bits);
    EXPECT_EQ(memcmp(f.data() + 6136, "data", 4), 0);
    EXPECT_EQ(LE(f, 6140, 4), pcm.size());
    if (pad) {
        EXPECT_EQ(f.back(), 0);
    }
    // The first differing byte tells which sample went wrong.
    const size_t bytesPerFrame = (size_t)channels * (size_t)(bits / 8);
    for (size_t i = 0; i < pcm.size(); i++)
        if (f[header + i] != pcm[i]) {
            ADD_FAILURE() << "audio differs at byte " << i << " (frame " << i / bytesPerFrame << ", channel "
                          << (i % bytesPerFrame) / (size_t)(bits / 8) << ")";
            break;
        }
}

std::vector<std::string> TextLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string text = ReadTextFile(path), line;
    // Carriage returns are dropped so CRLF and LF files split alike; "a\n\n" gives "a" and "", and
    // empty text gives no lines.
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

int CountIn(const std::vector<std::string>& texts, const std::string& what)
{
    int n = 0;
    for (const std::string& t : texts)
        n += t.find(what) != std::string::npos;
    return n;
}

int CountIn(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes one byte past a match, so overlapping matches count: "aaa" holds "aa"
    // twice. An empty what counts text.size() + 1.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

void ExpectMirrorMp3(const std::string& path)
{
    SCOPED_TRACE(path);
    const MP3_SCAN scan = LameScanFrames(ReadBinaryFile(path));
    EXPECT_EQ(scan.layer, 3);
    EXPECT_EQ(scan.sampleRate, 48000);
    EXPECT_EQ(scan.mode, 3);  // mono
    EXPECT_TRUE(scan.complete);
    EXPECT_TRUE(scan.id3v1);
}

std::string Quote(const std::string& s)
{
    // Single quotes keep a path with spaces as one shell word.
    return "'" + s + "'";
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // Splits on LF only, so a CR stays at the line's end; a last line without a newline is still
    // checked.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// exiftool finds nothing to report; libsndfile reads the given number of frames and notes
// nothing but the odd data length it notes for every odd chunk, padded or not.
void ExpectToolsAccept(const std::string& path, uint64_t frames, bool oddData)
{
    SCOPED_TRACE(path);
    std::string out;
    EXPECT_EQ(RunCommand("exiftool -validate -warning -error -a " + Quote(path), &out), 0) << out;
    // The whole output must be this one line, so any warning or error exiftool prints fails the
    // check.
    EXPECT_EQ(out, "Validate                        : OK\n");
    EXPECT_EQ(RunCommand("sndfile-info " + Quote(path), &out), 0) << out;
    std::vector<std::string> expected;
    if (oddData)
        expected.push_back("*** 'data' chunk should be an even number of bytes in length.");
    // Of the libsndfile lines containing "should be", only the odd data length note is allowed,
    // and only when oddData is set.
    EXPECT_EQ(LinesWith(out, "should be"), expected) << out;
    EXPECT_NE(out.find("Frames      : " + std::to_string(frames) + "\n"), std::string::npos) << out;
}
