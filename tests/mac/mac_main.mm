// The test program of KivConvertMac: opens the window as the application does, after
// putting a settings file into the Preferences folder, then runs the tests against it.
#import <AppKit/AppKit.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "mac_testkit.h"
#include "mainwindow.h"
#include "scratch.h"

// Settings unlike the defaults in every field, as the Preferences folder holds them when
// the application starts.
static const char* const kStartupIni =
    "MaxFileSize=1\nSampleRateConversion=3\nTimecode=2\nTracks=0x00000F\nOutputName=4\n"
    "OutputType=3\nPolyLimit=2\nBitDepth=0\nForce48K=1\nOutputPath=/tmp/Sound Roll \xC3\xA9t\xC3\xA9\n"
    "TimecodeOffset=-40\n";

int main(int argc, char** argv)
{
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    ::testing::InitGoogleTest(&argc, argv);
    [NSApplication sharedApplication];

    NSArray* libraries = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, YES);
    if ([libraries count] == 0) {
        fprintf(stderr, "no user Library folder\n");
        return 1;
    }
    gPreferencesFolder = Str([[libraries objectAtIndex:0] stringByAppendingPathComponent:@"Preferences"]);
    std::filesystem::create_directories(gPreferencesFolder);
    WriteTextFile(JoinPath(gPreferencesFolder, "kivconvert.ini"), kStartupIni);

    TestWindowController* c = (TestWindowController*)MacMainWindowLoad([TestWindowController class]);
    gStartupSettings = c->settings;
    id buttons[6] = {c->buttonOutType, c->buttonTimecode, c->buttonOutName,
                     c->buttonTrackEnable, c->buttonSRC, c->buttonFileSize};
    for (int i = 0; i < 6; i++)
        gStartupCaptions[i] = Str([buttons[i] title]);
    gStartupDest = Str([c->destFolder stringValue]);

    const int result = RUN_ALL_TESTS();
    [pool release];
    return result;
}
