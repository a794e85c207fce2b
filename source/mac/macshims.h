// What the engine needs of the operating system on macOS that Windows gives it by name:
// GetLastError, ExitProcess and strupr, and the location of the application bundle
// (CFBundle on macOS; on Linux a layer of ours: NSBundle's main bundle in the GNUstep
// build, the folder of the executable in the plain POSIX build).
#ifndef KIV_MACSHIMS_H
#define KIV_MACSHIMS_H

#include <cstdint>

// The current errno.
int32_t GetLastError();
// exit(status).
[[noreturn]] void ExitProcess(int32_t status);
// Upper-cases every byte of text in place; returns text.
char* strupr(char* text);

// The application bundle's folder into buf (NUL-terminated). 0, or -1 when it cannot be
// had or does not fit (buf then holds an empty text).
int32_t MacBundlePath(char* buf, int32_t size);

#endif
