// The engine's platform layer: everything that differs between the Windows build and the
// POSIX (macOS) build lives here, so the rest of the engine is written once.
#ifndef KIV_PLATFORM_H
#define KIV_PLATFORM_H

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#define KIV_PATH_MAX 260
#define KIV_PATH_SEP '\\'
#define KIV_PATH_SEP_STR "\\"
#define KIV_REVISION "6.46"
#define KIV_LLD "I64d"   // use as "%" KIV_LLD
#define KIV_LLX "I64X"
#else
#define KIV_PATH_MAX 1024
#define KIV_PATH_SEP '/'
#define KIV_PATH_SEP_STR "/"
#define KIV_REVISION "6.47"
#define KIV_LLD "lld"
#define KIV_LLX "llX"
#endif

// Creates one folder. An existing folder is success. Returns 0 or -1.
int KivMakeDir(const char* path);

// The last system error code (GetLastError on Windows, errno elsewhere).
int KivLastError();

// The system's text for an error code, always NUL-terminated within size.
const char* KivErrorText(int code, char* buf, int size);

// 64-bit file positions. Return 0 on success, -1 on failure (ftell form: -1).
int KivSeek64(FILE* f, int64_t offset, int whence);
int64_t KivTell64(FILE* f);

// Cuts the file (open for writing) to size bytes. 0, or -1.
int KivTruncate(FILE* f, int64_t size);
// True when the path names an existing regular file.
int KivFileExists(const char* path);

// Joins folder and name with the platform separator into buf. Returns 0, or -1 when the
// result does not fit (buf then holds an empty text).
int KivPathJoin(char* buf, int size, const char* folder, const char* name);

// Copies src into dst with a bound; the result is always NUL-terminated.
// Returns 0, or -1 when src was cut.
int KivStrCopy(char* dst, int size, const char* src);

#ifndef _WIN32
// The user's Preferences folder (on Linux: $XDG_CONFIG_HOME, else $HOME/.config; in the
// GNUstep build the user domain's Preferences folder, which must exist). It is not
// created. Returns 0, or -1 when there is none or it does not fit.
int KivPreferencesFolder(char* buf, int size);
#endif

#ifdef _WIN32
// Opens a console window and binds standard output to it (Windows GUI programs have none).
void AttachDebugConsole();
#endif

#endif
