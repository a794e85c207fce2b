// What the window needs of AppKit beyond its controls, in one place:
// - texts at the engine's boundaries (engine bytes to strings that are never nil, strings
//   to the engine's fixed-size fields without silent cuts);
// - sheets as on macOS: begun, they return at once and keep the window from input until
//   they end (GNUstep's own sheets run a modal loop inside their begin);
// - the file panels and alerts, each through a seam that tests can answer.
#ifndef KIV_MACUI_H
#define KIV_MACUI_H

#import <AppKit/AppKit.h>

// The bytes (up to the terminating zero) decoded with encoding; bytes that do not decode
// so are read as ISO Latin-1, which takes every byte. Never nil.
NSString* MacString(const char* bytes, NSStringEncoding encoding);
// The UTF-8 form of text into buf. 0, or -1 when it does not fit whole (buf then holds an
// empty text): a cut path would name another folder.
int MacCopyUTF8(NSString* text, char* buf, int size);
// The UTF-8 form of text into buf, cut to size - 1 bytes.
void MacCutUTF8(NSString* text, char* buf, int size);

// Shows sheet over window; when it ends (MacSheetEnd), didEnd is sent to delegate as
// sheetDidEnd:returnCode:contextInfo: is. delegate may be nil.
void MacSheetBegin(NSWindow* sheet, NSWindow* window, id delegate, SEL didEnd);
// Ends sheet with code (the caller orders it out). Nothing when it is not shown.
void MacSheetEnd(NSWindow* sheet, NSInteger code);
// The sheet now shown on window, or nil.
NSWindow* MacSheetOf(NSWindow* window);

// Runs panel for window (types: the file types an open panel offers, or nil) and sends
// didEnd to delegate with the panel, the return code (1 for OK) and a null context.
void MacPanelBegin(NSSavePanel* panel, NSArray* types, NSWindow* window, id delegate, SEL didEnd);
// The path chosen in panel, or nil.
NSString* MacPanelPath(NSSavePanel* panel);
// Runs alert modally; its return code.
NSInteger MacAlertRun(NSAlert* alert);

// Test seams: while set, a panel is answered by answer (its return code, and the chosen
// path in *path) and an alert by alertAnswer, instead of being shown.
typedef NSInteger (*MAC_PANEL_ANSWER)(NSSavePanel* panel, NSString** path);
typedef NSInteger (*MAC_ALERT_ANSWER)(NSAlert* alert);
void MacPanelSetAnswer(MAC_PANEL_ANSWER answer);
void MacAlertSetAnswer(MAC_ALERT_ANSWER answer);

#endif
