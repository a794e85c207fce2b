// Conversions from the window with the real engine on a generated recorder card, Stop on
// the progress sheet, the callbacks' texts and progress, and the timecode fields.
#import "mac_testkit.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "guicallbacks.h"
#include "kivmain.h"
#include "macitems.h"
#include "macshims.h"
#include "macui.h"
#include "mirrorcard.h"
#include "scratch.h"

namespace {

// The card of the mirror tests, an output folder below root, and the output type chosen on
// its sheet (row = the settings value) with 24 bits.
void Prepare(const std::string& root, int outtype)
{
    TestWindowController* c = Ctl();
    AddCard(root, MirrorCard());
    std::filesystem::create_directories(JoinPath(root, "out"));
    PanelAnswer(1, JoinPath(root, "out"));
    Click("Output Folder...");
    [c->buttonOutType performClick:nil];
    [c->radioOutType selectCellAtRow:outtype column:0];
    [c->radioBitDepth selectCellAtRow:1 column:0];
    Click(c->panelOutType, "OK");
    ASSERT_EQ(c->settings.outtype, outtype);
    Click("Select All");
}

TEST_F(MacWindow, ConvertWritesFilesTheToolsAccept)
{
    TestWindowController* c = Ctl();
    for (int outtype : {0, 1}) {
        SCOPED_TRACE(outtype);
        const std::string dir = JoinPath(root, std::to_string(outtype));
        Click("Remove All");
        Prepare(dir, outtype);
        gSeen = MAC_SEEN();
        Click("Convert");
        EXPECT_TRUE(gSeen.alertTitles.empty()) << gSeen.alertTexts[0];
        EXPECT_EQ(MacSheetOf([c window]), nil);
        EXPECT_FALSE([c->panelProgress isVisible]);
        EXPECT_GT(c->updates, 2);
        EXPECT_EQ(c->updatesWithSheet, c->updates);
        for (int seg = 1; seg <= 2; seg++) {
            const std::string base = MirrorOut(dir, std::string(MIRROR_CARD_FOLDER) + "00" + std::to_string(seg));
            if (outtype == 0) {
                ExpectToolsAccept(base + ".WAV", MIRROR_CARD_SAMPLES, false);
                continue;
            }
            for (int t = 1; t <= 4; t++)
                ExpectToolsAccept(base + "_" + std::to_string(t) + ".WAV", MIRROR_CARD_SAMPLES, true);
        }
        c->updates = 0;
        c->updatesWithSheet = 0;
    }
}

TEST_F(MacWindow, ConvertToMp3LoadsTheLibraryOfTheBundle)
{
    char bundle[1024];
    ASSERT_EQ(MacBundlePath(bundle, sizeof bundle), 0);
    const std::string link = std::string(bundle) + "/Contents/Frameworks/libmp3lame64bit.dylib";
    ASSERT_TRUE(FileExists(link)) << link;
    EXPECT_NE(std::string(bundle).find("KivConvertMacTest.app"), std::string::npos) << bundle;

    Prepare(root, 3);
    Click("Convert");
    EXPECT_TRUE(gSeen.alertTitles.empty()) << gSeen.alertTexts[0];
    EXPECT_NE(LogText().find("MP3 Encoder Lame Version"), std::string::npos) << LogText();
    for (int seg = 1; seg <= 2; seg++)
        ExpectMirrorMp3(MirrorOut(root, std::string(MIRROR_CARD_FOLDER) + "00" + std::to_string(seg) + ".MP3"));
}

TEST_F(MacWindow, StopOnTheProgressSheetEndsTheRun)
{
    TestWindowController* c = Ctl();
    Prepare(root, 0);
    c->stopAtUpdate = 2;
    Click("Convert");
    EXPECT_EQ(c->updates, 2);
    EXPECT_EQ(c->aborting, 1);
    EXPECT_NE(LogText().find("Aborted by user\n"), std::string::npos) << LogText();
    // The engine's error alerts: the stop, then its note on the partial file it keeps.
    const std::vector<std::string> titles = {"Error", "Error"};
    const std::vector<std::string> texts = {"Aborted by user\n", "WARNING: DeleteFile() not implemented...\n"};
    EXPECT_EQ(gSeen.alertTitles, titles);
    EXPECT_EQ(gSeen.alertTexts, texts);
    EXPECT_EQ(MacSheetOf([c window]), nil);
    // The first segment keeps its first block of 170 chunks; the second was not begun.
    ExpectToolsAccept(MirrorOut(root, "DAY1001.WAV"), 170 * 32, false);
    EXPECT_FALSE(FileExists(MirrorOut(root, "DAY1002.WAV")));

    // The next run goes through again.
    c->stopAtUpdate = 0;
    gSeen = MAC_SEEN();
    Click("Convert");
    EXPECT_EQ(c->aborting, 0);
    EXPECT_TRUE(gSeen.alertTitles.empty()) << gSeen.alertTexts[0];
    ExpectToolsAccept(MirrorOut(root, "DAY1002.WAV"), MIRROR_CARD_SAMPLES, false);
}

TEST_F(MacWindow, CallbackTextsAreCutAndShownAsTheyStand)
{
    TestWindowController* c = Ctl();
    GUILog("%s|", std::string(600, 'x').c_str());
    EXPECT_EQ(LogText(), std::string(511, 'x'));
    GUILogClear();
    EXPECT_EQ(LogText(), "");
    GUILog("Take %d: caf\xE9\n", 3);  // not the default encoding: read as ISO Latin-1
    EXPECT_EQ(LogText(), "Take 3: caf\xC3\xA9\n");

    GUIErrorBox("%s", "100% of 50%d");
    EXPECT_EQ(GUIMessageBox("%s done", "all"), 1);
    const std::vector<std::string> titles = {"Error", "Message"};
    const std::vector<std::string> texts = {"100% of 50%d", "all done"};
    EXPECT_EQ(gSeen.alertTitles, titles);
    EXPECT_EQ(gSeen.alertTexts, texts);
    GUIErrorBox("%s", std::string(700, 'e').c_str());
    EXPECT_EQ(gSeen.alertTexts.back(), std::string(511, 'e'));

    // Progress: min(position, maximum) x 100 / maximum; no maximum leaves the bar alone.
    GUIProgressMax(200);
    EXPECT_EQ(GUIProgressUpdate(50, "Segment %d of %d", 1, 2), 1);
    EXPECT_DOUBLE_EQ([c->progress doubleValue], 25.0);
    EXPECT_EQ(Str([c->summary stringValue]), "Segment 1 of 2");
    GUIProgressMax(3);
    GUIProgressUpdate(1, "third");
    EXPECT_DOUBLE_EQ([c->progress doubleValue], 100.0 / 3.0);
    GUIProgressUpdate(7, "past the end");
    EXPECT_DOUBLE_EQ([c->progress doubleValue], 100.0);
    GUIProgressMax(0);
    [c->progress setDoubleValue:40];
    GUIProgressUpdate(10, "no maximum");
    EXPECT_DOUBLE_EQ([c->progress doubleValue], 40.0);
    EXPECT_EQ(Str([c->summary stringValue]), "no maximum");
    GUIProgressUpdate(10, "%s", std::string(520, 'm').c_str());
    EXPECT_EQ(Str([c->summary stringValue]), std::string(511, 'm'));

    [c onStop:nil];
    EXPECT_EQ(GUIProgressUpdate(1, "stopping"), 0);
    c->aborting = 0;
    EXPECT_EQ(GUIProgressUpdate(1, "going on"), 1);
}

// Typing into a timecode field as a user does: the field editor takes the keys; leaving the
// field ends the editing.
void Type(NSTextField* field, NSString* text, bool leave = true)
{
    NSWindow* window = [field window];
    ASSERT_TRUE([window makeFirstResponder:field]);
    NSText* editor = [window fieldEditor:YES forObject:field];
    [editor setString:@""];
    [editor insertText:text];
    if (leave)
        [window makeFirstResponder:nil];
}

TEST_F(MacWindow, TimecodeFieldsShowTheValidatedFormAndKeepTheTypedText)
{
    TestWindowController* c = Ctl();
    Type(c->textStartTime, @"1:2");
    EXPECT_EQ(Str([c->textStartTime stringValue]), "10:20:00:00");
    EXPECT_EQ(Str([c->textStartTime objectValue]), "1:2");
    Type(c->textEndTime, @"12345678");
    EXPECT_EQ(Str([c->textEndTime stringValue]), "12:34:56:78");

    TimecodeFormatter* formatter = [[[TimecodeFormatter alloc] init] autorelease];
    EXPECT_EQ(Str([formatter stringForObjectValue:@"1.2.3.4"]), "10:20:30:40");
    EXPECT_EQ(Str([formatter stringForObjectValue:@""]), "");
    id value = nil;
    EXPECT_TRUE([formatter getObjectValue:&value forString:@"anything at all" errorDescription:NULL]);
    EXPECT_EQ(Str(value), "anything at all");
    EXPECT_FALSE([formatter getObjectValue:NULL forString:@"1" errorDescription:NULL]);
}

// Convert hands the engine both timecode texts in their validated form, also the one still
// being typed when Convert is clicked.
TEST_F(MacWindow, ConvertTakesTheTimecodeWindowAsShown)
{
    TestWindowController* c = Ctl();
    Prepare(root, 0);
    Type(c->textStartTime, @"10");
    Type(c->textEndTime, @"10:0:0:9", false);
    Click("Convert");
    [[c window] makeFirstResponder:nil];
    EXPECT_NE(LogText().find("Timecode start: 10:00:00:00\nTimecode end: 10:00:00:90\n"), std::string::npos)
        << LogText();
    EXPECT_STREQ(cmdFlags.endTimecode, "10:00:00:90");
    EXPECT_TRUE(gSeen.alertTitles.empty()) << gSeen.alertTexts[0];
}

}  // namespace
