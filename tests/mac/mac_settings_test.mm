// KivConvertMac's settings: the Preferences folder they start from, the option sheets, the
// settings files and the output folder, all through the window.
#import "mac_testkit.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "macfolders.h"
#include "macui.h"
#include "scratch.h"

// An application delegate that keeps the test program running when the window asks to quit.
@interface KeepRunning : NSObject {
@public
    int asked;
}
@end

@implementation KeepRunning
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)application
{
    (void)application;
    asked++;
    return NSTerminateCancel;
}
@end

namespace {

int Row(id matrix)
{
    NSCell* cell = [matrix selectedCell];
    return (cell && [cell state]) ? (int)[matrix selectedRow] : -1;
}

std::string Caption(id button)
{
    return Str([button title]);
}

TEST_F(MacWindow, StartUpLoadsTheSettingsOfThePreferencesFolder)
{
    const SETTINGS& s = gStartupSettings;
    EXPECT_EQ(s.outtype, 3);
    EXPECT_EQ(s.polylimit, 2);
    EXPECT_EQ(s.bitdepth, 0);
    EXPECT_EQ(s.force48k, 1);
    EXPECT_EQ(s.timecode, 2);
    EXPECT_EQ(s.outname, 4);
    EXPECT_EQ(s.tracks, 0xF);
    EXPECT_EQ(s.src, 3);
    EXPECT_EQ(s.filesize, 1);
    EXPECT_EQ(s.tcoffset, -40);
    const char* captions[6] = {"Output File Type\nMP3 Mono48K ", "Timecode\nPulldown, Offset -40ms",
                               "Output File Name\nPrefix track name", "Track Enable\n1 - 4",
                               "Sample Rate Conversion\n44100", "Max File Size\n2GB"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(gStartupCaptions[i], captions[i]);
    EXPECT_EQ(gStartupDest, "/tmp/Sound Roll \xC3\xA9t\xC3\xA9");

    // The default file is the one in the folder the layer names.
    FSRef ref;
    ASSERT_EQ(FSFindFolder(MAC_USER_DOMAIN, MAC_PREFERENCES_FOLDER, MAC_DONT_CREATE_FOLDER, &ref), MAC_NO_ERR);
    uint8_t folder[1024];
    ASSERT_EQ(FSRefMakePath(&ref, folder, sizeof folder), MAC_NO_ERR);
    EXPECT_EQ(std::string((const char*)folder), gPreferencesFolder);
    uint8_t small[8];
    EXPECT_EQ(FSRefMakePath(&ref, small, sizeof small), MAC_ERR_TOO_LONG);
    EXPECT_EQ(small[0], 0);
    char path[1024];
    ASSERT_NE(SettingsDefaultPath(path, sizeof path), nullptr);
    EXPECT_EQ(std::string(path), gPreferencesFolder + "/kivconvert.ini");

    // The controls show them when a sheet opens.
    TestWindowController* c = Ctl();
    c->settings = gStartupSettings;
    [c->buttonOutType performClick:nil];
    EXPECT_EQ(MacSheetOf([c window]), c->panelOutType);
    EXPECT_EQ(Row(c->radioOutType), 3);
    EXPECT_EQ(Row(c->radioPolyLimit), 2);
    EXPECT_EQ(Row(c->radioBitDepth), 0);
    EXPECT_EQ([c->checkForce48K state], 1);
    EXPECT_EQ(Row(c->radioTimecode), 2);
    EXPECT_EQ(Row(c->radioOutName), 4);
    EXPECT_EQ(Row(c->radioSRC), 3);
    EXPECT_EQ(Row(c->radioFileSize), 1);
    EXPECT_EQ([c->textTimecodeOffset intValue], -40);
    EXPECT_EQ([c bitmapFromMatrix:c->matrixTracks], 0xFu);
    Click(c->panelOutType, "Cancel");
    EXPECT_EQ(MacSheetOf([c window]), nil);
}

TEST_F(MacWindow, ClosingTheWindowSavesTheSettingsAndQuits)
{
    TestWindowController* c = Ctl();
    const std::string ini = JoinPath(gPreferencesFolder, "kivconvert.ini");
    const std::string kept = ReadTextFile(ini);
    [c->buttonSRC performClick:nil];
    ClickCell(c->radioSRC, 2, 0);
    Click(c->panelSRC, "OK");

    KeepRunning* keep = [[KeepRunning alloc] init];
    id delegate = [NSApp delegate];
    [NSApp setDelegate:keep];
    [[c window] performClose:nil];
    [NSApp setDelegate:delegate];
    const std::string saved = ReadTextFile(ini);
    WriteTextFile(ini, kept);
    [[c window] makeKeyAndOrderFront:nil];

    EXPECT_EQ(keep->asked, 1);
    EXPECT_NE(saved.find("SampleRateConversion=2\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("TimecodeOffset=0\n"), std::string::npos) << saved;
    [keep release];
}

TEST_F(MacWindow, WithoutAPreferencesFolderNothingIsLoadedOrSaved)
{
    const std::string moved = gPreferencesFolder + ".away";
    std::filesystem::rename(gPreferencesFolder, moved);
    FSRef ref;
    const int32_t found = FSFindFolder(MAC_USER_DOMAIN, MAC_PREFERENCES_FOLDER, MAC_DONT_CREATE_FOLDER, &ref);
    char path[1024];
    const char* defaultPath = SettingsDefaultPath(path, sizeof path);
    const bool created = DirExists(gPreferencesFolder);
    std::filesystem::rename(moved, gPreferencesFolder);
    EXPECT_EQ(found, MAC_ERR_NOT_FOUND);
    EXPECT_EQ(defaultPath, nullptr);
    EXPECT_FALSE(created);
}

TEST_F(MacWindow, OptionSheetOkStoresEveryControlAndCancelStoresNothing)
{
    TestWindowController* c = Ctl();
    const SETTINGS before = c->settings;
    for (int ok = 0; ok <= 1; ok++) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        [c->buttonTimecode performClick:nil];
        ASSERT_EQ(MacSheetOf([c window]), c->panelTimecode);
        // Loaded from the settings again, whatever was left in the controls.
        EXPECT_EQ(Row(c->radioTimecode), 1);
        EXPECT_EQ(Row(c->radioSRC), 1);
        EXPECT_EQ([c->textTimecodeOffset intValue], 0);
        ClickCell(c->radioTimecode, 0, 0);
        [c->textTimecodeOffset setStringValue:@"-987654321"];
        // Controls of the other sheets are stored too.
        ClickCell(c->radioSRC, 0, 0);
        ClickCell(c->radioOutType, 1, 0);
        ClickCell(c->radioBitDepth, 0, 0);
        ClickCell(c->radioPolyLimit, 4, 0);
        ClickCell(c->radioOutName, 5, 0);
        ClickCell(c->radioFileSize, 3, 0);
        [c->checkForce48K setState:1];
        ClickCell(c->matrixTracks, 0, 1);  // track 2 off
        Click(c->panelTimecode, ok ? "OK" : "Cancel");
        EXPECT_EQ(MacSheetOf([c window]), nil);
        if (!ok)
            EXPECT_EQ(memcmp(&c->settings, &before, sizeof before), 0);
    }
    const SETTINGS& s = c->settings;
    EXPECT_EQ(s.timecode, 0);
    EXPECT_EQ(s.tcoffset, -987654321);  // as typed, no range
    EXPECT_EQ(s.src, 0);
    EXPECT_EQ(s.outtype, 1);
    EXPECT_EQ(s.bitdepth, 0);
    EXPECT_EQ(s.polylimit, 4);
    EXPECT_EQ(s.outname, 5);
    EXPECT_EQ(s.filesize, 3);
    EXPECT_EQ(s.force48k, 1);
    EXPECT_EQ(s.tracks, 0xFFFFFD);
    EXPECT_EQ(Caption(c->buttonSRC), "Sample Rate Conversion\n32000");
    EXPECT_EQ(Caption(c->buttonOutType), "Output File Type\nBWF Mono 16-bits 48K ");
    EXPECT_EQ(Caption(c->buttonTrackEnable), "Track Enable\n1, 3 - 24");
    EXPECT_EQ(Caption(c->buttonFileSize), "Max File Size\n600MB");
}

TEST_F(MacWindow, TrackSheetSelectsAndDeselectsAllCells)
{
    TestWindowController* c = Ctl();
    c->settings.tracks = 0x5;
    [c->buttonTrackEnable performClick:nil];
    EXPECT_EQ([c bitmapFromMatrix:c->matrixTracks], 0x5u);
    Click(c->panelTrackEnable, "Select All");
    EXPECT_EQ([c bitmapFromMatrix:c->matrixTracks], 0xFFFFFFu);
    EXPECT_EQ(c->settings.tracks, 0x5);  // only OK stores
    ClickCell(c->matrixTracks, 2, 7);    // track 24 off
    Click(c->panelTrackEnable, "OK");
    EXPECT_EQ(c->settings.tracks, 0x7FFFFF);
    EXPECT_EQ(Caption(c->buttonTrackEnable), "Track Enable\n1 - 23");
    [c->buttonTrackEnable performClick:nil];
    Click(c->panelTrackEnable, "Deselect All");
    Click(c->panelTrackEnable, "OK");
    EXPECT_EQ(c->settings.tracks, 0);
    EXPECT_EQ(Caption(c->buttonTrackEnable), "Track Enable\nNone");
}

// A settings file may hold values no control has: no cell is selected for them, and OK keeps
// them as they were rather than storing a row that was never chosen.
TEST_F(MacWindow, OutOfRangeValuesSelectNoCellAndOkKeepsThem)
{
    TestWindowController* c = Ctl();
    const std::string ini = JoinPath(root, "odd.ini");
    WriteTextFile(ini, "OutputType=7\nPolyLimit=9\nBitDepth=2\nTimecode=3\nOutputName=6\n"
                       "SampleRateConversion=4\nMaxFileSize=4\n");
    PanelAnswer(1, ini);
    Click("Load Settings...");
    ASSERT_EQ(c->settings.outtype, 7);
    ASSERT_EQ(c->settings.filesize, 4);
    EXPECT_EQ(Caption(c->buttonOutType), "Output File Type\nBWF Poly 16-bits ");
    EXPECT_EQ(Caption(c->buttonFileSize), "Max File Size\n4GB");

    [c->buttonOutType performClick:nil];
    for (id matrix : {c->radioOutType, c->radioPolyLimit, c->radioBitDepth, c->radioTimecode, c->radioOutName,
                      c->radioSRC, c->radioFileSize})
        EXPECT_EQ(Row(matrix), -1);
    Click(c->panelOutType, "OK");
    const SETTINGS& s = c->settings;
    EXPECT_EQ(s.outtype, 7);
    EXPECT_EQ(s.polylimit, 9);
    EXPECT_EQ(s.bitdepth, 2);
    EXPECT_EQ(s.timecode, 3);
    EXPECT_EQ(s.outname, 6);
    EXPECT_EQ(s.src, 4);
    EXPECT_EQ(s.filesize, 4);

    // A choice made in the sheet is stored.
    [c->buttonFileSize performClick:nil];
    ClickCell(c->radioFileSize, 2, 0);
    Click(c->panelFileSize, "OK");
    EXPECT_EQ(c->settings.filesize, 2);
    EXPECT_EQ(c->settings.outtype, 7);
}

TEST_F(MacWindow, SettingsFilesAreLoadedAndSavedThroughThePanels)
{
    TestWindowController* c = Ctl();
    const std::string saved = JoinPath(root, "saved.ini");

    PanelAnswer(0, saved);  // cancelled: nothing written
    Click("Save Settings...");
    EXPECT_FALSE(FileExists(saved));

    [c->buttonSRC performClick:nil];
    ClickCell(c->radioSRC, 3, 0);
    Click(c->panelSRC, "OK");
    PanelAnswer(1, saved);
    Click("Save Settings...");
    const std::string text = ReadTextFile(saved);
    EXPECT_NE(text.find("SampleRateConversion=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tracks=0xFFFFFF\n"), std::string::npos) << text;

    const std::string other = JoinPath(root, "other.ini");
    WriteTextFile(other, "Timecode=1\nTimecodeOffset=25\nOutputPath=" + root + "/roll 7\nMaxFileSize=2\n");
    PanelAnswer(0, other);  // cancelled: nothing loaded
    Click("Load Settings...");
    EXPECT_EQ(Str([c->destFolder stringValue]), "Not assigned");
    PanelAnswer(1, other);
    Click("Load Settings...");
    EXPECT_EQ(Caption(c->buttonTimecode), "Timecode\nNormal, Offset 25ms");
    EXPECT_EQ(Caption(c->buttonFileSize), "Max File Size\n1GB");
    EXPECT_EQ(Str([c->destFolder stringValue]), root + "/roll 7");
    EXPECT_EQ(c->settings.src, 3);  // kept: the file has no such key

    const std::vector<std::string> panels = {"save ini", "save ini", "open files", "open files"};
    EXPECT_EQ(gSeen.panels, panels);
    EXPECT_TRUE(gSeen.alertTitles.empty());
}

// A settings file that cannot be written or read is said so, and the settings stay as
// they were.
TEST_F(MacWindow, SettingsFilesThatCannotBeUsedAreReported)
{
    TestWindowController* c = Ctl();
    const SETTINGS before = c->settings;
    const std::string nowhere = JoinPath(root, "no such folder/saved.ini");
    PanelAnswer(1, nowhere);
    Click("Save Settings...");
    EXPECT_FALSE(FileExists(nowhere));
    ASSERT_EQ(gSeen.alertTitles.size(), 1u);
    EXPECT_EQ(gSeen.alertTitles[0], "Error");
    EXPECT_EQ(gSeen.alertTexts[0], "Unable to write settings file <" + nowhere + ">");

    const std::string missing = JoinPath(root, "missing.ini");
    PanelAnswer(1, missing);
    Click("Load Settings...");
    ASSERT_EQ(gSeen.alertTitles.size(), 2u);
    EXPECT_EQ(gSeen.alertTexts[1], "Unable to read settings file <" + missing + ">");
    EXPECT_EQ(memcmp(&c->settings, &before, sizeof before), 0);
}

TEST_F(MacWindow, OutputFolderShowsAtOnceAndALongPathIsRefused)
{
    TestWindowController* c = Ctl();
    EXPECT_EQ(Str([c->destFolder stringValue]), "Not assigned");
    const std::string out = JoinPath(root, "R\xC3\xBC" "ckblick");
    PanelAnswer(1, out);
    Click("Output Folder...");
    EXPECT_EQ(Str([c->destFolder stringValue]), out);
    EXPECT_EQ(std::string(c->settings.outpath), out);
    EXPECT_EQ(gSeen.panels, std::vector<std::string>{"open dirs"});

    PanelAnswer(0, JoinPath(root, "elsewhere"));
    Click("Output Folder...");
    EXPECT_EQ(std::string(c->settings.outpath), out);

    // One byte more than the path field holds: refused whole, never cut.
    for (size_t length : {1023, 1024}) {
        gSeen = MAC_SEEN();
        const std::string longPath = "/" + std::string(length - 1, 'p');
        PanelAnswer(1, longPath);
        Click("Output Folder...");
        if (length == 1023) {
            EXPECT_EQ(std::string(c->settings.outpath), longPath);
            EXPECT_TRUE(gSeen.alertTitles.empty());
            continue;
        }
        EXPECT_EQ(std::string(c->settings.outpath), "/" + std::string(1022, 'p'));
        ASSERT_EQ(gSeen.alertTitles.size(), 1u);
        EXPECT_EQ(gSeen.alertTitles[0], "Path too long");
        EXPECT_NE(gSeen.alertTexts[0].find(longPath), std::string::npos);
    }
}

}  // namespace
