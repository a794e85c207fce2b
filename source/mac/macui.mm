#import "macui.h"

#include <cstring>

#include "kivplatform.h"

NSString* MacString(const char* bytes, NSStringEncoding encoding)
{
    if (!bytes)
        return @"";
    const NSUInteger length = strlen(bytes);
    NSString* text = [[[NSString alloc] initWithBytes:bytes length:length encoding:encoding] autorelease];
    if (!text)
        text = [[[NSString alloc] initWithBytes:bytes length:length encoding:NSISOLatin1StringEncoding] autorelease];
    return text ? text : @"";
}

int MacCopyUTF8(NSString* text, char* buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    const char* utf8 = text ? [text UTF8String] : "";
    if (!utf8 || KivStrCopy(buf, size, utf8) != 0) {
        buf[0] = 0;
        return -1;
    }
    return 0;
}

void MacCutUTF8(NSString* text, char* buf, int size)
{
    if (!buf || size <= 0)
        return;
    const char* utf8 = text ? [text UTF8String] : "";
    KivStrCopy(buf, size, utf8 ? utf8 : "");
}

// The sheets now shown, at most one a window (the window has only one).
struct MAC_SHEET {
    NSWindow* sheet;
    NSWindow* window;
    id delegate;
    SEL didEnd;
};
static MAC_SHEET gSheets[4];

typedef void (*MAC_DID_END)(id, SEL, id, NSInteger, void*);

static void SendDidEnd(id delegate, SEL didEnd, id sheet, NSInteger code)
{
    if (!delegate || !didEnd || ![delegate respondsToSelector:didEnd])
        return;
    MAC_DID_END send = (MAC_DID_END)[delegate methodForSelector:didEnd];
    send(delegate, didEnd, sheet, code, NULL);
}

void MacSheetBegin(NSWindow* sheet, NSWindow* window, id delegate, SEL didEnd)
{
    for (MAC_SHEET& s : gSheets) {
        if (s.sheet)
            continue;
        s.sheet = sheet;
        s.window = window;
        s.delegate = delegate;
        s.didEnd = didEnd;
        // Over the top of the window, as a sheet comes down from its title bar.
        NSRect frame = [window frame];
        NSRect own = [sheet frame];
        [sheet setFrameTopLeftPoint:NSMakePoint(NSMinX(frame) + (NSWidth(frame) - NSWidth(own)) / 2, NSMaxY(frame) - 24)];
        [window setIgnoresMouseEvents:YES];
        [sheet makeKeyAndOrderFront:nil];
        return;
    }
}

void MacSheetEnd(NSWindow* sheet, NSInteger code)
{
    for (MAC_SHEET& s : gSheets) {
        if (!sheet || s.sheet != sheet)
            continue;
        const MAC_SHEET ended = s;
        s = MAC_SHEET();
        [ended.window setIgnoresMouseEvents:NO];
        SendDidEnd(ended.delegate, ended.didEnd, sheet, code);
        return;
    }
}

NSWindow* MacSheetOf(NSWindow* window)
{
    for (const MAC_SHEET& s : gSheets)
        if (s.sheet && s.window == window)
            return s.sheet;
    return nil;
}

static MAC_PANEL_ANSWER gPanelAnswer = NULL;
static MAC_ALERT_ANSWER gAlertAnswer = NULL;
// The path a test answered for the panel being ended.
static NSSavePanel* gAnsweredPanel = nil;
static NSString* gAnsweredPath = nil;

void MacPanelSetAnswer(MAC_PANEL_ANSWER answer)
{
    gPanelAnswer = answer;
}

void MacAlertSetAnswer(MAC_ALERT_ANSWER answer)
{
    gAlertAnswer = answer;
}

void MacPanelBegin(NSSavePanel* panel, NSArray* types, NSWindow* window, id delegate, SEL didEnd)
{
    NSInteger code;
    if (gPanelAnswer) {
        NSString* path = nil;
        code = gPanelAnswer(panel, &path);
        gAnsweredPanel = panel;
        gAnsweredPath = [path copy];
    } else {
        // GNUstep's panel sheets are app-modal all the same; a modal run answers alike.
        (void)window;
        if ([panel isKindOfClass:[NSOpenPanel class]])
            code = [(NSOpenPanel*)panel runModalForDirectory:nil file:nil types:types];
        else
            code = [panel runModalForDirectory:nil file:nil];
        [panel orderOut:nil];
    }
    SendDidEnd(delegate, didEnd, panel, code);
    if (gAnsweredPanel == panel) {
        gAnsweredPanel = nil;
        [gAnsweredPath release];
        gAnsweredPath = nil;
    }
}

NSString* MacPanelPath(NSSavePanel* panel)
{
    if (panel && panel == gAnsweredPanel)
        return gAnsweredPath;
    return [panel filename];
}

NSInteger MacAlertRun(NSAlert* alert)
{
    if (gAlertAnswer)
        return gAlertAnswer(alert);
    return [alert runModal];
}
