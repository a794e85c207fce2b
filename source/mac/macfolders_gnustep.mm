// FSFindFolder and FSRefMakePath over GNUstep's search paths, and the engine's Preferences
// folder through them (the GNUstep build leaves out the plain POSIX one).
#import <Foundation/Foundation.h>

#include <sys/stat.h>

#include "kivplatform.h"
#include "macfolders.h"

int32_t FSFindFolder(int32_t domain, int32_t folderType, int32_t create, FSRef* ref)
{
    if (!ref || domain != MAC_USER_DOMAIN || folderType != MAC_PREFERENCES_FOLDER ||
        create != MAC_DONT_CREATE_FOLDER)
        return MAC_ERR_NOT_FOUND;
    ref->path[0] = 0;
    int32_t result = MAC_ERR_NOT_FOUND;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    @try {
        NSArray* libraries = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, YES);
        if ([libraries count] > 0) {
            NSString* prefs = [[libraries objectAtIndex:0] stringByAppendingPathComponent:@"Preferences"];
            const char* path = [prefs fileSystemRepresentation];
            struct stat st;
            if (path && stat(path, &st) == 0 && S_ISDIR(st.st_mode))
                result = KivStrCopy(ref->path, sizeof ref->path, path) == 0 ? MAC_NO_ERR : MAC_ERR_TOO_LONG;
        }
    } @catch (NSException* e) {
        // A path with no file-system form is no folder.
        (void)e;
    }
    [pool release];
    if (result != MAC_NO_ERR)
        ref->path[0] = 0;
    return result;
}

int32_t FSRefMakePath(const FSRef* ref, uint8_t* path, uint32_t size)
{
    if (!ref || !path || size == 0 || size > INT32_MAX)
        return MAC_ERR_TOO_LONG;
    if (KivStrCopy((char*)path, (int)size, ref->path) != 0) {
        path[0] = 0;
        return MAC_ERR_TOO_LONG;
    }
    return MAC_NO_ERR;
}

int KivPreferencesFolder(char* buf, int size)
{
    if (!buf || size <= 0)
        return -1;
    FSRef ref;
    if (FSFindFolder(MAC_USER_DOMAIN, MAC_PREFERENCES_FOLDER, MAC_DONT_CREATE_FOLDER, &ref) != MAC_NO_ERR ||
        FSRefMakePath(&ref, (uint8_t*)buf, (uint32_t)size) != MAC_NO_ERR) {
        buf[0] = 0;
        return -1;
    }
    return 0;
}
