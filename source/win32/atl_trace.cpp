/*
 * Trace and assertion output; the two hooks are process-wide, and each setter hands back the
 * previous hook so a test can restore it.
 */
#include "atl_trace.h"

#include <cstdarg>
#include <cstdio>

static ATL_TRACE_HOOK gTraceHook = nullptr;
static ATL_ASSERT_HOOK gAssertHook = nullptr;

void AtlTrace(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    OutputDebugStringA(line);
    if (gTraceHook) gTraceHook(line);
}

void AtlAssertFailed(const char* expression, const char* file, int line)
{
    AtlTrace("%s(%d): Assertion failed: %s\n", file, line, expression);
    // The trace line goes out first, so the trace hook has already recorded it when the assertion
    // hook runs.
    if (gAssertHook) gAssertHook(expression, file, line);
}

ATL_TRACE_HOOK AtlSetTraceHook(ATL_TRACE_HOOK hook)
{
    ATL_TRACE_HOOK previous = gTraceHook;
    gTraceHook = hook;
    return previous;
}

ATL_ASSERT_HOOK AtlSetAssertHook(ATL_ASSERT_HOOK hook)
{
    ATL_ASSERT_HOOK previous = gAssertHook;
    gAssertHook = hook;
    return previous;
}
