// KivConvertMac: one window, made as the main nib makes it on macOS, then the
// application's run.
#import <AppKit/AppKit.h>

#import "maincontroller.h"
#import "mainwindow.h"

int main(int argc, const char* argv[])
{
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    MacMainWindowLoad([MainWindowController class]);
    [pool release];
    return NSApplicationMain(argc, argv);
}
