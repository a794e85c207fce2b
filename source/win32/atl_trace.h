// Debug output and assertions of the window framework the front end is written over.
// A trace line goes to the debugger output (OutputDebugString) and to a hook a test may
// install; a failed assertion is a trace line naming the expression and its place, then the
// assertion hook. Both are kept in every build: they cost nothing until something fails.
#ifndef KIV_ATL_TRACE_H
#define KIV_ATL_TRACE_H

#include <windows.h>

typedef void (*ATL_TRACE_HOOK)(const char* line);
typedef void (*ATL_ASSERT_HOOK)(const char* expression, const char* file, int line);

// Formats into a 512-byte buffer (at most 511 characters) and sends it on.
void AtlTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AtlAssertFailed(const char* expression, const char* file, int line);
// Each returns the hook it replaces; null removes the hook.
ATL_TRACE_HOOK AtlSetTraceHook(ATL_TRACE_HOOK hook);
ATL_ASSERT_HOOK AtlSetAssertHook(ATL_ASSERT_HOOK hook);

#define ATLTRACE AtlTrace
#define ATLASSERT(expr) ((expr) ? (void)0 : AtlAssertFailed(#expr, __FILE__, __LINE__))

#endif
