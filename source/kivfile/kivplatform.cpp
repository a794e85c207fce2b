/*
 * Implements the engine's platform functions twice, once with the Windows API and C runtime and
 * once with POSIX calls, chosen at compile time by _WIN32. Each function reports with 0 and -1, or
 * a value, and leaves the system error in place for KivLastError and KivErrorText to read. Paths
 * are joined and strings copied through snprintf, so each result is bounded and NUL-terminated.
 */
#include "kivplatform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

int KivMakeDir(const char* path)
{
    // A null or empty path fails without touching the file system.
    if (!path || !path[0])
        return -1;
#ifdef _WIN32
    if (CreateDirectoryA(path, NULL))
        return 0;
    DWORD err = GetLastError();
    // An existing entry counts as success only when it is a folder. Otherwise the creation error
    // is put back, so KivLastError reports it and not the result of the attribute lookup.
    if (err == ERROR_ALREADY_EXISTS) {
        DWORD attr = GetFileAttributesA(path);
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
        SetLastError(err);
    }
    return -1;
#else
    if (mkdir(path, 0770) == 0)
        return 0;
    int err = errno;
    // Same rule as on Windows: an existing folder is success, while an existing file fails with
    // errno restored to EEXIST.
    if (err == EEXIST) {
        struct stat st;
        if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
            return 0;
        errno = err;
    }
    return -1;
#endif
}

int KivLastError()
{
#ifdef _WIN32
    DWORD err = GetLastError();
    if (err == 0)
        return errno;  // C runtime failures (fopen) leave their code in errno
    return (int)err;
#else
    return errno;
#endif
}

const char* KivErrorText(int code, char* buf, int size)
{
    if (!buf || size <= 0)
        return "";
    buf[0] = 0;
#ifdef _WIN32
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                             (DWORD)code, 0, buf, (DWORD)size, NULL);
    if (n == 0)
        snprintf(buf, size, "error %d", code);
    else {
        // FormatMessage ends its text with a line break; the callers add their own.
        size_t len = strlen(buf);
        while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r'))
            buf[--len] = 0;
    }
#else
    // strerror's text is copied into buf, so every platform returns the caller's buffer.
    snprintf(buf, size, "%s", strerror(code));
#endif
    return buf;
}

int KivSeek64(FILE* f, int64_t offset, int whence)
{
#ifdef _WIN32
    return _fseeki64(f, offset, whence) == 0 ? 0 : -1;
#else
    // The offset goes through off_t, so positions past 2 GiB need a 64-bit off_t.
    return fseeko(f, (off_t)offset, whence) == 0 ? 0 : -1;
#endif
}

int64_t KivTell64(FILE* f)
{
#ifdef _WIN32
    return _ftelli64(f);
#else
    return (int64_t)ftello(f);
#endif
}

int KivTruncate(FILE* f, int64_t size)
{
    // Buffered data is written first, so it cannot reach the file after the cut.
    if (fflush(f) != 0)
        return -1;
#ifdef _WIN32
    return _chsize_s(_fileno(f), size) == 0 ? 0 : -1;
#else
    return ftruncate(fileno(f), (off_t)size) == 0 ? 0 : -1;
#endif
}

int KivFileExists(const char* path)
{
    if (!path || !path[0])
        return 0;
#ifdef _WIN32
    DWORD attr = GetFileAttributesA(path);
    // Folders count as not existing, just as on POSIX.
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
#endif
}

int KivPathJoin(char* buf, int size, const char* folder, const char* name)
{
    if (!buf || size <= 0)
        return -1;
    int n = snprintf(buf, size, "%s%s%s", folder, KIV_PATH_SEP_STR, name);
    // n is the length snprintf wanted, so n >= size means the result was cut. For example, folder
    // "ab" and name "cdefg" need 8 characters plus the terminator, so size 8 gives -1 and an empty
    // buf.
    if (n < 0 || n >= size) {
        buf[0] = 0;
        return -1;
    }
    return 0;
}

int KivStrCopy(char* dst, int size, const char* src)
{
    if (!dst || size <= 0)
        return -1;
    // A null src is copied as empty text.
    int n = snprintf(dst, size, "%s", src ? src : "");
    return (n < 0 || n >= size) ? -1 : 0;
}

// The GNUstep build asks the system's Preferences folder through the macOS layer
// (source/mac/macfolders_gnustep.mm).
#if !defined(_WIN32) && !defined(KIV_GNUSTEP)
int KivPreferencesFolder(char* buf, int size)
{
    // XDG_CONFIG_HOME wins when it is set and not empty; otherwise $HOME/.config is used, and a
    // missing or empty HOME gives -1.
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0])
        return KivStrCopy(buf, size, xdg) == 0 ? 0 : -1;
    const char* home = getenv("HOME");
    if (!home || !home[0])
        return -1;
    return KivPathJoin(buf, size, home, ".config");
}
#endif

#ifdef _WIN32
void AttachDebugConsole()
{
    AllocConsole();
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    int fd = _open_osfhandle((intptr_t)out, _O_TEXT);
    if (fd < 0)
        return;
    FILE* fp = _fdopen(fd, "w");
    if (!fp)
        return;
    // Copying a FILE object over stdout is what the old runtime allowed; the supported way
    // to rebind the standard stream is to reopen it on the console device.
    if (!freopen("CONOUT$", "w", stdout))
        *stdout = *fp;
    // Unbuffered, so each message appears in the console at once.
    setvbuf(stdout, NULL, _IONBF, 0);
}
#endif
