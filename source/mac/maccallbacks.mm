// The engine's six window callbacks in KivConvertMac: each formats its text and hands it to
// the one window controller, which shows it in the log, an alert or the progress sheet.
#import "maincontroller.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "guicallbacks.h"
#include "macui.h"

// Engine texts are formatted into 512 bytes: at most 511 characters, the rest cut.
#define GUI_TEXT_MAX 512

static void FormatText(char (&text)[GUI_TEXT_MAX], const char* format, va_list args)
{
    text[0] = 0;
    if (format)
        vsnprintf(text, sizeof text, format, args);
}

// Declares text and formats the variadic arguments that follow format into it.
#define GUI_FORMAT(text, format)         \
    char text[GUI_TEXT_MAX];             \
    {                                    \
        va_list args;                    \
        va_start(args, format);          \
        FormatText(text, format, args);  \
        va_end(args);                    \
    }

void GUILogClear()
{
    [TheMainWindowController GUILogClear];
}

void GUILog(const char* format, ...)
{
    if (!TheMainWindowController)
        return;
    GUI_FORMAT(text, format);
    [TheMainWindowController GUILog:text];
}

int GUIMessageBox(const char* format, ...)
{
    if (!TheMainWindowController)
        return 0;
    GUI_FORMAT(text, format);
    [TheMainWindowController GUIMessageBox:text];
    return 1;  // the alert's one button, OK
}

void GUIErrorBox(const char* format, ...)
{
    if (!TheMainWindowController)
        return;
    GUI_FORMAT(text, format);
    [TheMainWindowController GUIErrorBox:text];
}

void GUIProgressMax(KIV_PROGRESS_T maximum)
{
    [TheMainWindowController GUIProgressMax:(uint64_t)maximum];
}

int GUIProgressUpdate(KIV_PROGRESS_T position, const char* format, ...)
{
    if (!TheMainWindowController)
        return 0;
    GUI_FORMAT(text, format);
    return [TheMainWindowController GUIProgressUpdate:(uint64_t)position withMessage:(format ? text : NULL)];
}

// An alert with the text as it stands (never read as a format) and the one button OK.
static void ShowAlert(NSString* title, const char* text, NSAlertStyle style)
{
    NSAlert* alert = [[[NSAlert alloc] init] autorelease];
    [alert setAlertStyle:style];
    [alert setMessageText:title];
    [alert setInformativeText:MacString(text, [NSString defaultCStringEncoding])];
    [alert addButtonWithTitle:@"OK"];
    MacAlertRun(alert);
}

@implementation MainWindowController (EngineCallbacks)

- (void)GUILogClear
{
    [messages setString:@""];
}

- (void)GUILog:(const char*)text
{
    NSTextStorage* storage = [messages textStorage];
    NSAttributedString* line =
        [[[NSAttributedString alloc] initWithString:MacString(text, [NSString defaultCStringEncoding])] autorelease];
    [storage appendAttributedString:line];
    [messages scrollRangeToVisible:NSMakeRange([storage length], 0)];
}

- (void)GUIMessageBox:(const char*)text
{
    ShowAlert(@"Message", text, NSInformationalAlertStyle);
}

- (void)GUIErrorBox:(const char*)text
{
    ShowAlert(@"Error", text, NSCriticalAlertStyle);
}

- (void)GUIProgressMax:(uint64_t)maximum
{
    progressmax = maximum;
}

- (int32_t)GUIProgressUpdate:(uint64_t)position withMessage:(const char*)text
{
    if (progressmax != 0) {
        [progress setDoubleValue:(double)std::min(position, progressmax) * 100.0 / (double)progressmax];
        [progress display];
    }
    if (text)
        [summary setStringValue:MacString(text, [NSString defaultCStringEncoding])];
    // The Stop button of the progress sheet acts here.
    if (session)
        [NSApp runModalSession:session];
    return aborting == 0 ? 1 : 0;
}

@end
