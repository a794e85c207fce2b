// The system folders the engine asks for on macOS, by the calls it makes there
// (FSFindFolder, FSRefMakePath). Debian has no Carbon: this layer answers them from
// GNUstep's search paths, where the user domain's Preferences folder is the Preferences
// folder inside the user's Library folder.
#ifndef KIV_MACFOLDERS_H
#define KIV_MACFOLDERS_H

#include <cstdint>

// Results of the two calls.
#define MAC_NO_ERR 0
#define MAC_ERR_NOT_FOUND (-43)   // no such folder (it is never created here)
#define MAC_ERR_TOO_LONG (-2110)  // the path does not fit the caller's buffer

// Domains and folder types this layer knows.
#define MAC_USER_DOMAIN 1
#define MAC_PREFERENCES_FOLDER 1
#define MAC_DONT_CREATE_FOLDER 0

// A reference to an existing folder: its file-system path.
struct FSRef {
    char path[4096];
};

// Finds a folder of a domain; it must exist (create must be MAC_DONT_CREATE_FOLDER).
// MAC_NO_ERR with ref filled, else an error.
int32_t FSFindFolder(int32_t domain, int32_t folderType, int32_t create, FSRef* ref);
// The path of ref into path (at most size - 1 bytes and a terminating zero).
int32_t FSRefMakePath(const FSRef* ref, uint8_t* path, uint32_t size);

#endif
