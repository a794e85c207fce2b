// Card file names on POSIX file systems, where names differ by letter case: the folder is
// searched for the card's names whatever their case.
#include "input_names.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "kivplatform.h"

// Calls onName for every entry of folder. Returns 0, or -1 when the folder cannot be read.
template <typename F>
static int ForEachName(const char* folder, F onName)
{
    DIR* d = opendir(folder);
    if (!d)
        return -1;
    while (struct dirent* e = readdir(d))
        onName(e->d_name);
    closedir(d);
    return 0;
}

int InputCardFilePath(char* path, int size, const char* folder, const char* name)
{
    if (KivPathJoin(path, size, folder, name) != 0)
        return -1;
    if (KivFileExists(path))
        return 0;
    char found[CARD_NAME_SIZE] = "";
    ForEachName(folder, [&](const char* entry) {
        if (!found[0] && strcasecmp(entry, name) == 0)
            KivStrCopy(found, (int)sizeof found, entry);
    });
    if (found[0])
        return KivPathJoin(path, size, folder, found);
    return 0;
}

// The number n of a name "KBLKnnnn.KIV" in any letter case, or -1.
static int WrapperNumber(const char* name)
{
    static const char pattern[] = "KBLK####.KIV";
    if (strlen(name) != sizeof pattern - 1)
        return -1;
    int n = 0;
    for (size_t i = 0; i < sizeof pattern - 1; i++) {
        unsigned char c = (unsigned char)name[i];
        if (pattern[i] == '#') {
            if (!isdigit(c))
                return -1;
            n = n * 10 + (c - '0');
        } else if (toupper(c) != pattern[i]) {
            return -1;
        }
    }
    return n;
}

int InputWrapperNames(const char* folder, char (*names)[CARD_NAME_SIZE], int count)
{
    for (int n = 0; n < count; n++)
        names[n][0] = 0;
    return ForEachName(folder, [&](const char* entry) {
        int n = WrapperNumber(entry);
        if (n < 0 || n >= count)
            return;
        // With two spellings of one number, the recorder's own (upper case) wins.
        char canonical[CARD_NAME_SIZE];
        snprintf(canonical, sizeof canonical, "KBLK%04d.KIV", n);
        if (!names[n][0] || strcmp(entry, canonical) == 0)
            KivStrCopy(names[n], CARD_NAME_SIZE, entry);
    });
}

int InputFileSize(const char* path, int64_t* size)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    if (!S_ISREG(st.st_mode))
        return 0;
    *size = (int64_t)st.st_size;
    return 1;
}
