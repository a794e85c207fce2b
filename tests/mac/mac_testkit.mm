#import "mac_testkit.h"

#include <filesystem>

#include "disk.h"
#include "macui.h"
#include "scratch.h"

@implementation TestWindowController

- (int32_t)GUIProgressUpdate:(uint64_t)position withMessage:(const char*)text
{
    updates++;
    if (MacSheetOf([self window]) == panelProgress && [panelProgress isVisible] && [NSApp modalWindow] == panelProgress)
        updatesWithSheet++;
    if (stopAtUpdate > 0 && updates == stopAtUpdate)
        [ButtonTitled([panelProgress contentView], "Stop") performClick:nil];
    return [super GUIProgressUpdate:position withMessage:text];
}

@end

MAC_SEEN gSeen;
SETTINGS gStartupSettings;
std::string gStartupCaptions[6];
std::string gStartupDest;
std::string gPreferencesFolder;

static NSInteger gPanelCode = 0;
static std::string gPanelPath;

TestWindowController* Ctl()
{
    return (TestWindowController*)TheMainWindowController;
}

std::string Str(NSString* s)
{
    return s ? std::string([s UTF8String]) : std::string("<nil>");
}

static NSInteger AnswerPanel(NSSavePanel* panel, NSString** path)
{
    std::string kind;
    if ([panel isKindOfClass:[NSOpenPanel class]]) {
        NSOpenPanel* open = (NSOpenPanel*)panel;
        kind = std::string("open") + ([open canChooseDirectories] ? " dirs" : "") +
               ([open canChooseFiles] ? " files" : "");
    } else {
        kind = "save";
    }
    if ([panel requiredFileType] && [[panel requiredFileType] length])
        kind += " " + Str([panel requiredFileType]);
    gSeen.panels.push_back(kind);
    *path = [NSString stringWithUTF8String:gPanelPath.c_str()];
    return gPanelCode;
}

static NSInteger AnswerAlert(NSAlert* alert)
{
    gSeen.alertTitles.push_back(Str([alert messageText]));
    gSeen.alertTexts.push_back(Str([alert informativeText]));
    return NSAlertFirstButtonReturn;
}

void PanelAnswer(NSInteger code, const std::string& path)
{
    gPanelCode = code;
    gPanelPath = path;
}

static NSButton* FindButton(NSView* view, NSString* title)
{
    for (NSView* sub in [view subviews]) {
        if ([sub isKindOfClass:[NSButton class]] && [[(NSButton*)sub title] isEqual:title])
            return (NSButton*)sub;
        if (NSButton* found = FindButton(sub, title))
            return found;
    }
    return nil;
}

NSButton* ButtonTitled(NSView* view, const std::string& title)
{
    NSButton* button = FindButton(view, [NSString stringWithUTF8String:title.c_str()]);
    EXPECT_TRUE(button != nil) << "no button " << title;
    return button;
}

void Click(NSWindow* window, const std::string& title)
{
    [ButtonTitled([window contentView], title) performClick:nil];
}

void Click(const std::string& title)
{
    Click([Ctl() window], title);
}

void ClickCell(NSMatrix* matrix, int row, int column)
{
    if ([matrix mode] == NSRadioModeMatrix)
        [matrix selectCellAtRow:row column:column];
    else
        [[matrix cellAtRow:row column:column] setNextState];
}

std::string LogText()
{
    return Str([Ctl()->messages string]);
}

void AddCard(const std::string& root, const CARD_SPEC& card)
{
    const std::string folder = JoinPath(root, "card");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(CardWrite(folder, card));
    PanelAnswer(1, folder);
    Click("Add Source...");
}

void MacWindow::SetUp()
{
    root = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    gSeen = MAC_SEEN();
    MacPanelSetAnswer(AnswerPanel);
    MacAlertSetAnswer(AnswerAlert);
    PanelAnswer(0, "");
    TestWindowController* c = Ctl();
    c->stopAtUpdate = 0;
    c->updates = 0;
    c->updatesWithSheet = 0;
    c->aborting = 0;
    SettingsInit(&c->settings);
    Click("Remove All");
    [c GUILogClear];
    [c->textStartTime setStringValue:@""];
    [c->textEndTime setStringValue:@""];
}

void MacWindow::TearDown()
{
    DiskResetAll();
    EXPECT_EQ(MacSheetOf([Ctl() window]), nil) << "a sheet was left open";
}
