// The source outline: cards added through the Add Source panel, their folders and segments
// with their texts, the checks of segments and folders, and the sample-rate button.
#import "mac_testkit.h"

#include "disk.h"
#include "macitems.h"
#include "mainwindow.h"
#include "scratch.h"

namespace {

NSOutlineView* Outline()
{
    return Ctl()->outlineSourceFiles;
}

NSTableColumn* Column(NSString* identifier)
{
    return [Outline() tableColumnWithIdentifier:identifier];
}

// What the outline shows in a column for an item.
id Shown(id item, NSString* column)
{
    return [[Outline() dataSource] outlineView:Outline() objectValueForTableColumn:Column(column) byItem:item];
}

std::string Text(id item, NSString* column)
{
    return Str(Shown(item, column));
}

int FolderCheck(id folder)
{
    return [Shown(folder, @"Selected") intValue];
}

// A click on an item's check box: the outline hands the data source the new value.
void Check(id item, bool on)
{
    [[Outline() dataSource] outlineView:Outline()
                         setObjectValue:[NSNumber numberWithBool:on]
                         forTableColumn:Column(@"Selected")
                                 byItem:item];
}

id Root(int index)
{
    return [[Outline() dataSource] outlineView:Outline() child:index ofItem:nil];
}

int Children(id item)
{
    return (int)[[Outline() dataSource] outlineView:Outline() numberOfChildrenOfItem:item];
}

id Child(id item, int index)
{
    return [[Outline() dataSource] outlineView:Outline() child:index ofItem:item];
}

CARD_SPEC SampleCard()
{
    CARD_SPEC card = CardSampleRecorder();
    card.folders[0].name = "D\xC9J\xC0 VU";  // ISO Latin-1 bytes
    return card;
}

TEST_F(MacWindow, AddedCardShowsItsFoldersAndSegments)
{
    TestWindowController* c = Ctl();
    EXPECT_TRUE([c->buttonSRC isEnabled]);
    AddCard(root, SampleCard());
    const std::string location = JoinPath(root, "card");
    EXPECT_EQ(gSeen.panels, std::vector<std::string>{"open dirs"});
    EXPECT_TRUE(gSeen.alertTitles.empty()) << gSeen.alertTexts[0];

    ASSERT_EQ(Children(nil), 2);
    id day1 = Root(0), day2 = Root(1);
    EXPECT_EQ(Text(day1, @"Segment"), "D\xC3\x89J\xC3\x80 VU");
    EXPECT_EQ(Text(day2, @"Segment"), "DAY2_FOLDER_NAME_OF_THIRTY_TWO_");
    EXPECT_TRUE([[Outline() dataSource] outlineView:Outline() isItemExpandable:day1]);
    ASSERT_EQ(Children(day1), 3);
    ASSERT_EQ(Children(day2), 1);
    const char* names[3] = {"Segment 1", "Segment 2", "Segment 4"};
    for (int i = 0; i < 3; i++) {
        id segment = Child(day1, i);
        EXPECT_EQ(Text(segment, @"Segment"), names[i]);
        EXPECT_EQ(Text(segment, @"Location"), location);
        EXPECT_EQ([segment dataValue], i);
        EXPECT_FALSE([[Outline() dataSource] outlineView:Outline() isItemExpandable:segment]);
    }
    EXPECT_EQ(Text(Child(day1, 0), @"Start"), "10:00:00:00");
    EXPECT_EQ(Text(Child(day2, 0), @"Segment"), "Segment 1");
    EXPECT_EQ([Child(day2, 0) dataValue], 3);

    // The outline view itself shows the rows once the folders are open.
    [Outline() expandItem:day1];
    [Outline() expandItem:day2];
    EXPECT_EQ([Outline() numberOfRows], 6);
    EXPECT_EQ([Outline() itemAtRow:4], day2);

    // A recorder card offers no sample-rate conversion; an empty list does again.
    EXPECT_FALSE([c->buttonSRC isEnabled]);
    Click("Remove All");
    EXPECT_EQ(Children(nil), 0);
    EXPECT_EQ(DiskSegmentCount(), 0);
    EXPECT_TRUE([c->buttonSRC isEnabled]);
}

TEST_F(MacWindow, TwoCardsListTheirFoldersInTableOrder)
{
    AddCard(JoinPath(root, "a"), SampleCard());
    AddCard(JoinPath(root, "b"), CardSampleRecorder());
    ASSERT_EQ(Children(nil), 4);
    const char* folders[4] = {"D\xC3\x89J\xC3\x80 VU", "DAY2_FOLDER_NAME_OF_THIRTY_TWO_", "DAY1",
                              "DAY2_FOLDER_NAME_OF_THIRTY_TWO_"};
    const int counts[4] = {3, 1, 3, 1};
    int index = 0;
    for (int f = 0; f < 4; f++) {
        id folder = Root(f);
        EXPECT_EQ(Text(folder, @"Segment"), folders[f]);
        ASSERT_EQ(Children(folder), counts[f]);
        for (int s = 0; s < counts[f]; s++, index++) {
            EXPECT_EQ([Child(folder, s) dataValue], index);
            EXPECT_EQ(Text(Child(folder, s), @"Location"), JoinPath(JoinPath(root, f < 2 ? "a" : "b"), "card"));
        }
    }
}

TEST_F(MacWindow, FolderCheckFollowsItsSegments)
{
    AddCard(root, SampleCard());
    Click("Clear All");  // builds the list again: items are taken after it
    id day1 = Root(0), day2 = Root(1);
    EXPECT_EQ(FolderCheck(day1), 0);
    EXPECT_EQ(Text(Child(day1, 0), @"Selected"), "0");

    Check(Child(day1, 1), true);
    EXPECT_EQ(Text(Child(day1, 1), @"Selected"), "1");
    EXPECT_STREQ(DiskSegmentProperty(1, "Selected"), "1");
    EXPECT_EQ(FolderCheck(day1), -1);  // mixed

    // Checking a mixed folder checks every segment in it, and only there.
    Check(day1, true);
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(DiskSegmentProperty(i, "Selected"), "1") << i;
    EXPECT_STREQ(DiskSegmentProperty(3, "Selected"), "0");
    EXPECT_EQ(FolderCheck(day1), 1);
    EXPECT_EQ(FolderCheck(day2), 0);

    Check(Child(day1, 2), false);  // the last one off: mixed, not unchecked
    EXPECT_EQ(FolderCheck(day1), -1);
    Check(day1, false);
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(DiskSegmentProperty(i, "Selected"), "0") << i;
    EXPECT_EQ(FolderCheck(day1), 0);

    Check(Child(day2, 0), true);
    EXPECT_EQ(FolderCheck(day2), 1);
    Click("Select All");
    EXPECT_EQ(FolderCheck(Root(0)), 1);
    EXPECT_EQ(FolderCheck(Root(1)), 1);
    Click("Clear All");
    EXPECT_EQ(FolderCheck(Root(1)), 0);

    // A folder without segments shows unchecked.
    TreeListItem* empty = [[[TreeListItem alloc] init] autorelease];
    [empty setDataValue:-1];
    EXPECT_EQ(FolderCheck(empty), 0);
}

TEST_F(MacWindow, TooLongSourcePathIsRefused)
{
    // Every engine run writes its banner into info.txt of the working folder.
    const long long info = FileSize("info.txt");
    const std::string longPath = "/" + std::string(1023, 's');
    PanelAnswer(1, longPath);
    Click("Add Source...");
    ASSERT_EQ(gSeen.alertTitles.size(), 1u);
    EXPECT_EQ(gSeen.alertTitles[0], "Path too long");
    EXPECT_EQ(DiskSegmentCount(), 0);
    EXPECT_EQ(FileSize("info.txt"), info);  // the engine did not run

    AddCard(root, CardSampleRecorder());
    Click("Remove All");
    ASSERT_GT(FileSize("info.txt"), info);
    const long long after = FileSize("info.txt");
    PanelAnswer(0, JoinPath(root, "card"));  // a cancelled panel does not run it either
    Click("Add Source...");
    EXPECT_EQ(FileSize("info.txt"), after);
    EXPECT_EQ(DiskSegmentCount(), 0);
}

TEST(MacTreeListItem, ColumnsNeverSetAreEmpty)
{
    TreeListItem* item = [[TreeListItem alloc] init];
    EXPECT_EQ(Str([item valueForColumn:@"Transmitter"]), "");
    [item setCString:"Caf\xE9" forColumn:@"Segment"];
    EXPECT_EQ(Str([item valueForColumn:@"Segment"]), "Caf\xC3\xA9");
    TreeListItem* child = [[TreeListItem alloc] init];
    [item addChild:child];
    [child release];
    EXPECT_EQ([item count], 1u);
    EXPECT_EQ([child parent], item);
    [item clear];
    EXPECT_EQ([item count], 0u);
    EXPECT_EQ(Str([item valueForColumn:@"Segment"]), "");
    [item release];
}

}  // namespace
