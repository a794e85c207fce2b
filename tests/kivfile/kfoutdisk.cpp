/*
 * Caps the bytes that FILE_Write puts down in all at a room read once from KFT_DISK_ROOM_ENV, and
 * once a write has run out of room, every close reports 0 in place of the real result. With the
 * variable unset or empty, both calls pass straight through.
 */
#include "kfoutdisk.h"

#include <cstdint>
#include <cstdlib>

#include "kfvolume.h"

extern "C" int64_t __real_FILE_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n);
extern "C" int __real_FILE_Close(KF_HANDLE h);
extern "C" int64_t __wrap_FILE_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n);
extern "C" int __wrap_FILE_Close(KF_HANDLE h);

namespace {

bool gLoaded = false;
bool gLimited = false;
uint64_t gRoom = 0;
bool gFull = false;

void Load()
{
    if (gLoaded)
        return;
    gLoaded = true;
    const char* room = getenv(KFT_DISK_ROOM_ENV);
    gLimited = room && room[0];
    if (gLimited)
        gRoom = std::strtoull(room, NULL, 10);
}

} // namespace

int64_t __wrap_FILE_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n)
{
    Load();
    if (!gLimited)
        return __real_FILE_Write(h, buffer, n);
    // Room 10: a write of 4 leaves 6, one of 8 then writes 6 bytes, returns -1 and sets gFull, and
    // every later nonzero write returns -1 with nothing written.
    if (n <= gRoom) {
        const int64_t done = __real_FILE_Write(h, buffer, n);
        if (done > 0)
            gRoom -= (uint64_t)done;
        return done;
    }
    if (gRoom > 0)
        __real_FILE_Write(h, buffer, (uint32_t)gRoom);
    gRoom = 0;
    gFull = true;
    return -1;
}

int __wrap_FILE_Close(KF_HANDLE h)
{
    Load();
    const int closed = __real_FILE_Close(h);
    return gFull ? 0 : closed;
}
