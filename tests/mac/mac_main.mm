#import <AppKit/AppKit.h>
#include <gtest/gtest.h>
int main(int argc, char** argv)
{
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    ::testing::InitGoogleTest(&argc, argv);
    int r = RUN_ALL_TESTS();
    [pool release];
    return r;
}
