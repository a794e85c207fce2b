/*
 * Sends formatted messages to standard output or standard error, to the log file opened by
 * InitDebugStuff, and through the GUI callbacks to the window. InitDebugStuff opens the log and
 * "TCout.m" and CleanupDebugStuff closes them; until the log is open, messages reach only the
 * console and the window. brkpt reports a tagged warning or error and counts each call. The
 * tracking allocator puts a header in front of each block and links every live block into a doubly
 * linked list, whose newest block is Head.
 */
#include "diag.h"

#include <cstdlib>
#include <cstring>

FILE* InfoOutFile = NULL;
FILE* DebugOutFile = NULL;
int32_t gDebugCounter = 0;

MEMALLOC_HEADER* Head = NULL;
int64_t TotalAllocations = 0;
int64_t TotalAllocated = 0;

// With no log open this writes nothing.
static void WriteLog(const char* text)
{
    if (InfoOutFile) {
        fputs(text, InfoOutFile);
        // The log is what is left to read after a crash; keep it on disk.
        fflush(InfoOutFile);
    }
}

void dprintf(const char* format, ...)
{
    char text[KIV_MSG_MAX];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at KIV_MSG_MAX - 1 characters and always ends it with a terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fputs(text, stdout);
    fflush(stdout);
    WriteLog(text);
}

// Takes a va_list so that iprintf can forward its arguments. The list is used once.
void ivprintf(const char* format, va_list args)
{
    char text[KIV_MSG_MAX];
    vsnprintf(text, sizeof text, format, args);
    fputs(text, stderr);
    WriteLog(text);
    GUILog("%s", text);
}

void iprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ivprintf(format, args);
    va_end(args);
}

void eprintf(const char* format, ...)
{
    char text[KIV_MSG_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fputs(text, stderr);
    WriteLog(text);
    GUILog("%s", text);
    GUIErrorBox("%s", text);
}

// When "TCout.m" fails to open the log stays open; CleanupDebugStuff still closes it.
int InitDebugStuff(const char* path)
{
    InfoOutFile = fopen(path, "a+");
    if (!InfoOutFile) {
        fprintf(stderr, " Open <%s> failed (err=%d)\n", path, KivLastError());
        return DEBUG_OPEN_INFO_FAILED;
    }
    DebugOutFile = fopen("TCout.m", "w+");
    if (!DebugOutFile) {
        fprintf(stderr, " Open <TCout.m> failed (err=%d)\n", KivLastError());
        return DEBUG_OPEN_TCOUT_FAILED;
    }
    return DEBUG_OPEN_OK;
}

void CleanupDebugStuff()
{
    if (InfoOutFile)
        fclose(InfoOutFile);
    if (DebugOutFile)
        fclose(DebugOutFile);
    InfoOutFile = NULL;
    DebugOutFile = NULL;
}

// A code of 0 is a warning. It goes out through both iprintf and dprintf, so the log receives it
// twice, followed by the BRKPT line. Any other code is an error and also raises the error box.
// gDebugCounter counts every call.
void brkpt(int32_t code, const char* tag)
{
    if (!tag)
        tag = "";
    if (code == 0) {
        iprintf("WARNING:(%d,<%s>)\n", code, tag);
        dprintf("WARNING:(%d,<%s>)\n", code, tag);
    } else {
        eprintf("ERROR(%d,<%s>)\n", code, tag);
    }
    if (InfoOutFile) {
        fprintf(InfoOutFile, "BRKPT(%d,<%s>)\n", code, tag);
        fflush(InfoOutFile);
    }
    gDebugCounter++;
}

void brkpt()
{
    brkpt(0, "NoBrkString");
}

static const char* BaseName(const char* file)
{
    if (!file)
        return "";
    const char* p = strrchr(file, '\\');
    if (!p)
        p = strrchr(file, '/');
    return p ? p + 1 : file;
}

// The header's size is a multiple of 16 because of its alignas, so the caller's bytes start
// 16-aligned from the malloc block. A size of 0 still gives a usable pointer; a negative size
// gives NULL.
void* MemAllocEx(int32_t size, const char* file, int32_t line)
{
    if (size < 0)
        return NULL;
    MEMALLOC_HEADER* h = (MEMALLOC_HEADER*)malloc(sizeof(MEMALLOC_HEADER) + (size_t)size);
    if (!h)
        return NULL;
    h->Size = size;
    h->Line = line;
    KivStrCopy(h->File, sizeof h->File, BaseName(file));
    // The new block becomes Head and links to the previous Head as Older.
    h->Older = Head;
    h->Newer = NULL;
    if (Head)
        Head->Newer = h;
    Head = h;
    h->Magic = MEMALLOC_MAGIC;
    TotalAllocations++;
    TotalAllocated += size;
    return h + 1;
}

void* MemCallocEx(int32_t count, int32_t size, const char* file, int32_t line)
{
    if (count < 0 || size < 0)
        return NULL;
    // The product is formed in 64 bits so that it cannot overflow: 65536 by 65536 is 2^32, which
    // is above INT32_MAX, so the call returns NULL.
    int64_t total = (int64_t)count * (int64_t)size;
    if (total > INT32_MAX)
        return NULL;
    void* p = MemAllocEx((int32_t)total, file, line);
    if (p)
        memset(p, 0, (size_t)total);
    return p;
}

// Steps back one header from the caller's pointer. The assert aborts when the Magic there does not
// match, as for a pointer not taken from MemAllocEx.
void MemFreeEx(void* address, const char* file, int32_t line)
{
    (void)file;
    (void)line;
    if (!address)
        return;
    MEMALLOC_HEADER* h = (MEMALLOC_HEADER*)address - 1;
    KIV_ASSERT(h->Magic == MEMALLOC_MAGIC);
    // Unlinks the block from both neighbours; when it was Head, its Older neighbour becomes Head.
    // TotalAllocations and TotalAllocated are not lowered here.
    if (h->Newer)
        h->Newer->Older = h->Older;
    if (h->Older)
        h->Older->Newer = h->Newer;
    if (Head == h)
        Head = h->Older;
    // Clears Magic before the block is released, so the header no longer reads as live.
    h->Magic = 0;
    free(h);
}

void MemAllocShow()
{
}

// Writes to standard error and flushes before abort, because abort does not flush buffered
// streams.
void KivAssertFailed(const char* what, const char* file, int line)
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", what, BaseName(file), line);
    fflush(stderr);
    abort();
}
