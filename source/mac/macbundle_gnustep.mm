// The application bundle's location in the GNUstep build (define KIV_GNUSTEP there, which
// leaves out the plain POSIX form in macshims.cpp): NSBundle's main bundle.
#import <Foundation/Foundation.h>

#include "kivplatform.h"
#include "macshims.h"

int32_t MacBundlePath(char* buf, int32_t size)
{
    if (!buf || size <= 0)
        return -1;
    buf[0] = 0;
    int32_t result = -1;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    @try {
        // Raises when the path has no form in the file system's encoding: then there is no
        // bundle to load from.
        const char* path = [[[NSBundle mainBundle] bundlePath] fileSystemRepresentation];
        if (path && KivStrCopy(buf, size, path) == 0)
            result = 0;
    } @catch (NSException* e) {
        (void)e;
    }
    [pool release];
    if (result < 0)
        buf[0] = 0;
    return result;
}
