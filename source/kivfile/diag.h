// Diagnostics: the print functions, the run log "info.txt" and "TCout.m", the tagged
// break-point report, and the tracking allocator for the engine's large buffers.
#ifndef KIV_DIAG_H
#define KIV_DIAG_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "guicallbacks.h"
#include "kivplatform.h"

#if defined(__GNUC__) && !defined(_WIN32)
#define KIV_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define KIV_PRINTF(f, a)
#endif

// Size of every formatted message buffer; texts are cut at KIV_MSG_MAX - 1 characters.
#define KIV_MSG_MAX 512

extern FILE* InfoOutFile;   // "info.txt" while a run is going
extern FILE* DebugOutFile;  // "TCout.m" while a run is going
extern int32_t gDebugCounter;

// Debug text: standard output and the log file, never the window.
// (glibc has a dprintf(int, ...) of its own; this one takes a format first, so calls
// with a text argument always come here.)
void dprintf(const char* format, ...) KIV_PRINTF(1, 2);
// Information: standard error, the log file and the window's log.
void iprintf(const char* format, ...) KIV_PRINTF(1, 2);
void ivprintf(const char* format, va_list args);
// Errors: as iprintf, and an error box.
void eprintf(const char* format, ...) KIV_PRINTF(1, 2);

// Results of InitDebugStuff.
#define DEBUG_OPEN_OK 1
#define DEBUG_OPEN_INFO_FAILED (-1)
#define DEBUG_OPEN_TCOUT_FAILED (-2)

// Opens the log (appending) and "TCout.m" (emptied) in the working folder.
int InitDebugStuff(const char* path);
void CleanupDebugStuff();

void brkpt(int32_t code, const char* tag);
void brkpt();

// Tracking allocator.
#define MEMALLOC_MAGIC 0xA110C8EDu

struct alignas(16) MEMALLOC_HEADER {
    uint32_t Magic;
    MEMALLOC_HEADER* Older;
    MEMALLOC_HEADER* Newer;
    int32_t Size;
    char File[KIV_PATH_MAX];
    int32_t Line;
};

extern MEMALLOC_HEADER* Head;
extern int64_t TotalAllocations;
extern int64_t TotalAllocated;

void* MemAllocEx(int32_t size, const char* file, int32_t line);
void* MemCallocEx(int32_t count, int32_t size, const char* file, int32_t line);
void MemFreeEx(void* address, const char* file, int32_t line);
void MemAllocShow();

#define MemAlloc(n) MemAllocEx((n), __FILE__, __LINE__)
#define MemFree(p) MemFreeEx((p), __FILE__, __LINE__)

// Assertion that names the source file and line, kept in every build: these guard
// arguments that must never be null, and a crash later would hide where it came from.
#define KIV_ASSERT(cond)                                                                  \
    do {                                                                                  \
        if (!(cond))                                                                      \
            KivAssertFailed(#cond, __FILE__, __LINE__);                                   \
    } while (0)
[[noreturn]] void KivAssertFailed(const char* what, const char* file, int line);

#endif
