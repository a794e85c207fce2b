// The settings record, its file and the option button captions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "diag.h"
#include "recording_gui.h"
#include "scratch.h"
#include "settings.h"

namespace {

#ifdef _WIN32
// Saved settings files must end each line with the platform's text line end, so the expected bytes
// are built with it.
const char* kEol = "\r\n";
#else
const char* kEol = "\n";
#endif

// Joins the lines, each followed by kEol: {"A=1", "B=2"} gives "A=1\nB=2\n" off Windows.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* l : lines)
        s += std::string(l) + kEol;
    return s;
}

struct SettingsTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        // The folder is named after the running test, so no two tests read or write the same
        // files.
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        GuiReset();
    }
    std::string Path(const char* name) { return JoinPath(dir, name); }
    // Loads the given file contents (written byte for byte) over a record.
    SETTINGS LoadText(const std::string& text, const SETTINGS* start = nullptr)
    {
        // Starts from a copy of the given record or from the defaults, so a test sees exactly
        // which fields the file changed.
        SETTINGS s;
        if (start)
            s = *start;
        else
            SettingsInit(&s);
        WriteTextFile(Path("in.ini"), text);
        // Console output from the load is captured and discarded, keeping the test log quiet.
        testing::internal::CaptureStdout();
        // A non-fatal check, so the record is still returned when the load fails.
        EXPECT_EQ(SettingsLoad(&s, Path("in.ini").c_str()), 0);
        testing::internal::GetCapturedStdout();
        return s;
    }
};

TEST_F(SettingsTest, DefaultsSaveByteExact)
{
    SETTINGS s;
    // A non-zero fill, so any checked byte SettingsInit left alone would keep it.
    memset(&s, 0x5A, sizeof s);
    SettingsInit(&s);
    EXPECT_EQ(s.outtype, 0);
    // The default track mask has the low 24 bits set: every track.
    EXPECT_EQ(s.tracks, 0xFFFFFF);
    EXPECT_EQ(s.outpath[0], 0);
    // The last byte being zero as well shows the whole path buffer is cleared, not just its first
    // character.
    EXPECT_EQ(s.outpath[sizeof s.outpath - 1], 0);

    ASSERT_EQ(SettingsSave(&s, Path("kivconvert.ini").c_str()), 0);
    std::vector<uint8_t> bytes = ReadBinaryFile(Path("kivconvert.ini"));
    // Keys come in a fixed order; Tracks is written as "0x" and six upper-case hex digits, and an
    // empty OutputPath still gets its line.
    std::string expect = Lines({"MaxFileSize=0", "SampleRateConversion=1", "Timecode=1", "Tracks=0xFFFFFF",
                                "OutputName=0", "OutputType=0", "PolyLimit=0", "BitDepth=1", "Force48K=0",
                                "OutputPath=", "TimecodeOffset=0"});
    // Compared as raw bytes, so line ends and any extra trailing text would fail.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expect);
}

TEST_F(SettingsTest, RoundTripOfEveryField)
{
    SETTINGS s;
    SettingsInit(&s);
    s.outtype = 3;
    s.polylimit = 2;
    s.bitdepth = 0;
    s.force48k = 1;
    s.timecode = 2;
    s.outname = 5;
    s.tracks = 0x00A005;
    s.src = 3;
    s.filesize = 2;
    // A negative offset must survive the text form as well.
    s.tcoffset = -40;
    // Backslashes and spaces in the path must come back unchanged.
    SettingsSetOutPath(&s, "D:\\Out put\\day 1");
    ASSERT_EQ(SettingsSave(&s, Path("a.ini").c_str()), 0);
    SETTINGS back;
    SettingsInit(&back);
    ASSERT_EQ(SettingsLoad(&back, Path("a.ini").c_str()), 0);
    // Compares the whole record, including path bytes past the terminator.
    EXPECT_EQ(0, memcmp(&s, &back, sizeof s));
}

TEST_F(SettingsTest, LoadEdgeCases)
{
    SETTINGS start;
    SettingsInit(&start);
    start.timecode = 1;
    SettingsSetOutPath(&start, "keep");

    // One key alone changes only its field.
    SETTINGS s = LoadText("Timecode=2\n", &start);
    EXPECT_EQ(s.timecode, 2);
    // The expected record is the start with only timecode changed, so memcmp proves OutputPath
    // "keep" and the rest were left alone.
    SETTINGS expect = start;
    expect.timecode = 2;
    EXPECT_EQ(0, memcmp(&s, &expect, sizeof s));

    struct {
        const char* text;
        int32_t tracks;
    } trackCases[] = {
        {"Tracks=0xFFFF\n", 0xFFFFFF},      // the 16-track version's "all tracks"
        {"Tracks=0xFFFF\r\n", 0xFFFFFF},    // the same, written on Windows
        {"Tracks=0x00FFFF\n", 0x00FFFF},    // tracks 1 to 16, as written
        {"Tracks=0x1FFFFFF\n", 0x1FFFFF},   // a seventh digit is not read
        {"Tracks=0xabc\r\n", 0xABC},
        {"Tracks=FFFF\n", 0xFFFFFF},        // no "0x": unchanged
        {"Tracks=0x\n", 0xFFFFFF},          // no digit: unchanged
    };
    // Each line loads over the defaults, so the cases left unchanged show 0xFFFFFF; the failing
    // text is printed with the check.
    for (auto& c : trackCases)
        EXPECT_EQ(LoadText(c.text).tracks, c.tracks) << c.text;

    // A negative size is accepted; -1 is held with all 32 bits set.
    EXPECT_EQ((uint32_t)LoadText("MaxFileSize=-1\n").filesize, 0xFFFFFFFFu);
    EXPECT_EQ(LoadText("TimecodeOffset=-1500\r\n").tcoffset, -1500);
    EXPECT_EQ(LoadText(" Timecode=2\n").timecode, 1);   // must start the line
    EXPECT_EQ(LoadText("timecode=2\n").timecode, 1);    // case matters
    EXPECT_EQ(LoadText("Timecode=x\n").timecode, 1);    // no number: unchanged
    EXPECT_EQ(LoadText("Timecode=0\nTimecode=2\n").timecode, 2);  // the last one wins
    // Blank lines, a CR LF end and an unknown line are all skipped and the key after them is still
    // read.
    EXPECT_EQ(LoadText("\n\nBitDepth=0\r\nnonsense\n").bitdepth, 0);

    // An empty value clears the path instead of keeping "keep".
    EXPECT_STREQ(LoadText("OutputPath=\n", &start).outpath, "");
    EXPECT_STREQ(LoadText("OutputPath=C:\\rec\\day 2\r\n", &start).outpath, "C:\\rec\\day 2");
    std::string longPath(300, 'p');
    // An over-long path is cut to fit: 300 characters keep KIV_PATH_MAX - 1 when the buffer is
    // smaller, all 300 otherwise.
    EXPECT_EQ(std::string(LoadText("OutputPath=" + longPath + "\n").outpath),
              longPath.substr(0, KIV_PATH_MAX < 300 ? KIV_PATH_MAX - 1 : 300));
}

TEST_F(SettingsTest, MissingFileLeavesRecord)
{
    SETTINGS s;
    SettingsInit(&s);
    s.outname = 4;
    SETTINGS before = s;
    // A missing file returns 1 and touches nothing; saving into a missing folder also returns 1.
    EXPECT_EQ(SettingsLoad(&s, Path("none.ini").c_str()), 1);
    EXPECT_EQ(0, memcmp(&s, &before, sizeof s));
    EXPECT_EQ(SettingsSave(&s, JoinPath(Path("no-folder"), "x.ini").c_str()), 1);
}

TEST_F(SettingsTest, OutPathBound)
{
    SETTINGS s;
    SettingsInit(&s);
    SettingsSetOutPath(&s, "first");
    // KIV_PATH_MAX - 1 characters plus the terminator exactly fill the buffer; one more leaves the
    // old value.
    std::string fits(KIV_PATH_MAX - 1, 'a');
    SettingsSetOutPath(&s, fits.c_str());
    EXPECT_EQ(std::string(s.outpath), fits);
    std::string tooLong(KIV_PATH_MAX, 'b');
    SettingsSetOutPath(&s, tooLong.c_str());
    EXPECT_EQ(std::string(s.outpath), fits);  // ignored without a message
}

TEST_F(SettingsTest, DefaultFileLoadsAndSaves)
{
#ifdef _WIN32
    const char* var = "APPDATA";
#else
    const char* var = "XDG_CONFIG_HOME";
#endif
    // The variable's earlier value is kept so the last step can put it back.
    std::string old = getenv(var) ? getenv(var) : "";
#ifdef _WIN32
    _putenv_s(var, dir.c_str());
#else
    setenv(var, dir.c_str(), 1);
#endif
    SETTINGS s;
    SettingsInit(&s);
    // Moved off its default of 1, so reading back 0 proves the file was read.
    s.src = 0;
    testing::internal::CaptureStdout();
    SettingsSaveDefault(&s);
    SETTINGS back;
    // back is not initialised first, so the load must fill it.
    SettingsLoadDefault(&back);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(back.src, 0);
    EXPECT_TRUE(FileExists(Path("kivconvert.ini")));
    // The default path used is printed.
    EXPECT_NE(out.find("Default settings path '" + Path("kivconvert.ini") + "'\n"), std::string::npos);

    // A folder name too long for a path is no path at all.
    std::string huge(KIV_PATH_MAX, 'z');
#ifdef _WIN32
    _putenv_s(var, huge.c_str());
#else
    setenv(var, huge.c_str(), 1);
#endif
    testing::internal::CaptureStdout();
    SettingsLoadDefault(&back);
    out = testing::internal::GetCapturedStdout();
    // Reaching the defaults again also overwrites the 0 loaded earlier.
    EXPECT_EQ(back.src, 1);  // the defaults
    EXPECT_NE(out.find("Unable to get path to default settings\n"), std::string::npos);
#ifdef _WIN32
    _putenv_s(var, old.c_str());
#else
    setenv(var, old.c_str(), 1);
#endif
}

TEST(SettingsButtons, Captions)
{
    struct CASE {
        int button;
        void (*edit)(SETTINGS*);
        const char* title;
        const char* value;
    };
    const CASE cases[] = {
        {0, [](SETTINGS*) {}, "Output File Type", "BWF Poly 24-bits "},
        {0, [](SETTINGS* s) { s->outtype = 2; }, "Output File Type", "MP3 "},
        {0, [](SETTINGS* s) { s->outtype = 3; s->force48k = 1; }, "Output File Type", "MP3 Mono48K "},
        {0, [](SETTINGS* s) { s->outtype = 5; s->polylimit = 2; }, "Output File Type", "BWF Poly 24-bits "},
        {0, [](SETTINGS* s) { s->polylimit = 4; s->bitdepth = 0; }, "Output File Type", "BWF Poly 8ch 16-bits "},
        {0, [](SETTINGS* s) { s->outtype = 1; s->force48k = 1; }, "Output File Type", "BWF Mono 24-bits 48K "},
        {1, [](SETTINGS* s) { s->tcoffset = -40; }, "Timecode", "Normal, Offset -40ms"},
        {1, [](SETTINGS* s) { s->timecode = 0; s->tcoffset = -2000000000; }, "Timecode", "Pullup, Offset -20000"},
        {1, [](SETTINGS* s) { s->timecode = 2; }, "Timecode", "Pulldown"},
        {2, [](SETTINGS*) {}, "Output File Name", "Short Sarn style"},
        {2, [](SETTINGS* s) { s->outname = 3; }, "Output File Name", "Postfix Scene/Take"},
        {2, [](SETTINGS* s) { s->outname = 9; }, "Output File Name", "Short Sarn style"},
        {3, [](SETTINGS*) {}, "Track Enable", "1 - 24"},
        {3, [](SETTINGS* s) { s->tracks = 0x17; }, "Track Enable", "1 - 3, 5"},
        {3, [](SETTINGS* s) { s->tracks = 0x0B; }, "Track Enable", "1, 2, 4"},
        {3, [](SETTINGS* s) { s->tracks = 0x800001; }, "Track Enable", "1, 24"},
        {3, [](SETTINGS* s) { s->tracks = 0x1000000; }, "Track Enable", "None"},
        {4, [](SETTINGS* s) { s->src = 2; }, "Sample Rate Conversion", "48048"},
        {4, [](SETTINGS* s) { s->src = 7; }, "Sample Rate Conversion", "48000"},
        {5, [](SETTINGS* s) { s->filesize = 3; }, "Max File Size", "600MB"},
        {5, [](SETTINGS* s) { s->filesize = -1; }, "Max File Size", "4GB"},
    };
    for (const CASE& c : cases) {
        SETTINGS s;
        SettingsInit(&s);
        c.edit(&s);
        char buf[300];
        SettingsButtonText(&s, c.button, buf, sizeof buf);
#ifdef _WIN32
        // On Windows the caption is padded with spaces and split by CR LF; elsewhere only a
        // newline separates the two parts.
        std::string expect = std::string(" ") + c.title + " \r\n " + c.value;
#else
        std::string expect = std::string(c.title) + "\n" + c.value;
#endif
        EXPECT_EQ(std::string(buf), expect) << "button " << c.button << ": " << c.value;
    }
    SETTINGS s;
    SettingsInit(&s);
    char small[8];
    // An 8-byte buffer cuts the caption to 7 characters plus its terminator.
    SettingsButtonText(&s, 3, small, sizeof small);
    EXPECT_EQ(strlen(small), 7u);
}

}  // namespace
