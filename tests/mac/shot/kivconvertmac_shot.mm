// Takes the README's picture of KivConvertMac: the window with the sample recorder card
// loaded, its folders open and its segments checked. Run under an X server
// (scripts/mac-screenshot); not a test.
#import <AppKit/AppKit.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cardfolder.h"
#include "macui.h"
#include "maincontroller.h"
#include "mainwindow.h"

static std::string gCard;

static NSInteger ChooseCard(NSSavePanel* panel, NSString** path)
{
    (void)panel;
    *path = [NSString stringWithUTF8String:gCard.c_str()];
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <picture.png> <card folder>\n", argv[0]);
        return 2;
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];

    // The card's path shows in the Location column: the caller gives a folder that reads well
    // on any machine, not one of the build's.
    gCard = argv[2];
    std::error_code ec;
    std::filesystem::remove_all(gCard, ec);
    std::filesystem::create_directories(gCard);
    CARD_SPEC card = CardSampleRecorder();
    card.folders[0].name = "DAY1 EXT FARM";
    card.folders[1].name = "DAY2 INT KITCHEN";
    if (!CardWrite(gCard, card))
        return 1;

    MainWindowController* c = MacMainWindowLoad([MainWindowController class]);
    MacPanelSetAnswer(ChooseCard);
    [c onSourceFolder:nil];
    [c onSelectAll:nil];
    [c->outlineSourceFiles expandItem:nil expandChildren:YES];
    for (NSInteger i = 0; i < [c->outlineSourceFiles numberOfRows]; i++)
        [c->outlineSourceFiles expandItem:[c->outlineSourceFiles itemAtRow:i]];

    NSWindow* window = [c window];
    [window display];
    [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:1.0]];
    const NSRect frame = [window frame];
    const NSRect screen = [[window screen] frame];
    char command[2048];
    snprintf(command, sizeof command, "import -window root -crop %dx%d+%d+%d +repage '%s'", (int)NSWidth(frame),
             (int)NSHeight(frame), (int)NSMinX(frame), (int)(NSHeight(screen) - NSMaxY(frame)), argv[1]);
    const int status = system(command);
    [pool release];
    return status == 0 ? 0 : 1;
}
