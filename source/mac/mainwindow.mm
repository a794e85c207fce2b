#import "mainwindow.h"

#import "macitems.h"
#import "maincontroller.h"

NSString* const kMacOutlineColumns[7] = {@"Selected", @"Segment", @"Transmitter", @"Start",
                                         @"End", @"Duration", @"Location"};

static NSButton* AddButton(NSView* parent, NSRect frame, NSString* title, id target, SEL action)
{
    NSButton* button = [[[NSButton alloc] initWithFrame:frame] autorelease];
    [button setTitle:title];
    [button setBezelStyle:NSRoundedBezelStyle];
    [button setTarget:target];
    [button setAction:action];
    [parent addSubview:button];
    return button;
}

static NSTextField* AddLabel(NSView* parent, NSRect frame, NSString* text)
{
    NSTextField* label = [[[NSTextField alloc] initWithFrame:frame] autorelease];
    [label setStringValue:text];
    [label setEditable:NO];
    [label setSelectable:NO];
    [label setBezeled:NO];
    [label setDrawsBackground:NO];
    [parent addSubview:label];
    return label;
}

static NSTextField* AddField(NSView* parent, NSRect frame)
{
    NSTextField* field = [[[NSTextField alloc] initWithFrame:frame] autorelease];
    [field setEditable:YES];
    [field setBezeled:YES];
    [parent addSubview:field];
    return field;
}

// A matrix of one column of radio buttons (rows in the settings' value order), or of
// check boxes in `columns` columns. An empty selection is allowed: a value with no row
// selects none.
static NSMatrix* AddMatrix(NSView* parent, NSPoint origin, NSArray* titles, int columns, CGFloat cellWidth, bool radio)
{
    NSButtonCell* prototype = [[[NSButtonCell alloc] init] autorelease];
    [prototype setButtonType:radio ? NSRadioButton : NSSwitchButton];
    const int count = (int)[titles count];
    const int rows = (count + columns - 1) / columns;
    NSMatrix* matrix = [[[NSMatrix alloc] initWithFrame:NSMakeRect(origin.x, origin.y, cellWidth * columns, 22 * rows)
                                                   mode:radio ? NSRadioModeMatrix : NSHighlightModeMatrix
                                              prototype:prototype
                                           numberOfRows:rows
                                        numberOfColumns:columns] autorelease];
    [matrix setCellSize:NSMakeSize(cellWidth, 22)];
    [matrix setAllowsEmptySelection:YES];
    for (int i = 0; i < count; i++)
        [[matrix cellAtRow:i / columns column:i % columns] setTitle:[titles objectAtIndex:i]];
    [matrix sizeToCells];
    [matrix deselectAllCells];
    [parent addSubview:matrix];
    return matrix;
}

// An option sheet with OK and Cancel at its foot.
static NSPanel* MakeSheet(NSString* title, NSSize size, id controller)
{
    NSPanel* sheet = [[NSPanel alloc] initWithContentRect:NSMakeRect(0, 0, size.width, size.height)
                                                styleMask:NSTitledWindowMask
                                                  backing:NSBackingStoreBuffered
                                                    defer:NO];
    [sheet setTitle:title];
    [sheet setReleasedWhenClosed:NO];
    NSView* content = [sheet contentView];
    AddButton(content, NSMakeRect(size.width - 100, 12, 84, 28), @"OK", controller, @selector(onPanelOk:));
    AddButton(content, NSMakeRect(size.width - 196, 12, 84, 28), @"Cancel", controller, @selector(onPanelCancel:));
    return sheet;
}

static NSArray* Titles(const char* const* titles, int count)
{
    NSMutableArray* list = [NSMutableArray array];
    for (int i = 0; i < count; i++)
        [list addObject:[NSString stringWithUTF8String:titles[i]]];
    return list;
}
#define TITLES(table) Titles(table, (int)(sizeof table / sizeof table[0]))

static void BuildSheets(MainWindowController* c)
{
    static const char* const outTypes[] = {"BWF Poly", "BWF Mono", "MP3", "MP3 Mono"};
    static const char* const polyLimits[] = {"No limit", "2 channels", "4 channels", "6 channels", "8 channels"};
    static const char* const bitDepths[] = {"16 bits", "24 bits"};
    static const char* const timecodes[] = {"Pull-up", "Normal", "Pull-down"};
    static const char* const outNames[] = {"Short Sarn style",   "Prefix Scene/Take", "Underscores to dashes",
                                           "Postfix Scene/Take", "Prefix track name", "Postfix track name"};
    static const char* const rates[] = {"32000 Hz", "48000 Hz", "48048 Hz", "44100 Hz"};
    static const char* const sizes[] = {"4 GB", "2 GB", "1 GB", "600 MB"};

    NSPanel* sheet = MakeSheet(@"Output File Type", NSMakeSize(460, 250), c);
    NSView* v = [sheet contentView];
    AddLabel(v, NSMakeRect(16, 214, 120, 20), @"File type");
    c->radioOutType = AddMatrix(v, NSMakePoint(16, 122), TITLES(outTypes), 1, 120, true);
    AddLabel(v, NSMakeRect(160, 214, 120, 20), @"Poly limit");
    c->radioPolyLimit = AddMatrix(v, NSMakePoint(160, 100), TITLES(polyLimits), 1, 120, true);
    AddLabel(v, NSMakeRect(310, 214, 120, 20), @"Bit depth");
    c->radioBitDepth = AddMatrix(v, NSMakePoint(310, 166), TITLES(bitDepths), 1, 120, true);
    c->checkForce48K = AddButton(v, NSMakeRect(16, 60, 420, 22), @"Stamp 48048 Hz files as 48000 Hz", nil, NULL);
    [c->checkForce48K setButtonType:NSSwitchButton];
    c->panelOutType = sheet;

    sheet = MakeSheet(@"Timecode", NSMakeSize(360, 190), c);
    v = [sheet contentView];
    c->radioTimecode = AddMatrix(v, NSMakePoint(16, 100), TITLES(timecodes), 1, 140, true);
    AddLabel(v, NSMakeRect(16, 60, 150, 22), @"Offset (ms)");
    c->textTimecodeOffset = AddField(v, NSMakeRect(170, 60, 100, 22));
    c->panelTimecode = sheet;

    sheet = MakeSheet(@"Output File Name", NSMakeSize(360, 210), c);
    c->radioOutName = AddMatrix([sheet contentView], NSMakePoint(16, 60), TITLES(outNames), 1, 300, true);
    c->panelOutName = sheet;

    sheet = MakeSheet(@"Sample Rate Conversion", NSMakeSize(300, 160), c);
    c->radioSRC = AddMatrix([sheet contentView], NSMakePoint(16, 56), TITLES(rates), 1, 140, true);
    c->panelSRC = sheet;

    sheet = MakeSheet(@"Max File Size", NSMakeSize(300, 160), c);
    c->radioFileSize = AddMatrix([sheet contentView], NSMakePoint(16, 56), TITLES(sizes), 1, 140, true);
    c->panelFileSize = sheet;

    sheet = MakeSheet(@"Track Enable", NSMakeSize(440, 170), c);
    v = [sheet contentView];
    NSMutableArray* tracks = [NSMutableArray array];
    for (int i = 1; i <= 24; i++)
        [tracks addObject:[NSString stringWithFormat:@"%d", i]];
    c->matrixTracks = AddMatrix(v, NSMakePoint(16, 70), tracks, 8, 50, false);
    AddButton(v, NSMakeRect(16, 12, 100, 28), @"Select All", c, @selector(onTracksSelectAll:));
    AddButton(v, NSMakeRect(120, 12, 110, 28), @"Deselect All", c, @selector(onTracksDeselectAll:));
    c->panelTrackEnable = sheet;

    NSPanel* panel = [[NSPanel alloc] initWithContentRect:NSMakeRect(0, 0, 460, 130)
                                                styleMask:NSTitledWindowMask
                                                  backing:NSBackingStoreBuffered
                                                    defer:NO];
    [panel setTitle:@"Converting"];
    [panel setReleasedWhenClosed:NO];
    v = [panel contentView];
    c->summary = AddLabel(v, NSMakeRect(16, 96, 428, 20), @"");
    c->progress = [[[NSProgressIndicator alloc] initWithFrame:NSMakeRect(16, 64, 428, 20)] autorelease];
    [c->progress setIndeterminate:NO];
    [v addSubview:c->progress];
    c->textProgress = AddLabel(v, NSMakeRect(16, 40, 300, 20), @"");
    AddButton(v, NSMakeRect(360, 12, 84, 28), @"Stop", c, @selector(onStop:));
    c->panelProgress = panel;
}

static void BuildWindow(MainWindowController* c, NSWindow* window)
{
    NSView* v = [window contentView];
    const CGFloat width = NSWidth([v frame]);

    AddButton(v, NSMakeRect(20, 612, 130, 28), @"Add Source...", c, @selector(onSourceFolder:));
    AddButton(v, NSMakeRect(156, 612, 110, 28), @"Remove All", c, @selector(onRemoveAll:));
    AddButton(v, NSMakeRect(272, 612, 100, 28), @"Select All", c, @selector(onSelectAll:));
    AddButton(v, NSMakeRect(378, 612, 100, 28), @"Clear All", c, @selector(onClearAll:));
    AddButton(v, NSMakeRect(width - 300, 612, 140, 28), @"Load Settings...", c, @selector(onLoadSettings:));
    AddButton(v, NSMakeRect(width - 154, 612, 134, 28), @"Save Settings...", c, @selector(onSaveSettings:));

    NSScrollView* scroll = [[[NSScrollView alloc] initWithFrame:NSMakeRect(20, 330, width - 40, 272)] autorelease];
    [scroll setHasVerticalScroller:YES];
    [scroll setBorderType:NSBezelBorder];
    NSOutlineView* outline = [[[NSOutlineView alloc] initWithFrame:[[scroll contentView] bounds]] autorelease];
    static const CGFloat widths[7] = {120, 170, 110, 110, 110, 100, 150};
    static NSString* const headers[7] = {@"", @"Segment", @"Transmitter", @"Start", @"End", @"Duration", @"Location"};
    for (int i = 0; i < 7; i++) {
        NSTableColumn* column = [[[NSTableColumn alloc] initWithIdentifier:kMacOutlineColumns[i]] autorelease];
        [column setWidth:widths[i]];
        [[column headerCell] setStringValue:headers[i]];
        [column setEditable:i == 0];
        if (i == 0) {
            NSButtonCell* check = [[[NSButtonCell alloc] init] autorelease];
            [check setButtonType:NSSwitchButton];
            [check setAllowsMixedState:YES];
            [check setTitle:@""];
            [column setDataCell:check];
        }
        [outline addTableColumn:column];
        if (i == 0)
            [outline setOutlineTableColumn:column];
    }
    [scroll setDocumentView:outline];
    [v addSubview:scroll];
    c->outlineSourceFiles = outline;

    const CGFloat optionWidth = (width - 40 - 5 * 6) / 6;
    SEL actions[6] = {@selector(onOutType:), @selector(onTimecode:), @selector(onOutName:),
                      @selector(onTrackEnable:), @selector(onSRC:), @selector(onFileSize:)};
    id* outlets[6] = {&c->buttonOutType, &c->buttonTimecode, &c->buttonOutName,
                      &c->buttonTrackEnable, &c->buttonSRC, &c->buttonFileSize};
    for (int i = 0; i < 6; i++)
        *outlets[i] = AddButton(v, NSMakeRect(20 + i * (optionWidth + 6), 270, optionWidth, 48), @"", c, actions[i]);

    AddButton(v, NSMakeRect(20, 232, 140, 28), @"Output Folder...", c, @selector(onDestFolder:));
    c->destFolder = AddLabel(v, NSMakeRect(170, 236, width - 190, 20), @"");

    TimecodeFormatter* formatter = [[[TimecodeFormatter alloc] init] autorelease];
    AddLabel(v, NSMakeRect(20, 200, 80, 20), @"Start time");
    c->textStartTime = AddField(v, NSMakeRect(100, 198, 120, 24));
    AddLabel(v, NSMakeRect(240, 200, 70, 20), @"End time");
    c->textEndTime = AddField(v, NSMakeRect(310, 198, 120, 24));
    NSTextField* fields[2] = {c->textStartTime, c->textEndTime};
    for (NSTextField* field : fields) {
        [field setFormatter:formatter];
        [field setTarget:c];
        [field setAction:@selector(onTimecodeEnter:)];
    }
    AddButton(v, NSMakeRect(width - 140, 196, 120, 30), @"Convert", c, @selector(onTranslate:));

    NSScrollView* log = [[[NSScrollView alloc] initWithFrame:NSMakeRect(20, 20, width - 40, 166)] autorelease];
    [log setHasVerticalScroller:YES];
    [log setBorderType:NSBezelBorder];
    NSTextView* messages = [[[NSTextView alloc] initWithFrame:[[log contentView] bounds]] autorelease];
    [messages setEditable:NO];
    [log setDocumentView:messages];
    [v addSubview:log];
    c->messages = messages;
}

MainWindowController* MacMainWindowLoad(Class controllerClass)
{
    MainWindowController* controller = [[controllerClass alloc] init];
    NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(60, 80, 1100, 660)
                                                   styleMask:NSTitledWindowMask | NSClosableWindowMask |
                                                             NSMiniaturizableWindowMask
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    [window setTitle:@"KivConvertMac"];
    [window setReleasedWhenClosed:NO];
    BuildSheets(controller);
    BuildWindow(controller, window);
    [controller setWindow:window];
    [window release];
    [controller awakeFromNib];
    [window makeKeyAndOrderFront:nil];
    return controller;
}
