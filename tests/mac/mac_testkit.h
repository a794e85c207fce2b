// Driving KivConvertMac's window in-process, as a user would: its buttons are clicked, its
// radio cells and check boxes set, the file panels and alerts answered through the seams of
// macui.h. One window per test program (the controller is the only one); every test starts
// with an empty source list and default settings.
#ifndef KIV_MAC_TESTKIT_H
#define KIV_MAC_TESTKIT_H

#import <AppKit/AppKit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardfolder.h"
#include "maincontroller.h"
#include "settings.h"

// The window's controller, which clicks Stop at its stopAtUpdate-th progress update (1-based;
// 0 never) as a user watching the progress sheet would, and notes at each update whether the
// progress sheet was up, over the window, and the only window taking input.
@interface TestWindowController : MainWindowController {
@public
    long stopAtUpdate;
    long updates;
    long updatesWithSheet;
}
@end

TestWindowController* Ctl();

// What the window showed: every alert (its title and text) and every panel it opened.
struct MAC_SEEN {
    std::vector<std::string> alertTitles, alertTexts;
    std::vector<std::string> panels;  // "open dirs", "open files ini", "save ini"
};
extern MAC_SEEN gSeen;

// The answer the next panels get: their return code and the chosen path.
void PanelAnswer(NSInteger code, const std::string& path);

// Settings and the Preferences folder as they were when the window opened.
extern SETTINGS gStartupSettings;
extern std::string gStartupCaptions[6];
extern std::string gStartupDest;
extern std::string gPreferencesFolder;  // where the test program put kivconvert.ini

// The button titled title inside view (searched through its subviews); fails the test when
// there is none.
NSButton* ButtonTitled(NSView* view, const std::string& title);
// Clicks the window's button titled title (or one on a sheet).
void Click(const std::string& title);
void Click(NSWindow* window, const std::string& title);
// Clicks a radio cell / check box cell.
void ClickCell(NSMatrix* matrix, int row, int column);

std::string Str(NSString* s);
std::string LogText();

// Writes card into <root>/card and adds it through the Add Source panel.
void AddCard(const std::string& root, const CARD_SPEC& card);

// A fresh window state for each test: no sources, default settings shown, no alerts or
// panels seen, the log empty.
class MacWindow : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override;
    void TearDown() override;
};

#endif
