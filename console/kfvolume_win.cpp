// Windows volume layer: the raw volume "\\.\X:" through the kernel's file and device
// control calls.
#include "kfvolume.h"

#include <windows.h>
#include <winioctl.h>

namespace {

// Casts the opaque handle back to the kernel's handle type so that the calls below can use it.
HANDLE Win(KF_HANDLE h)
{
    return (HANDLE)h;
}

KF_HANDLE Handle(HANDLE h)
{
    // Maps the kernel's failure value to KF_BAD_HANDLE, so callers test one value whatever the
    // platform.
    return h == INVALID_HANDLE_VALUE ? KF_BAD_HANDLE : (KF_HANDLE)h;
}

// Sends a control code that needs no input or output buffer, and returns 1 on success or 0 on
// failure; VOL_LastError gives the reason.
int Control(KF_HANDLE h, DWORD code)
{
    DWORD returned = 0;
    return DeviceIoControl(Win(h), code, NULL, 0, NULL, 0, &returned, NULL) != 0;
}

} // namespace

KF_HANDLE VOL_Open(const char* volumePath, int shareWrite)
{
    // Opens for reading only. A nonzero shareWrite lets the volume open while others still hold it
    // for writing.
    const DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
    return Handle(CreateFileA(volumePath, GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL));
}

int VOL_Lock(KF_HANDLE h)
{
    return Control(h, FSCTL_LOCK_VOLUME);
}

int VOL_Unlock(KF_HANDLE h)
{
    return Control(h, FSCTL_UNLOCK_VOLUME);
}

int VOL_Dismount(KF_HANDLE h)
{
    return Control(h, FSCTL_DISMOUNT_VOLUME);
}

int VOL_Geometry(KF_HANDLE h, uint8_t* record)
{
    DWORD returned = 0;
    return DeviceIoControl(Win(h), IOCTL_DISK_GET_DRIVE_GEOMETRY, NULL, 0, record, KF_GEOMETRY_RECORD,
                           &returned, NULL) != 0;
}

uint32_t VOL_MediaTypes(KF_HANDLE h, uint8_t* records, uint32_t capacity)
{
    DWORD returned = 0;
    if (!DeviceIoControl(Win(h), IOCTL_DISK_GET_MEDIA_TYPES, NULL, 0, records, capacity, &returned, NULL))
        return 0;
    // Gives the bytes written, held at capacity, or 0 when the request fails.
    return returned > capacity ? capacity : returned;
}

uint64_t VOL_Size(KF_HANDLE h)
{
    // A raw volume tells its length through the disk request; a file standing in for one
    // (an image) through its size.
    GET_LENGTH_INFORMATION length;
    DWORD returned = 0;
    // Falls back to the file size when the request fails, returns a short record or gives a length
    // of zero; 0 means neither source gave a size.
    if (DeviceIoControl(Win(h), IOCTL_DISK_GET_LENGTH_INFO, NULL, 0, &length, sizeof length, &returned, NULL) &&
        returned == sizeof length && length.Length.QuadPart > 0)
        return (uint64_t)length.Length.QuadPart;
    LARGE_INTEGER size;
    if (GetFileSizeEx(Win(h), &size) && size.QuadPart > 0)
        return (uint64_t)size.QuadPart;
    return 0;
}

int VOL_Seek(KF_HANDLE h, uint64_t position)
{
    LONG high = (LONG)(position >> 32);
    const DWORD low = SetFilePointer(Win(h), (LONG)(uint32_t)position, &high, FILE_BEGIN);
    // A low part of all ones is also a valid position, so failure is judged by GetLastError as
    // well.
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

uint32_t VOL_Read(KF_HANDLE h, uint8_t* buffer, uint32_t n)
{
    DWORD got = 0;
    // A failed read and the end of the data both give 0.
    if (!ReadFile(Win(h), buffer, n, &got, NULL))
        return 0;
    return got;
}

int VOL_LastError(void)
{
    return (int)GetLastError();
}

uint8_t* VOL_AllocPages(size_t size)
{
    // Page-aligned memory, or NULL when the allocation fails.
    return (uint8_t*)VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

KF_HANDLE FILE_Create(const char* path)
{
    // CREATE_ALWAYS empties any existing file, and sharing is off while the handle is open.
    return Handle(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              NULL));
}

int64_t FILE_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n)
{
    DWORD done = 0;
    if (!WriteFile(Win(h), buffer, n, &done, NULL))
        return -1;
    // Bytes written may be fewer than n; -1 only on failure.
    return done;
}

int FILE_Close(KF_HANDLE h)
{
    return CloseHandle(Win(h)) != 0;
}

int FILE_Delete(const char* path)
{
    return DeleteFileA(path) != 0;
}

int64_t FILE_Size(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &a))
        return -1;
    // Joins the two 32-bit halves; for example, high 1 and low 0 give 4294967296.
    return (int64_t)(((uint64_t)a.nFileSizeHigh << 32) | a.nFileSizeLow);
}

int FILE_Cut(const char* path, uint64_t size)
{
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER at;
    at.QuadPart = (LONGLONG)size;
    // SetEndOfFile at size shortens the file, or lengthens it when size is past its end; a failed
    // close also gives 0.
    int ok = SetFilePointerEx(h, at, NULL, FILE_BEGIN) && SetEndOfFile(h);
    if (!CloseHandle(h))
        ok = 0;
    return ok;
}

int DIR_Create(const char* path)
{
    // A directory that already exists counts as success.
    return CreateDirectoryA(path, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}
