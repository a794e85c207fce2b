/*
 * Mounts and unmounts a size-limited tmpfs over a folder; the Windows build always refuses and
 * gives a reason. On POSIX, the first successful mount first moves the process into a mount
 * namespace of its own and marks every mount from the root down private.
 */
#include "smalldisk.h"

#ifdef _WIN32

bool SmallDiskMount(const std::string& dir, const std::string& size, std::string* why)
{
    (void)dir, (void)size;
    *why = "no small file systems on Windows";
    return false;
}

void SmallDiskUnmount(const std::string& dir)
{
    (void)dir;
}

#else

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

bool SmallDiskMount(const std::string& dir, const std::string& size, std::string* why)
{
    // own is set only after both unshare and the remount succeed, so a failed call tries both
    // again next time.
    static bool own = false;
    if (!own) {
        // Private from the root down: the mounts below stay in this process.
        if (unshare(CLONE_NEWNS) != 0 || mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0) {
            *why = std::string("no mount namespace of its own: ") + strerror(errno);
            return false;
        }
        own = true;
    }
    const std::string options = "size=" + size;
    if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        *why = "tmpfs over " + dir + ": " + strerror(errno);
        return false;
    }
    return true;
}

void SmallDiskUnmount(const std::string& dir)
{
    // MNT_DETACH detaches the mount even while files on it are still open; errors are ignored.
    umount2(dir.c_str(), MNT_DETACH);
}

#endif
