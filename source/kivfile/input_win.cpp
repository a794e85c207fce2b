// Card file names on Windows, whose file names match whatever their letter case.
#include "input_names.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "kivplatform.h"

int InputCardFilePath(char* path, int size, const char* folder, const char* name)
{
    // Windows matches names whatever their case, so the path is joined as given and the folder is
    // never searched.
    return KivPathJoin(path, size, folder, name);
}

int InputWrapperNames(const char* folder, char (*names)[CARD_NAME_SIZE], int count)
{
    (void)folder;
    // Every slot gets the upper-case spelling whether or not such a file exists.
    for (int n = 0; n < count; n++)
        snprintf(names[n], CARD_NAME_SIZE, "KBLK%04d.KIV", n);
    return 0;
}

int InputFileSize(const char* path, int64_t* size)
{
    struct _stati64 st;
    if (_stati64(path, &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    // Entries that are not regular files count as none.
    if (!(st.st_mode & _S_IFREG))
        return 0;
    *size = (int64_t)st.st_size;
    return 1;
}
