#import "maincontroller.h"

#include "disk.h"
#include "kivmain.h"
#include "macitems.h"
#include "macui.h"

MainWindowController* TheMainWindowController = nil;

// The identifier of the check column, which is also the segment property it shows.
static NSString* const kSelectedColumn = @"Selected";

// A radio matrix shows the row of its value; a value without a row (a settings file may
// hold anything) selects no row rather than a wrong one.
static void RadioLoad(NSMatrix* matrix, int32_t value)
{
    if (value >= 0 && value < [matrix numberOfRows])
        [matrix selectCellAtRow:value column:0];
    else
        [matrix deselectAllCells];
}

// The selected row into *value; with no row selected the value stays as it was.
static void RadioStore(NSMatrix* matrix, int32_t* value)
{
    const NSInteger row = [matrix selectedRow];
    if (row >= 0 && [[matrix selectedCell] state] != 0)
        *value = (int32_t)row;
}

@implementation MainWindowController

- (id)init
{
    if (TheMainWindowController) {
        [self release];
        return [TheMainWindowController retain];
    }
    self = [super initWithWindow:nil];
    if (!self)
        return nil;
    SettingsLoadDefault(&settings);
    aborting = 0;
    progressmax = 0;
    tree = [[TreeListItem alloc] init];
    TheMainWindowController = self;
    return self;
}

- (void)dealloc
{
    // A second controller that init gave up for the first one must not unregister it.
    if (TheMainWindowController == self)
        TheMainWindowController = nil;
    [tree release];
    [super dealloc];
}

- (void)awakeFromNib
{
    [[self window] setDelegate:self];
    [outlineSourceFiles setDataSource:self];
    [self updateTree];
    [self updateAll];
}

- (void)windowWillClose:(NSNotification*)notification
{
    (void)notification;
    SettingsSaveDefault(&settings);
    [NSApp terminate:self];
}

- (NSString*)stringForButton:(int)index
{
    char text[512];
    SettingsButtonText(&settings, index, text, sizeof text);
    return MacString(text, [NSString defaultCStringEncoding]);
}

- (void)updateLabels
{
    id buttons[6] = {buttonOutType, buttonTimecode, buttonOutName, buttonTrackEnable, buttonSRC, buttonFileSize};
    for (int i = 0; i < 6; i++)
        [buttons[i] setTitle:[self stringForButton:i]];
}

- (void)updateTree
{
    [tree clear];
    TreeListItem* current = nil;
    FOLDER* currentFolder = NULL;
    const int count = DiskSegmentCount();
    for (int i = 0; i < count;) {
        DISK* d = NULL;
        FOLDER* f = NULL;
        int folderNum = 0, segNum = 0;
        if (!DiskSegmentByIndex(i, &d, &f, &folderNum, &segNum))
            break;
        if (!current || f != currentFolder) {
            // Another folder (of this disk or the next) starts here.
            TreeListItem* item = [[TreeListItem alloc] init];
            [item setCString:DiskSegmentProperty(i, "Folder") forColumn:@"Segment"];
            [item setDataValue:-1];
            [tree addChild:item];
            [item release];
            current = item;
            currentFolder = f;
            continue;
        }
        TreeListItem* item = [[TreeListItem alloc] init];
        static const char* const columns[] = {"Transmitter", "Start", "End", "Duration", "Location"};
        [item setCString:DiskSegmentProperty(i, "Name") forColumn:@"Segment"];
        for (const char* column : columns)
            [item setCString:DiskSegmentProperty(i, column) forColumn:[NSString stringWithUTF8String:column]];
        [item setDataValue:i];
        [current addChild:item];
        [item release];
        i++;
    }
}

- (void)updateSourceList
{
    [self updateTree];
    [outlineSourceFiles reloadData];
    [buttonSRC setEnabled:DiskSarnCount() == 0];
}

- (void)updateDestList
{
    if (settings.outpath[0])
        [destFolder setStringValue:MacString(settings.outpath, NSUTF8StringEncoding)];
    else
        [destFolder setStringValue:@"Not assigned"];
}

- (void)updateAll
{
    [self updateLabels];
    [self updateSourceList];
    [self updateDestList];
}

- (unsigned)bitmapFromMatrix:(NSMatrix*)matrix
{
    unsigned mask = 0;
    NSArray* cells = [matrix cells];
    for (NSUInteger n = 0; n < [cells count] && n < 32; n++)
        if ([[cells objectAtIndex:n] state] != 0)
            mask |= 1u << n;
    return mask;
}

- (void)bitmap:(unsigned)mask toMatrix:(NSMatrix*)matrix
{
    NSArray* cells = [matrix cells];
    for (NSUInteger n = 0; n < [cells count] && n < 32; n++)
        [[cells objectAtIndex:n] setState:((mask >> n) & 1) ? 1 : 0];
    [matrix setNeedsDisplay:YES];
}

// Option sheets.

- (IBAction)onOutType:(id)sender
{
    (void)sender;
    [self showOptionSheet:panelOutType];
}

- (IBAction)onTimecode:(id)sender
{
    (void)sender;
    [self showOptionSheet:panelTimecode];
}

- (IBAction)onOutName:(id)sender
{
    (void)sender;
    [self showOptionSheet:panelOutName];
}

- (IBAction)onFileSize:(id)sender
{
    (void)sender;
    [self showOptionSheet:panelFileSize];
}

- (IBAction)onSRC:(id)sender
{
    (void)sender;
    [self showOptionSheet:panelSRC];
}

- (IBAction)onTrackEnable:(id)sender
{
    (void)sender;
    [self showOptionSheet:panelTrackEnable];
}

- (void)showOptionSheet:(NSWindow*)panel
{
    currentSheet = panel;
    RadioLoad(radioOutType, settings.outtype);
    RadioLoad(radioPolyLimit, settings.polylimit);
    RadioLoad(radioBitDepth, settings.bitdepth);
    [checkForce48K setState:settings.force48k != 0 ? 1 : 0];
    RadioLoad(radioTimecode, settings.timecode);
    RadioLoad(radioOutName, settings.outname);
    [self bitmap:(unsigned)settings.tracks toMatrix:matrixTracks];
    RadioLoad(radioSRC, settings.src);
    RadioLoad(radioFileSize, settings.filesize);
    [textTimecodeOffset setIntValue:settings.tcoffset];
    MacSheetBegin(panel, [self window], nil, NULL);
}

- (IBAction)onPanelOk:(id)sender
{
    (void)sender;
    MacSheetEnd(currentSheet, 1);
    [currentSheet orderOut:self];
    RadioStore(radioOutType, &settings.outtype);
    RadioStore(radioBitDepth, &settings.bitdepth);
    RadioStore(radioPolyLimit, &settings.polylimit);
    RadioStore(radioSRC, &settings.src);
    RadioStore(radioTimecode, &settings.timecode);
    settings.tcoffset = [textTimecodeOffset intValue];
    RadioStore(radioFileSize, &settings.filesize);
    RadioStore(radioOutName, &settings.outname);
    settings.force48k = [checkForce48K state] != 0 ? 1 : 0;
    settings.tracks = (int32_t)[self bitmapFromMatrix:matrixTracks];
    [self updateLabels];
    [self updateDestList];
}

- (IBAction)onPanelCancel:(id)sender
{
    (void)sender;
    MacSheetEnd(currentSheet, 0);
    [currentSheet orderOut:self];
}

- (IBAction)onTracksSelectAll:(id)sender
{
    (void)sender;
    [self bitmap:~0u toMatrix:matrixTracks];
}

- (IBAction)onTracksDeselectAll:(id)sender
{
    (void)sender;
    [self bitmap:0 toMatrix:matrixTracks];
}

// Panels.

// A path that does not fit the engine's path fields is refused: cut, it would name
// another folder or file.
- (BOOL)copyPath:(NSString*)path into:(char*)buf size:(int)size
{
    if (MacCopyUTF8(path, buf, size) == 0)
        return YES;
    NSAlert* alert = [[[NSAlert alloc] init] autorelease];
    [alert setMessageText:@"Path too long"];
    [alert setInformativeText:[NSString stringWithFormat:@"The path is longer than %d bytes and cannot be used:\n%@",
                                                         size - 1, path ? path : @""]];
    [alert addButtonWithTitle:@"OK"];
    MacAlertRun(alert);
    return NO;
}

// A settings file that could not be read or written is said so: a save that did not reach
// the disk must not pass for done.
- (void)reportSettingsFile:(NSString*)what path:(NSString*)path
{
    NSAlert* alert = [[[NSAlert alloc] init] autorelease];
    [alert setAlertStyle:NSCriticalAlertStyle];
    [alert setMessageText:@"Error"];
    [alert setInformativeText:[NSString stringWithFormat:@"%@ <%@>", what, path ? path : @""]];
    [alert addButtonWithTitle:@"OK"];
    MacAlertRun(alert);
}

- (void)chooseFolder:(id)sender didEndSelector:(SEL)selector
{
    (void)sender;
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    [panel setCanChooseDirectories:YES];
    [panel setCanChooseFiles:NO];
    currentSheet = panel;
    MacPanelBegin(panel, nil, [self window], self, selector);
}

- (IBAction)onSourceFolder:(id)sender
{
    [self chooseFolder:sender didEndSelector:@selector(sourcePanelDidEnd:returnCode:contextInfo:)];
}

- (void)sourcePanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context
{
    (void)context;
    if (code != 1)
        return;
    CommandFlagsReset();
    cmdFlags.listing = 1;
    if (![self copyPath:MacPanelPath(panel) into:cmdFlags.inputPath size:sizeof cmdFlags.inputPath])
        return;
    cmdFlags.settings = settings;
    KIVmain();
    [self updateSourceList];
    [self updateDestList];
}

- (IBAction)onDestFolder:(id)sender
{
    [self chooseFolder:sender didEndSelector:@selector(destPanelDidEnd:returnCode:contextInfo:)];
}

- (void)destPanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context
{
    (void)context;
    if (code != 1)
        return;
    char path[KIV_PATH_MAX];
    if ([self copyPath:MacPanelPath(panel) into:path size:sizeof path])
        SettingsSetOutPath(&settings, path);
    [self updateDestList];
}

- (IBAction)onLoadSettings:(id)sender
{
    (void)sender;
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    // The panel may be one shared instance that chose folders before.
    [panel setCanChooseDirectories:NO];
    [panel setCanChooseFiles:YES];
    currentSheet = panel;
    MacPanelBegin(panel, [NSArray arrayWithObject:@"ini"], [self window], self,
                  @selector(loadPanelDidEnd:returnCode:contextInfo:));
}

- (void)loadPanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context
{
    (void)context;
    if (code != 1)
        return;
    char path[KIV_PATH_MAX];
    if (![self copyPath:MacPanelPath(panel) into:path size:sizeof path])
        return;
    if (SettingsLoad(&settings, path) != 0)
        [self reportSettingsFile:@"Unable to read settings file" path:MacPanelPath(panel)];
    [self updateLabels];
    [self updateDestList];
}

- (IBAction)onSaveSettings:(id)sender
{
    (void)sender;
    NSSavePanel* panel = [NSSavePanel savePanel];
    [panel setRequiredFileType:@"ini"];
    currentSheet = panel;
    MacPanelBegin(panel, nil, [self window], self, @selector(savePanelDidEnd:returnCode:contextInfo:));
}

- (void)savePanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context
{
    (void)context;
    if (code != 1)
        return;
    char path[KIV_PATH_MAX];
    if ([self copyPath:MacPanelPath(panel) into:path size:sizeof path] && SettingsSave(&settings, path) != 0)
        [self reportSettingsFile:@"Unable to write settings file" path:MacPanelPath(panel)];
}

// Source list commands.

- (IBAction)onRemoveAll:(id)sender
{
    (void)sender;
    DiskResetAll();
    [self updateAll];
}

- (IBAction)onSelectAll:(id)sender
{
    (void)sender;
    DiskSegmentSelectAll();
    [self updateAll];
}

- (IBAction)onClearAll:(id)sender
{
    (void)sender;
    DiskSegmentUnselectAll();
    [self updateAll];
}

- (IBAction)onTimecodeEnter:(id)sender
{
    (void)sender;
}

// The conversion.

- (IBAction)onTranslate:(id)sender
{
    (void)sender;
    [textStartTime validateEditing];
    [textEndTime validateEditing];

    MacSheetBegin(panelProgress, [self window], nil, NULL);
    [progress setMaxValue:100];
    [progress setDoubleValue:0];
    [progress display];

    progressmax = 0;
    aborting = 0;

    session = [NSApp beginModalSessionForWindow:panelProgress];
    [NSApp runModalSession:session];

    CommandFlagsReset();
    MacCutUTF8([textStartTime stringValue], cmdFlags.startTimecode, sizeof cmdFlags.startTimecode);
    MacCutUTF8([textEndTime stringValue], cmdFlags.endTimecode, sizeof cmdFlags.endTimecode);
    cmdFlags.convert = 1;
    cmdFlags.settings = settings;

    KIVmain();

    [NSApp endModalSession:session];
    session = 0;
    MacSheetEnd(panelProgress, 0);
    [panelProgress orderOut:self];
}

- (IBAction)onStop:(id)sender
{
    (void)sender;
    aborting = 1;
}

// The outline's data source; the item nil is the root.

- (TreeListItem*)itemOrRoot:(id)item
{
    return item ? (TreeListItem*)item : tree;
}

- (NSInteger)outlineView:(NSOutlineView*)view numberOfChildrenOfItem:(id)item
{
    (void)view;
    return [[self itemOrRoot:item] count];
}

- (id)outlineView:(NSOutlineView*)view child:(NSInteger)index ofItem:(id)item
{
    (void)view;
    return [[self itemOrRoot:item] objectAtIndex:(unsigned)index];
}

- (BOOL)outlineView:(NSOutlineView*)view isItemExpandable:(id)item
{
    (void)view;
    return [[self itemOrRoot:item] dataValue] < 0;
}

- (id)outlineView:(NSOutlineView*)view objectValueForTableColumn:(NSTableColumn*)column byItem:(id)item
{
    (void)view;
    TreeListItem* node = [self itemOrRoot:item];
    NSString* identifier = [column identifier];
    if (![identifier isEqual:kSelectedColumn])
        return [node valueForColumn:identifier];
    if ([node dataValue] >= 0) {
        char property[64];
        MacCutUTF8(identifier, property, sizeof property);
        return MacString(DiskSegmentProperty([node dataValue], property), NSUTF8StringEncoding);
    }
    // A folder: checked when all its segments are, mixed when both kinds are there.
    int value = 0;
    bool seenOn = false, seenOff = false;
    for (TreeListItem* child in [node children]) {
        const bool on = DiskSegmentProperty([child dataValue], "Selected")[0] == '1';
        seenOn = seenOn || on;
        seenOff = seenOff || !on;
        if (seenOn && seenOff) {
            value = -1;
            break;
        }
        value = on ? 1 : 0;
    }
    return [NSNumber numberWithInt:value];
}

- (void)outlineView:(NSOutlineView*)view setObjectValue:(id)value forTableColumn:(NSTableColumn*)column byItem:(id)item
{
    if (![[column identifier] isEqual:kSelectedColumn])
        return;
    TreeListItem* node = [self itemOrRoot:item];
    const char* selected = [value boolValue] ? "1" : "0";
    if ([node dataValue] >= 0) {
        DiskSegmentPropertySet([node dataValue], "Selected", selected);
        [view reloadItem:[node parent]];
        return;
    }
    for (TreeListItem* child in [node children])
        DiskSegmentPropertySet([child dataValue], "Selected", selected);
    [view reloadItem:node reloadChildren:YES];
}

- (void)tableView:(NSTableView*)view setObjectValue:(id)value forTableColumn:(NSTableColumn*)column row:(NSInteger)row
{
    (void)view;
    if ([[column identifier] isEqual:kSelectedColumn])
        DiskSegmentPropertySet((int)row, "Selected", [value boolValue] ? "1" : "0");
}

@end
