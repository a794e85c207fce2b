// The window of KivConvertMac and its sheets, built by code (what the main nib holds on
// macOS): makes the controller, lays out every control, connects the outlets and actions,
// wakes the controller and shows the window.
#ifndef KIV_MAINWINDOW_H
#define KIV_MAINWINDOW_H

#import <AppKit/AppKit.h>

@class MainWindowController;

// controllerClass: MainWindowController or a subclass of it. Returns the controller.
MainWindowController* MacMainWindowLoad(Class controllerClass);

// The identifiers of the outline's columns, the check column first.
extern NSString* const kMacOutlineColumns[7];

#endif
