// Written Broadcast Wave files checked by independent readers: exiftool's validator,
// libsndfile's sndfile-info, xmllint on the iXML chunk and ffprobe's bext tags.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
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


// One written file and what the outside tools must report for it.
struct FILE_CASE {
    const char* name;
    char form;                // 'R' recorder, 'T' transmitter
    uint32_t rate;
    int channels;             // recorded (and, for 'R', all enabled)
    int bits;
    int track;                // -1 poly
    uint64_t samples;
    // When not 0, the file is stamped 48000 Hz in fmt; stamp48k is set in both cfg and mcfg, so
    // either form sees it.
    int stamp;
    int hostile;              // 24 named tracks with markup and Latin-1 in every text
    uint64_t timeReference;   // what ffprobe must show
    const char* codingHistory;
};

// Each case starts from reset globals: every track enabled, folders cleared, and gIsSarn24Disk 0,
// so the transmitter form takes its tape name from TransmitterName.
class BwfFile : public ::testing::TestWithParam<FILE_CASE> {
protected:
    void SetUp() override
    {
        GuiReset();
        memset(&mcfg, 0, sizeof mcfg);
        memset(mcfg.trackEnable, 1, sizeof mcfg.trackEnable);
        memset(folder, 0, sizeof(GENERIC_FOLDER) * MAX_FOLDERS);
        gIsSarn24Disk = 0;
    }
};

// Runs the command, stores its exit status through status, and returns everything it printed.
std::string Tool(const std::string& command, int* status)
{
    std::string out;
    *status = RunCommand(command, &out);
    return out;
}

// Returns every line that contains the text, in order and without its newline.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Header, the samples (a ramp) and the finishing, as a converter writes a file.
std::string WriteFile(const std::string& dir, const FILE_CASE& c, uint64_t* dataBytes, size_t* headerSize)
{
    GENERIC_DIR e;
    memset(&e, 0, sizeof e);
    e.SampleRate = c.rate;
    // With index 3 the 10:00:00:00 timecode, which is 36000 s × 48000 = 1728000000 samples, comes
    // out pulled up to kUp in every unstamped case.
    e.FrameRateIndex = 3;
    e.ChannelCount = (uint8_t)c.channels;
    // This guards against a shift by 32, which is undefined. With 3 channels the mask is (1 << 3)
    // - 1 = 7.
    e.ChMask = c.channels >= 32 ? 0xFFFFFFFFu : (1u << c.channels) - 1;
    e.SizeSamples = c.samples;
    e.TimeCode = 1728000000;
    e.UserBits = 0x12251500;
    // The date packs the year above bit 16, the month above bit 8 and the day below. The time
    // packs hour, minute and second from bit 24 down, the layout the origination-date tests read
    // back as 2019-07-14 09-08-07.
    e.Date = 2019u << 16 | 7 << 8 | 14;
    e.Time = 9u << 24 | 8 << 16 | 7 << 8;
    e.ChannelNumber = 1;
    e.DefaultMixMask = 0x5;
    e.DefaultMixLevel = 90;
    SET_TEXT(e.Scene, "12A");
    SET_TEXT(e.Take, "3");
    SET_TEXT(e.TransmitterName, "BOOM");
    // The transmitter form names its family after folder[1], because WriteFile passes folder index
    // 1. The recorder form gets the same name passed in directly in the hostile case.
    SET_TEXT(folder[1].Name, "ROLL1");
    for (int t = 0; t < c.channels && t < 24; t++)
        snprintf(e.TrackName[t], sizeof e.TrackName[t], "Track %d", t + 1);
    if (c.hostile) {
        // Five names with markup, quotes, Latin-1 and other high bytes, cycled over all 24 tracks.
        // The run of ampersands, each escaped to five bytes, pushes the track list toward the size
        // of its chunk; snprintf cuts every name to the size of its field.
        static const char* const names[] = {"A&B", "<x>", "Caf\xE9", "\"q\" it's", "\x80\xFF\xA0"};
        for (int t = 0; t < 24; t++)
            snprintf(e.TrackName[t], sizeof e.TrackName[t], "%s %02d \xE9\xE8&&&&&&&&&&&&&&&&&", names[t % 5], t);
        SET_TEXT(e.Scene, "Sc\xE8ne <1> & 'x'");
        SET_TEXT(e.Take, "T\"&\"");
        // The control byte at the end of the note is written as a question mark in the iXML
        // document.
        SET_TEXT(e.Note, "note & <more> \xFC\xDF\x01");
        SET_TEXT(e.TransmitterName, "Tx<&>\xE9");
        SET_TEXT(folder[1].Name, "Fold&\"er\"\xE9");
    }
    MIRROR_CONFIG cfg;
    memset(&cfg, 0, sizeof cfg);
    // cfg drives the recorder form, which is passed it directly. The transmitter form reads the
    // global mcfg, so the stamp is set in both.
    cfg.type = MIRROR_BWF_POLY;
    cfg.bits = c.bits;
    cfg.stamp48k = c.stamp;
    memset(cfg.trackEnable, 1, sizeof cfg.trackEnable);
    mcfg.stamp48k = c.stamp;

    // The buffer is sized for the recorder form, the larger of the two; it is then cut to the size
    // the writer returns, 6144 or 4096.
    std::vector<uint8_t> file(SARN_BWF_HEADER_SIZE);
    if (c.form == 'R')
        *headerSize = (size_t)SARN_MakeBWFheader(file.data(), c.hostile ? folder[1].Name : "ROLL1", 5, c.track, &e, &cfg);
    else
        *headerSize = (size_t)ULK_MakeBWFheader(file.data(), 1, 5, c.bits, c.track, c.samples, &e);
    file.resize(*headerSize);
    // A single split-out track (track >= 0) holds one channel; a poly file holds every channel
    // interleaved.
    const int fileChannels = c.track >= 0 ? 1 : c.channels;
    *dataBytes = c.samples * (uint64_t)fileChannels * (uint64_t)(c.bits / 8);
    // A byte ramp of i × 37 + 11, wrapping at 256, so the data is neither empty nor constant.
    for (uint64_t i = 0; i < *dataBytes; i++)
        file.push_back((uint8_t)(i * 37 + 11));
    const std::string path = JoinPath(dir, std::string(c.name) + ".wav");
    EXPECT_TRUE(WriteBinaryFile(path, file.data(), file.size()));
    // The finishing step adds the pad byte after odd data and patches the sizes; 0 means it
    // succeeded.
    EXPECT_EQ(0, FinishBWFfile(path.c_str(), (int32_t)*headerSize, *dataBytes));
    return path;
}

TEST_P(BwfFile, IndependentReadersAcceptIt)
{
    const FILE_CASE& c = GetParam();
    const std::string dir = ScratchDir(c.name);
    uint64_t dataBytes = 0;
    size_t headerSize = 0;
    const std::string path = WriteFile(dir, c, &dataBytes, &headerSize);
    const std::vector<uint8_t> bytes = ReadBinaryFile(path);
    // For recorder_mono_odd, 7 samples × 1 channel × 3 bytes gives 21 data bytes, so the file is
    // 6144 + 21 + 1 bytes.
    ASSERT_EQ(headerSize + dataBytes + (dataBytes & 1), bytes.size());
    const uint32_t riff = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | (uint32_t)bytes[7] << 24;
    // The RIFF size counts everything after its first 8 bytes, the pad byte included.
    EXPECT_EQ(bytes.size() - 8, riff);

    int status = 0;
    std::string out = Tool("exiftool -validate -warning -error -a '" + path + "'", &status);
    EXPECT_EQ(0, status);
    // With no warnings and no errors, exiftool prints only this line.
    EXPECT_EQ("Validate                        : OK\n", out);

    out = Tool("sndfile-info '" + path + "'", &status);
    EXPECT_EQ(0, status) << out;
    // sndfile-info marks every value it disagrees with by "should be". The test demands exactly
    // the expected disagreements, neither more nor fewer.
    std::vector<std::string> corrections = LinesWith(out, "should be");
    std::vector<std::string> expected;
    // The stamp keeps the true byte rate, which libsndfile reckons from the stamped rate.
    if (c.stamp) {
        // For recorder_48048_stamped the block is 2 × 24 / 8 = 6 bytes, so the file states 48048 ×
        // 6 = 288288 where libsndfile expects 48000 × 6 = 288000.
        const int blockAlign = (c.track >= 0 ? 1 : c.channels) * c.bits / 8;
        expected.push_back("  Bytes/sec     : " + std::to_string(c.rate * blockAlign) + " (should be " +
                           std::to_string(48000 * blockAlign) + ")");
    }
    // libsndfile notes every odd-length data chunk, padded or not.
    if (dataBytes & 1)
        expected.push_back("*** 'data' chunk should be an even number of bytes in length.");
    EXPECT_EQ(expected, corrections) << out;
    // The frame count equals the sample count; the pad byte adds no frame.
    EXPECT_NE(std::string::npos, out.find("Frames      : " + std::to_string(c.samples) + "\n")) << out;

    // The iXML chunk, without the spaces that fill it, is a well-formed document.
    const size_t ixml = headerSize == SARN_BWF_HEADER_SIZE ? 1430 : 2048;
    const size_t ixmlSize = headerSize == SARN_BWF_HEADER_SIZE ? 4706 : 2040;
    std::string doc((const char*)bytes.data() + ixml, ixmlSize);
    // The chunk is filled out with spaces, which are cut so that xmllint sees only the document.
    doc.erase(doc.find_last_not_of(' ') + 1);
    const std::string xmlPath = JoinPath(dir, std::string(c.name) + ".xml");
    ASSERT_TRUE(WriteTextFile(xmlPath, doc));
    out = Tool("xmllint --noout '" + xmlPath + "'", &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("", out);
    if (c.hostile) {
        // XPath counts from 1, so TRACK[3] is track index 2, named Caf\xE9 02. The recorder writes
        // its Latin-1 as UTF-8. The hostile transmitter file has only two channels, so there is no
        // third track and the result is empty.
        out = Tool("xmllint --xpath 'string(/BWFXML/TRACK_LIST/TRACK[3]/NAME)' '" + xmlPath + "'", &status);
        // xmllint adds a newline after each string it prints, empty results included.
        EXPECT_EQ(c.form == 'R' ? "Caf\xC3\xA9 02 \xC3\xA9\xC3\xA8&&&&&&&&&&&&&&&&&\n" : "\n", out);
        out = Tool("xmllint --xpath 'string(/BWFXML/SCENE)' '" + xmlPath + "'", &status);
        EXPECT_EQ("Sc\xC3\xA8ne <1> & 'x'\n", out);
    }

    // nw=1 leaves out the section wrappers, so only the two tag lines are printed; the coding
    // history keeps the CR LF that ends it in bext.
    out = Tool("ffprobe -v error -show_entries format_tags=time_reference,coding_history -of default=nw=1 '" +
                  path + "'",
              &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_EQ("TAG:time_reference=" + std::to_string(c.timeReference) + "\nTAG:coding_history=" +
                  c.codingHistory + "\r\n\n",
              out);
}

// 10:00:00:00 at 29.97 non-drop: the recorder pulls a standard rate up, the transmitter any.
const uint64_t kUp = 1729728000;  // 1728000000 x 1.001, to the sample
// Each case is named after its file, so a failure names the file it concerns.
INSTANTIATE_TEST_SUITE_P(
    Files, BwfFile,
    ::testing::Values(
        FILE_CASE{"recorder_poly", 'R', 48000, 3, 24, -1, 7, 0, 0, kUp, "A=PCM,F=48000,W=24,M=3,T=KivConvert"},
        FILE_CASE{"recorder_mono_odd", 'R', 48000, 3, 24, 1, 7, 0, 0, kUp, "A=PCM,F=48000,W=24,M=1,T=KivConvert"},
        FILE_CASE{"recorder_16bit", 'R', 44100, 2, 16, -1, 9, 0, 0, kUp, "A=PCM,F=44100,W=16,M=2,T=KivConvert"},
        FILE_CASE{"recorder_48048_stamped", 'R', 48048, 2, 24, -1, 4, 1, 0, 1728000000,
                  "A=PCM,F=48048,W=24,M=2,T=KivConvert"},
        FILE_CASE{"recorder_24_hostile", 'R', 48000, 24, 24, -1, 3, 0, 1, kUp, "A=PCM,F=48000,W=24,M=24,T=KivConvert"},
        FILE_CASE{"transmitter_mono_odd", 'T', 48000, 1, 24, -1, 5, 0, 0, kUp, "A=PCM,F=48000,W=24,M=1,T=KIVFILE"},
        FILE_CASE{"transmitter_stereo", 'T', 32000, 2, 16, -1, 6, 0, 0, kUp, "A=PCM,F=32000,W=16,M=2,T=KIVFILE"},
        FILE_CASE{"transmitter_48048", 'T', 48048, 1, 16, -1, 6, 0, 0, kUp, "A=PCM,F=48048,W=16,M=1,T=KIVFILE"},
        FILE_CASE{"transmitter_48048_stamped", 'T', 48048, 1, 16, -1, 6, 1, 0, kUp,
                  "A=PCM,F=48048,W=16,M=1,T=KIVFILE"},
        FILE_CASE{"transmitter_hostile", 'T', 48000, 2, 24, -1, 3, 0, 1, kUp, "A=PCM,F=48000,W=24,M=2,T=KIVFILE"}),
    [](const ::testing::TestParamInfo<FILE_CASE>& i) { return std::string(i.param.name); });

// Without the pad byte behind odd data the file is broken for exiftool: what the finishing
// step prevents.
TEST(BwfFileUnpadded, ExiftoolRejectsOddDataWithoutPad)
{
    // A 5-sample 24-bit mono header promises 15 data bytes. The file gets exactly those 15 bytes
    // and no pad.
    const std::string dir = ScratchDir("unpadded");
    memset(&mcfg, 0, sizeof mcfg);
    memset(mcfg.trackEnable, 1, sizeof mcfg.trackEnable);
    GENERIC_DIR e;
    memset(&e, 0, sizeof e);
    e.SampleRate = 48000;
    e.ChannelCount = 1;
    e.ChMask = 1;
    std::vector<uint8_t> file(ULK_BWF_HEADER_SIZE);
    ULK_MakeBWFheader(file.data(), 0, 1, 24, -1, 5, &e);
    file.resize(file.size() + 15, 7);
    const std::string path = JoinPath(dir, "odd.wav");
    ASSERT_TRUE(WriteBinaryFile(path, file.data(), file.size()));
    std::string out;
    RunCommand("exiftool -validate -warning -error -a '" + path + "'", &out);
    EXPECT_NE(std::string::npos, out.find("Warning")) << out;
    // The finishing step appends the pad byte, after which exiftool accepts the file.
    ASSERT_EQ(0, FinishBWFfile(path.c_str(), ULK_BWF_HEADER_SIZE, 15));
    RunCommand("exiftool -validate -warning -error -a '" + path + "'", &out);
    EXPECT_EQ("Validate                        : OK\n", out);
}

} // namespace
