// The engine run: command flags, the mirror configuration derived from the settings, the
// banner, the conversion's early exits and clean-up, and the console switch parser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "diag.h"
#include "disk.h"
#include "kivmain.h"
#include "mirrorcard.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"

namespace {

using KivMainTest = ScratchTest;

// One row of the settings-to-mirror-configuration table: what names the case in failure messages,
// edit changes a freshly reset SETTINGS, and the remaining fields are the expected mcfg values,
// gMaxFileSize and cmdFlags.allTracks.
struct MCFG_CASE {
    const char* what;
    void (*edit)(SETTINGS*);
    int type, bits, rate;
    uint64_t maxSize;
    // Bit i stands for mcfg.trackEnable[i], so track 1 is bit 0; for example s->tracks = 5 is
    // expected to enable indexes 0 and 2, which the banner prints as tracks 1 and 3.
    uint32_t tracks;  // expected enables as a mask
    int allTracks, pullUp, pullDown, stamp48k;
};

// The cases show how DeriveMirrorConfig reads the settings: a type outside the listed ones stays
// poly, MP3 types force 16 bits, a src or filesize outside the listed values falls back to 48000
// and the filesize 1 limit, and only the low 24 bits of tracks survive.
TEST(MirrorConfig, FromSettings)
{
    const MCFG_CASE cases[] = {
        {"defaults", [](SETTINGS*) {}, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"mono 16", [](SETTINGS* s) { s->outtype = 1; s->bitdepth = 0; }, MIRROR_BWF_MONO, 16, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"mp3 forces 16", [](SETTINGS* s) { s->outtype = 2; }, MIRROR_MP3, 16, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"mp3 mono", [](SETTINGS* s) { s->outtype = 3; s->bitdepth = 1; }, MIRROR_MP3_MONO, 16, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"type 7 is poly", [](SETTINGS* s) { s->outtype = 7; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"32k 2GB", [](SETTINGS* s) { s->src = 0; s->filesize = 1; }, MIRROR_BWF_POLY, 24, 32000, 0x7F000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"48048 1GB", [](SETTINGS* s) { s->src = 2; s->filesize = 2; }, MIRROR_BWF_POLY, 24, 48048, 0x3F000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"44100 600MB", [](SETTINGS* s) { s->src = 3; s->filesize = 3; }, MIRROR_BWF_POLY, 24, 44100, 600000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"odd src and size", [](SETTINGS* s) { s->src = 9; s->filesize = 9; }, MIRROR_BWF_POLY, 24, 48000, 0x7F000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"size -1", [](SETTINGS* s) { s->filesize = -1; }, MIRROR_BWF_POLY, 24, 48000, 0x7F000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"tracks 1 and 3", [](SETTINGS* s) { s->tracks = 5; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 5, 0, 0, 0, 0},
        {"no tracks", [](SETTINGS* s) { s->tracks = 0; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0, 0, 0, 0, 0},
        {"16 tracks", [](SETTINGS* s) { s->tracks = 0xFFFF; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFF, 0, 0, 0, 0},
        {"bits above 24 ignored", [](SETTINGS* s) { s->tracks = 0x7FFFFFFF; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 0, 0, 0, 0},
        {"pull-up", [](SETTINGS* s) { s->timecode = 0; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 1, 1, 0, 0},
        {"pull-down", [](SETTINGS* s) { s->timecode = 2; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 1, 0},
        {"timecode 5 is normal", [](SETTINGS* s) { s->timecode = 5; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 0},
        {"48k stamp acts", [](SETTINGS* s) { s->force48k = 1; }, MIRROR_BWF_POLY, 24, 48000, 0xFF000000u, 0xFFFFFF, 1, 0, 0, 1},
    };
    // Each case starts from CommandFlagsReset so an earlier edit cannot leak into the next case.
    for (const MCFG_CASE& c : cases) {
        CommandFlagsReset();
        // Set before the edit and checked after every case, so the timecode offset must pass
        // through unchanged whatever else the edit changes.
        cmdFlags.settings.tcoffset = -250;
        c.edit(&cmdFlags.settings);
        DeriveMirrorConfig();
        EXPECT_EQ(mcfg.type, c.type) << c.what;
        EXPECT_EQ(mcfg.bits, c.bits) << c.what;
        EXPECT_EQ(mcfg.rate, c.rate) << c.what;
        EXPECT_EQ(gMaxFileSize, c.maxSize) << c.what;
        uint32_t mask = 0;
        // Each enable must be exactly 0 or 1, or shifting it would set more than one bit of the
        // mask and a wrong value could still match.
        for (int i = 0; i < 24; i++) {
            EXPECT_LE(mcfg.trackEnable[i], 1) << c.what;
            mask |= (uint32_t)mcfg.trackEnable[i] << i;
        }
        EXPECT_EQ(mask, c.tracks) << c.what;
        // allTracks stays 1 only while tracks keeps its default 0xFFFFFF; 0x7FFFFFFF also enables
        // all 24 tracks but clears allTracks.
        EXPECT_EQ(cmdFlags.allTracks, c.allTracks) << c.what;
        EXPECT_EQ(mcfg.pullUp, c.pullUp) << c.what;
        EXPECT_EQ(mcfg.pullDown, c.pullDown) << c.what;
        EXPECT_EQ(mcfg.stamp48k, c.stamp48k) << c.what;
        EXPECT_EQ(mcfg.tcOffset, -250) << c.what;
    }
}

// CommandFlagsReset returns the global cmdFlags itself and sets the defaults checked below.
TEST(MirrorConfig, ResetAndOutputFolder)
{
    CMD_FLAGS* f = CommandFlagsReset();
    EXPECT_EQ(f, &cmdFlags);
    EXPECT_EQ(f->showUsage, 1);
    EXPECT_EQ(f->allTracks, 1);
    EXPECT_EQ(f->startFolder, 1);
    EXPECT_EQ(f->endFolder, 1);
    EXPECT_EQ(f->convert, 0);
    EXPECT_STREQ(f->outputFolder, ".");
    EXPECT_EQ(f->settings.tracks, 0xFFFFFF);
    // With no output path chosen in the settings, deriving keeps the default "."; only after
    // SettingsSetOutPath does DeriveMirrorConfig copy the chosen path into outputFolder.
    DeriveMirrorConfig();
    EXPECT_STREQ(cmdFlags.outputFolder, ".");
    SettingsSetOutPath(&cmdFlags.settings, "chosen");
    DeriveMirrorConfig();
    EXPECT_STREQ(cmdFlags.outputFolder, "chosen");
}

// Runs a Convert over an empty disk table and returns what went to standard output.
std::string ConvertRun(void (*edit)(SETTINGS*), int* result)
{
    // Each run resets the flags first, so the edit applies on top of defaults only.
    CommandFlagsReset();
    edit(&cmdFlags.settings);
    // The Convert log is expected to print "Output folder: out", so this path reaches outputFolder
    // through DeriveMirrorConfig inside KIVmain.
    SettingsSetOutPath(&cmdFlags.settings, "out");
    cmdFlags.convert = 1;
    // Created in the test's working folder so the run has an existing output folder to write into.
    std::filesystem::create_directory("out");
    // Both streams are captured so the run prints nothing to the test console; each capture must
    // be collected again below, and stderr is thrown away.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    *result = KIVmain();
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
}

// Each case checks the text between the first two rule lines: the track list, then the type code
// with an f after it when force48k is set, an optional TCpullUp or TCpullDown, and the bit depth.
TEST_F(KivMainTest, Banner)
{
    const std::string rule = "=================================================================\n";
    struct {
        void (*edit)(SETTINGS*);
        std::string middle;
    } cases[] = {
        {[](SETTINGS*) {}, "Mirroring ALL Tracks\nFileType: BWFP 24bit\n"},
        {[](SETTINGS* s) { s->tracks = 5; s->outtype = 1; s->bitdepth = 0; },
         "Tracks to Mirror: 1, 3, FileType: BWFM 16bit\n"},
        {[](SETTINGS* s) { s->outtype = 3; s->timecode = 0; }, "Mirroring ALL Tracks\nFileType: MP3M TCpullUp 16bit\n"},
        {[](SETTINGS* s) { s->force48k = 1; s->timecode = 2; }, "Mirroring ALL Tracks\nFileType: BWFPf TCpullDown 24bit\n"},
    };
    for (auto& c : cases) {
        // Reset so GUI records from the previous case cannot affect this run.
        GuiReset();
        int r = 0;
        std::string out = ConvertRun(c.edit, &r);
        EXPECT_EQ(r, 0);
        // Searching for the second rule from rule.size() skips the first one at offset 0; the
        // substring runs to the end of that second rule.
        EXPECT_EQ(out.substr(0, out.find(rule, rule.size()) + rule.size()), rule + c.middle + rule);
    }
}

TEST_F(KivMainTest, EmptyConvertRun)
{
    // Starts at a value KIVmain never returns, so the check below proves the run stored 0.
    int r = -9;
    ConvertRun([](SETTINGS*) {}, &r);
    EXPECT_EQ(r, 0);
    // One log clear per Convert run, with no error boxes for an empty disk table.
    EXPECT_EQ(gGui.logClears, 1);
    EXPECT_TRUE(gGui.errorBoxes.empty());
    std::string log = gGui.LogText();
    EXPECT_NE(log.find("Output folder: out\n"), std::string::npos);
    EXPECT_NE(log.find("0 segments  0.0Kbytes\n"), std::string::npos);
    // Both the I/O buffer and the info file handle must be released and reset to null when the run
    // ends.
    EXPECT_EQ(gIoBuffer, nullptr);
    EXPECT_EQ(InfoOutFile, nullptr);
    // The info file is still written for an empty run, and the timecode file exists but stays
    // empty.
    EXPECT_TRUE(FileExists("info.txt"));
    EXPECT_EQ(FileSize("TCout.m"), 0);
}

TEST_F(KivMainTest, ConvertWithoutOutputFolder)
{
    // Convert is requested but the output folder is emptied after reset, which must stop KIVmain
    // early with -1 and a single error box.
    CommandFlagsReset();
    cmdFlags.convert = 1;
    cmdFlags.outputFolder[0] = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int r = KIVmain();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1);
    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_EQ(gGui.errorBoxes[0], "Please select an output folder\n");
    // Nothing was created but the log files.
    int entries = 0;
    // Each entry other than the two log files adds 1, because the bool converts to 1 or 0.
    for (auto& e : std::filesystem::directory_iterator("."))
        entries += e.path().filename() != "info.txt" && e.path().filename() != "TCout.m";
    EXPECT_EQ(entries, 0);
}

TEST_F(KivMainTest, TelemetryFileFailureIsNamed)
{
    // A directory with this name makes opening TCout.m as a file fail.
    std::filesystem::create_directory("TCout.m");
    int r = 0;
    std::string out = ConvertRun([](SETTINGS*) {}, &r);
    // The failure message names TCout.m only, and the run still returns 0, so a missing telemetry
    // file does not stop the conversion.
    EXPECT_NE(out.find("Could not open TCout.m for output\n"), std::string::npos);
    EXPECT_EQ(out.find("Could not open info.txt"), std::string::npos);
    EXPECT_EQ(r, 0);
}

TEST_F(KivMainTest, TrailingBackslashesLeaveTheOutputFolder)
{
    CommandFlagsReset();
    cmdFlags.convert = 1;
    std::filesystem::create_directory("o");
    // In C source this is "o" followed by two backslashes; KIVmain must strip both and leave "o".
    snprintf(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, "o\\\\");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    KIVmain();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(cmdFlags.outputFolder, "o");
}

// Two cards in different byte orders: every segment must be read from its own card's wrapper
// files with its own card's byte order, whichever card was loaded last.
TEST_F(KivMainTest, EachSegmentReadsItsOwnSource)
{
    CARD_SPEC a = MirrorCard(CARD_NATIVE);
    // Card B's segments carry two tracks where card A's carry four at the same places, so a
    // segment read from the other card's wrapper files comes out with the wrong tracks.
    CARD_SPEC b = MirrorCard(CARD_WORD_SWAPPED);
    // A different folder name sends card B's WAV files to their own output folder, DAY2.
    b.folders[0].name = "DAY2";
    // Card B's audio and wrapper contents are cleared so only the two-track segments placed below
    // exist.
    b.audio.clear();
    b.wrapperBytes.clear();
    for (CARD_DIR_ENTRY& e : b.folders[0].entries) {
        CARD_SEGMENT_AUDIO plan = MirrorCardPlan(e.segNum, CARD_WORD_SWAPPED);
        // Two tracks, where card A's segments carry four.
        plan.chMask = 0x3;
        e.trackNames.resize(2);
        CardPlaceSegmentAudio(b, e, plan);
    }
    CardCoverAudio(b, 300 * CARD_SECTOR);
    const std::string rootA = JoinPath(dir, "a"), rootB = JoinPath(dir, "b");
    // The settings point at card A's root, so the output folder lies under rootA even for card B's
    // segments.
    SETTINGS s = MirrorSettings(rootA, 0, 1, SETTINGS_ALL_TRACKS);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(MirrorLoad(rootA, a, s), 0);
    ASSERT_EQ(MirrorLoad(rootB, b, s), 0);
    // Two segments from each card are kept in one table; loading B must not replace A's.
    ASSERT_EQ(DiskSegmentCount(), 4);
    int r = MirrorConvert(s);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 0) << gGui.LogText();
    EXPECT_TRUE(gGui.errorBoxes.empty());
    // Each segment's files go into the folder of its own card folder's name; the report
    // into the one named after the last segment's folder.
    const std::string out = JoinPath(rootA, "out");
    // Card A's segments must decode with popcount(0xF) = 4 tracks and card B's with popcount(0x3)
    // = 2, in files such as DAY1001.WAV and DAY2002.WAV.
    for (int card = 0; card < 2; card++) {
        const std::string folderName = card ? "DAY2" : "DAY1";
        const uint32_t mask = card ? 0x3 : 0xF;
        for (int seg = 1; seg <= 2; seg++)
            ExpectMirrorWav(JoinPath(JoinPath(out, folderName), folderName + "00" + std::to_string(seg) + ".WAV"),
                            __builtin_popcount(mask), 24, CardExpectedPcm(mask, MIRROR_CARD_SAMPLES, 3));
    }
    EXPECT_EQ(TextLines(JoinPath(JoinPath(out, "DAY2"), "SoundReport_DAY2.csv")).size(), 6u);
}

// Add source lists the folders that hold segments, up to folder 30 however many the card has.
TEST_F(KivMainTest, AddSourceListsFolders)
{
    CARD_SPEC card = MirrorCard(CARD_NATIVE);
    // The card claims 40 folders, more than the 30 the listing shows.
    card.folderCount = 40;
    // Folders 31 and 7 are copies of the first folder cut down to one segment each, and folder 31
    // lies beyond the listing's limit.
    for (int number : {31, 7}) {
        CARD_FOLDER_SPEC f = card.folders[0];
        f.number = number;
        f.name = "F" + std::to_string(number);
        f.totalSegs = 1;
        f.dirCount = 1;
        f.entries.resize(1);
        card.folders.push_back(f);
    }
    // A folder with no segments, which must be left out of the listing.
    CARD_FOLDER_SPEC empty = card.folders[0];
    empty.number = 2;
    empty.name = "EMPTY";
    empty.totalSegs = 0;
    empty.dirCount = 0;
    empty.entries.clear();
    card.folders.push_back(empty);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int r = MirrorLoad(dir, card, MirrorSettings(dir, 0, 1, SETTINGS_ALL_TRACKS));
    testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 0) << gGui.LogText();
    // Folder 7 follows folder 1 in the listing although it was added after folder 31.
    const std::string listing = "************* Folder Directory listing ************\n"
                                "Folder#<01>: \"DAY1\" contains 2 segments  \n"
                                "Folder#<07>: \"F7\" contains 1 segments  \n";
    EXPECT_NE(out.find(listing), std::string::npos) << out;
    EXPECT_EQ(out.find("EMPTY"), std::string::npos);
    EXPECT_EQ(out.find("F31"), std::string::npos);
    EXPECT_EQ(out.find("=========="), std::string::npos);  // no banner in a listing run
    // The table keeps the card's own count; only the listing stops at 30.
    DISK* d = nullptr;
    ASSERT_NE(DiskSegmentByIndex(0, &d, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(d->info.FolderCount, 40u);
    // DAY1's two segments plus one each from F7 and F31, so folder 31 is still loaded though not
    // listed.
    EXPECT_EQ(DiskSegmentCount(), 4);
}

// The exact usage text expected from TranslateCmdLineArgs, built around the program name it was
// given.
std::string Usage(const std::string& p)
{
    return "------- " + p + " conversion utility (Dec 16 2019) Revision " KIV_REVISION "  ---------\n\n"
           "usage: " + p + " <input path> -switches \n"
           "         Converts a card (indicated by source folder) into WAV files (destination is the current folder)\n"
           "         -D   prints a directory listing (-d2 is verbose dir listing)\n"
           "         -R   recover and mirror (ignores directory info)\n"
           "         -S   choose a segment to mirror (1 thru 500)\n"
           "         -24    chooses 24 bit output files (default)\n"
           "         -16    chooses 16 bit output files\n"
           "         -BWFM  chooses BWF MONO file type\n"
           "         -BWFP  chooses BWF POLY file type (default)\n"
           "         -PU or -PD pulls timecode up or down by 0.1 percent\n"
           "         -Gxxx  dumps xx sectors to Dump.bin starting at beginning of volume\n"
           "         -O<path> set output folder (folder must already exist)\n"
           "  example: " + p + "  E:\\SN2000  \n";
}

// args is taken by value so the char pointers into its strings stay valid for the whole call; the
// argv array ends in a null entry like a C main's.
int Parse(std::vector<std::string> args, std::string* out)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int r = TranslateCmdLineArgs((int)args.size(), argv.data(), nullptr);
    testing::internal::GetCapturedStderr();
    *out = testing::internal::GetCapturedStdout();
    return r;
}

TEST_F(KivMainTest, SwitchParser)
{
    std::string out;
    // With only the program name the parser returns 1 and prints exactly the usage text.
    EXPECT_EQ(Parse({"kivconvert"}, &out), 1);
    EXPECT_EQ(out, Usage("kivconvert"));

    // Switches match in either letter case; -t3 and -T5 enable track indexes 2 and 4, "-Oout Dir"
    // is one argument holding a space, and -bwfmf selects BWF mono with the 48k stamp.
    EXPECT_EQ(Parse({"kc", "E:\\SN2000", "-16", "-bwfmf", "-d2", "-F7", "-pu", "-t3", "-T5", "-Oout Dir", "-r", "-s12"}, &out), 0);
    EXPECT_STREQ(cmdFlags.inputPath, "E:\\SN2000");
    EXPECT_EQ(cmdFlags.convert, 1);
    EXPECT_EQ(mcfg.bits, 16);
    EXPECT_EQ(mcfg.type, MIRROR_BWF_MONO);
    EXPECT_EQ(mcfg.stamp48k, 1);
    EXPECT_EQ(cmdFlags.listing, 2);
    EXPECT_EQ(cmdFlags.startFolder, 7);
    EXPECT_EQ(cmdFlags.endFolder, 7);
    EXPECT_EQ(mcfg.pullUp, 1);
    EXPECT_EQ(cmdFlags.allTracks, 0);
    EXPECT_EQ(cmdFlags.trackSwitch, 1);
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(mcfg.trackEnable[i], (i == 2 || i == 4) ? 1 : 0) << i;
    EXPECT_STREQ(cmdFlags.outputFolder, "out Dir");
    EXPECT_EQ(cmdFlags.recover, 1);
    EXPECT_EQ(cmdFlags.segment, 12);
    EXPECT_NE(out.find("directory listing only (verbose mode)\n"), std::string::npos);
    EXPECT_NE(out.find("Output to folder: 'out Dir'\n"), std::string::npos);

    // The type words go with -B; "-MP3" would be the -M switch.
    EXPECT_EQ(Parse({"kc", "in", "-BMP3", "-FA"}, &out), 0);
    EXPECT_EQ(mcfg.type, MIRROR_MP3);
    // -FA sets the last folder to 125.
    EXPECT_EQ(cmdFlags.endFolder, 125);
    EXPECT_EQ(Parse({"kc", "in", "-bmp3m"}, &out), 0);
    EXPECT_EQ(mcfg.type, MIRROR_MP3_MONO);

    // Invalid switches, folder and track numbers print the usage.
    struct {
        const char* sw;
        const char* message;
    } bad[] = {{"-X", ""}, {"-F126", "invalid folder number given on command line \n"},
               {"-T25", "Invalid Track Number 25\n"}, {"-17", ""}, {"-?", ""}};
    for (auto& b : bad) {
        GuiReset();
        EXPECT_EQ(Parse({"kc", "in", b.sw}, &out), 1) << b.sw;
        EXPECT_NE(out.find(Usage("kc")), std::string::npos) << b.sw;
        EXPECT_NE(out.find(b.message), std::string::npos) << b.sw;
    }
    GuiReset();
    // An invalid switch also raises one error box that names the switch.
    Parse({"kc", "in", "-X"}, &out);
    ASSERT_EQ(gGui.errorBoxes.size(), 1u);
    EXPECT_EQ(gGui.errorBoxes[0], "---- Invalid switch: -X   -------\n");
    // -M cancels an earlier request for the usage text.
    EXPECT_EQ(Parse({"kc", "in", "-?", "-M"}, &out), 0);
}

}  // namespace
