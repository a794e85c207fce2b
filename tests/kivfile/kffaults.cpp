/*
 * Injects read faults into volume access by being linked as wrappers of VOL_Seek and VOL_Read. The
 * seek wrapper remembers the position. The read wrapper checks which 512-byte sectors the request
 * spans against a bad-sector list, which comes from the environment on the first read unless a
 * test set it before.
 */
#include "kffaults.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kfvolume.h"

extern "C" int __real_VOL_Seek(KF_HANDLE h, uint64_t position);
extern "C" uint32_t __real_VOL_Read(KF_HANDLE h, uint8_t* buffer, uint32_t n);
extern "C" int __wrap_VOL_Seek(KF_HANDLE h, uint64_t position);
extern "C" uint32_t __wrap_VOL_Read(KF_HANDLE h, uint8_t* buffer, uint32_t n);

namespace {

struct BAD_SECTOR {
    uint64_t sector;
    bool cutsShort; // the read brings the bytes in front of it, else nothing
};

std::vector<BAD_SECTOR> gBad;
bool gLoaded = false;
uint64_t gPosition = 0;

void Parse(const std::string& list)
{
    gBad.clear();
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(at, end - at);
        if (!item.empty())
            gBad.push_back({std::strtoull(item.c_str(), NULL, 10), item.back() == 's'});
        at = end + 1;
    }
}

} // namespace

void KFT_SetBadSectors(const std::string& list)
{
    gLoaded = true;
    Parse(list);
}

int __wrap_VOL_Seek(KF_HANDLE h, uint64_t position)
{
    gPosition = position;
    return __real_VOL_Seek(h, position);
}

uint32_t __wrap_VOL_Read(KF_HANDLE h, uint8_t* buffer, uint32_t n)
{
    if (!gLoaded) {
        const char* list = getenv(KFT_BAD_SECTORS_ENV);
        KFT_SetBadSectors(list ? list : "");
    }
    // Position 1000 and n 100 give first 1 and behind (1000+100+511)/512 = 3, so sectors 1 and 2
    // are checked.
    const uint64_t first = gPosition / 512, behind = (gPosition + n + 511) / 512;
    uint32_t allowed = n;
    for (const BAD_SECTOR& b : gBad) {
        if (b.sector < first || b.sector >= behind)
            continue;
        // In that read, a short-cutting sector 2 leaves 1024-1000 = 24 bytes. Sector 1 starts
        // before the position, so it leaves 0.
        const uint64_t before = b.sector * 512 > gPosition ? b.sector * 512 - gPosition : 0;
        if (!b.cutsShort)
            return 0;
        if (before < allowed)
            allowed = (uint32_t)before;
    }
    const uint32_t got = allowed ? __real_VOL_Read(h, buffer, allowed) : 0;
    // Advancing by the bytes actually read keeps later reads without a seek on the right sectors.
    gPosition += got;
    return got;
}
