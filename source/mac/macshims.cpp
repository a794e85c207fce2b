#include "macshims.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "kivplatform.h"

int32_t GetLastError()
{
    return errno;
}

void ExitProcess(int32_t status)
{
    exit(status);
}

char* strupr(char* text)
{
    if (!text)
        return text;
    for (char* p = text; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return text;
}

#ifndef KIV_GNUSTEP
// Without a bundle framework the program's own folder stands for the bundle, so that
// "<folder>/Contents/Frameworks/..." sits beside the executable.
int32_t MacBundlePath(char* buf, int32_t size)
{
    if (!buf || size <= 0)
        return -1;
    buf[0] = 0;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0 || n >= (ssize_t)sizeof exe - 1)
        return -1;
    exe[n] = 0;
    char* slash = strrchr(exe, '/');
    if (!slash)
        return -1;
    if (slash == exe)
        slash[1] = 0;  // the root folder keeps its slash
    else
        *slash = 0;
    if (KivStrCopy(buf, size, exe) < 0) {
        buf[0] = 0;
        return -1;
    }
    return 0;
}
#endif
