// The controller of KivConvertMac's one window: the converter settings and their option
// sheets, the source outline with its checks, the file panels, and the conversion run
// through the engine with its progress sheet. It is also what the engine's callbacks
// (maccallbacks.mm) talk to. Its outlets are filled by the window layout (mainwindow.h).
#ifndef KIV_MAINCONTROLLER_H
#define KIV_MAINCONTROLLER_H

#import <AppKit/AppKit.h>

#include "settings.h"

@class TreeListItem;

@interface MainWindowController : NSWindowController {
@public
    id panelOutType;
    id panelOutName;
    id panelTimecode;
    id panelSRC;
    id panelFileSize;
    id panelTrackEnable;
    id panelProgress;
    id buttonOutType;
    id buttonTimecode;
    id buttonOutName;
    id buttonTrackEnable;
    id buttonSRC;
    id buttonFileSize;
    id radioOutType;
    id radioBitDepth;
    id radioPolyLimit;
    id checkForce48K;
    id radioSRC;
    id radioTimecode;
    id radioFileSize;
    id matrixTracks;
    id radioOutName;
    NSTextField* textTimecodeOffset;
    NSOutlineView* outlineSourceFiles;
    NSProgressIndicator* progress;
    NSTextField* textProgress;
    NSTextView* messages;
    NSTextField* summary;
    NSTextField* textStartTime;
    NSTextField* textEndTime;
    NSTextField* destFolder;
    NSWindow* currentSheet;
    NSTask* task;
    SETTINGS settings;
    uint64_t progressmax;
    int32_t aborting;
    NSModalSession session;
    TreeListItem* tree;
}

// Life cycle and refresh.
- (id)init;
- (void)dealloc;
- (void)awakeFromNib;
- (void)windowWillClose:(NSNotification*)notification;
- (NSString*)stringForButton:(int)index;
- (void)updateLabels;
- (void)updateTree;
- (void)updateSourceList;
- (void)updateDestList;
- (void)updateAll;
- (unsigned)bitmapFromMatrix:(NSMatrix*)matrix;
- (void)bitmap:(unsigned)mask toMatrix:(NSMatrix*)matrix;

// Option sheets.
- (IBAction)onOutType:(id)sender;
- (IBAction)onTimecode:(id)sender;
- (IBAction)onOutName:(id)sender;
- (IBAction)onFileSize:(id)sender;
- (IBAction)onSRC:(id)sender;
- (IBAction)onTrackEnable:(id)sender;
- (void)showOptionSheet:(NSWindow*)panel;
- (IBAction)onPanelOk:(id)sender;
- (IBAction)onPanelCancel:(id)sender;
- (IBAction)onTracksSelectAll:(id)sender;
- (IBAction)onTracksDeselectAll:(id)sender;

// Panels.
- (void)chooseFolder:(id)sender didEndSelector:(SEL)selector;
- (IBAction)onSourceFolder:(id)sender;
- (void)sourcePanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context;
- (IBAction)onDestFolder:(id)sender;
- (void)destPanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context;
- (IBAction)onLoadSettings:(id)sender;
- (void)loadPanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context;
- (IBAction)onSaveSettings:(id)sender;
- (void)savePanelDidEnd:(NSSavePanel*)panel returnCode:(NSInteger)code contextInfo:(void*)context;

// Source list commands and the conversion.
- (IBAction)onRemoveAll:(id)sender;
- (IBAction)onSelectAll:(id)sender;
- (IBAction)onClearAll:(id)sender;
- (IBAction)onTimecodeEnter:(id)sender;
- (IBAction)onTranslate:(id)sender;
- (IBAction)onStop:(id)sender;
@end

// What the engine's callbacks send (maccallbacks.mm).
@interface MainWindowController (EngineCallbacks)
- (void)GUILogClear;
- (void)GUILog:(const char*)text;
- (void)GUIMessageBox:(const char*)text;
- (void)GUIErrorBox:(const char*)text;
- (void)GUIProgressMax:(uint64_t)maximum;
- (int32_t)GUIProgressUpdate:(uint64_t)position withMessage:(const char*)text;
@end

// The one controller, which the engine's callbacks reach; nil before there is one.
extern MainWindowController* TheMainWindowController;

#endif
