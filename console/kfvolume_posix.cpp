// POSIX volume layer: the drive letter names a block device or a disk image file through
// the environment (KIVFILE_DRIVE_E=/dev/sdb). A device reports its own size; an image file
// reports a fixed 255 x 63 x 512 geometry of fixed-disk media.
#include "kfvolume.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kfbytes.h"

namespace {

// Maps the tool's volume and file calls onto POSIX. VOL_Open looks up the path that
// KIVFILE_DRIVE_<letter> names and opens it read-only, exclusively when it is a block device.
// VOL_Seek only records a byte position, and VOL_Read reads from there with pread and moves it on.
// That position and the last error code are single values shared by every handle, so a seek must
// come right before the reads it is meant for. Each failure stores errno here for VOL_LastError to
// report.
int gLastError = 0;
uint64_t gPosition = 0; // of the next read: one pread instead of a seek and a read

int Fd(KF_HANDLE h)
{
    // The handle is the file descriptor itself, cast to intptr_t and back.
    return (int)h;
}

KF_HANDLE Fail()
{
    gLastError = errno;
    return KF_BAD_HANDLE;
}

// "\\.\X:" names drive X.
char DriveLetter(const char* volumePath)
{
    const size_t n = strlen(volumePath);
    // "\\.\E:" gives 'E'; a path that does not end in a colon gives '\0'.
    return n >= 2 && volumePath[n - 1] == ':' ? volumePath[n - 2] : '\0';
}

} // namespace

KF_HANDLE VOL_Open(const char* volumePath, int shareWrite)
{
    (void)shareWrite;
    char name[32];
    snprintf(name, sizeof name, "KIVFILE_DRIVE_%c", DriveLetter(volumePath));
    const char* path = getenv(name);
    if (!path || !path[0]) {
        // An unset variable or one with an empty value fails with ENOENT.
        gLastError = ENOENT;
        return KF_BAD_HANDLE;
    }
    struct stat st;
    if (stat(path, &st) != 0)
        return Fail();
    // A block device in use elsewhere (mounted) refuses an exclusive open.
    const int flags = O_RDONLY | (S_ISBLK(st.st_mode) ? O_EXCL : 0);
    const int fd = open(path, flags);
    if (fd < 0)
        return Fail();
    // The scan and the mirror go through the disk from its start to its end: a longer
    // read-ahead. Only advice; a refusal changes nothing.
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return (KF_HANDLE)fd;
}

int VOL_Lock(KF_HANDLE h)
{
    if (flock(Fd(h), LOCK_EX | LOCK_NB) == 0)
        return 1;
    gLastError = errno;
    return 0;
}

int VOL_Unlock(KF_HANDLE h)
{
    if (flock(Fd(h), LOCK_UN) == 0)
        return 1;
    gLastError = errno;
    return 0;
}

int VOL_Dismount(KF_HANDLE h)
{
    (void)h;
    return 1;
}

int VOL_Geometry(KF_HANDLE h, uint8_t* record)
{
    struct stat st;
    if (fstat(Fd(h), &st) != 0) {
        gLastError = errno;
        return 0;
    }
    uint64_t size = (uint64_t)st.st_size;
    uint32_t sectorSize = 512;
    // The same media code is written for devices and image files alike.
    uint32_t media = 12;
    if (S_ISBLK(st.st_mode)) {
        int ssz = 512;
        // stat does not give a block device's size, so the size and the logical sector size come
        // from the kernel.
        if (ioctl(Fd(h), BLKGETSIZE64, &size) != 0 || ioctl(Fd(h), BLKSSZGET, &ssz) != 0) {
            gLastError = errno;
            return 0;
        }
        sectorSize = (uint32_t)ssz;
    }
    memset(record, 0, KF_GEOMETRY_RECORD);
    // Cylinders are rounded down: with 512-byte sectors a cylinder is 8,225,280 bytes, so a
    // 20,000,000-byte image gives 2, and the remainder past the last whole cylinder is not
    // counted.
    KF_Wr64(record, size / (255ull * 63 * sectorSize));
    KF_Wr32(record + 8, media);
    KF_Wr32(record + 12, 255);
    KF_Wr32(record + 16, 63);
    KF_Wr32(record + 20, sectorSize);
    return 1;
}

uint32_t VOL_MediaTypes(KF_HANDLE h, uint8_t* records, uint32_t capacity)
{
    // The only media-type record is the geometry record itself, so the result is 24 bytes or 0.
    if (capacity < KF_GEOMETRY_RECORD || !VOL_Geometry(h, records))
        return 0;
    return KF_GEOMETRY_RECORD;
}

uint64_t VOL_Size(KF_HANDLE h)
{
    struct stat st;
    if (fstat(Fd(h), &st) != 0) {
        gLastError = errno;
        return 0;
    }
    uint64_t size = (uint64_t)st.st_size;
    if (S_ISBLK(st.st_mode) && ioctl(Fd(h), BLKGETSIZE64, &size) != 0) {
        gLastError = errno;
        return 0;
    }
    return size;
}

int VOL_Seek(KF_HANDLE h, uint64_t position)
{
    (void)h;
    // A position above INT64_MAX would turn negative as an off_t.
    if (position > (uint64_t)INT64_MAX) {
        gLastError = EINVAL;
        return 0;
    }
    gPosition = position;
    return 1;
}

uint32_t VOL_Read(KF_HANDLE h, uint8_t* buffer, uint32_t n)
{
    uint32_t got = 0;
    while (got < n) {
        // Reads at the recorded position plus what has arrived so far, retrying interrupted calls;
        // end of file (0) stops the loop short. The position then moves on by the bytes actually
        // read, so a following read continues where a short one ended.
        const ssize_t r = pread(Fd(h), buffer + got, n - got, (off_t)(gPosition + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r < 0)
                gLastError = errno;
            break;
        }
        got += (uint32_t)r;
    }
    gPosition += got;
    return got;
}

int VOL_LastError(void)
{
    return gLastError;
}

uint8_t* VOL_AllocPages(size_t size)
{
    // An anonymous mapping is page-aligned and starts zero-filled.
    void* p = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        gLastError = errno;
        return NULL;
    }
    return (uint8_t*)p;
}

KF_HANDLE FILE_Create(const char* path)
{
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    return fd < 0 ? Fail() : (KF_HANDLE)fd;
}

int64_t FILE_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n)
{
    uint32_t done = 0;
    while (done < n) {
        // Loops until all n bytes are written, retrying interrupted calls.
        const ssize_t r = write(Fd(h), buffer + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            gLastError = errno;
            return -1;
        }
        done += (uint32_t)r;
    }
    return done;
}

int FILE_Close(KF_HANDLE h)
{
    if (close(Fd(h)) == 0)
        return 1;
    gLastError = errno;
    return 0;
}

int FILE_Delete(const char* path)
{
    if (unlink(path) == 0)
        return 1;
    gLastError = errno;
    return 0;
}

int64_t FILE_Size(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0) {
        gLastError = errno;
        return -1;
    }
    return (int64_t)st.st_size;
}

int FILE_Cut(const char* path, uint64_t size)
{
    if (size <= (uint64_t)INT64_MAX && truncate(path, (off_t)size) == 0)
        return 1;
    gLastError = errno;
    return 0;
}

int DIR_Create(const char* path)
{
    // EEXIST counts as success, whatever kind of entry already has the name.
    if (mkdir(path, 0755) == 0 || errno == EEXIST)
        return 1;
    gLastError = errno;
    return 0;
}
