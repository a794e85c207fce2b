// libFuzzer target: the card loader over arbitrary "KDIR.KKK" contents, with wrapper files
// beside it, followed by what a front end and a conversion do with a loaded card: the
// segment list with every property, and sector reads of the audio area. An input that
// starts with a transmitter magic is loaded beside the transmitter ring of UlkFuzzCard in
// that byte order (so the directory recovery has real clusters to search); any other input
// beside sixteen numbered sectors.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "disk.h"
#include "guicallbacks.h"
#include "input.h"
#include "kivmain.h"
#include "ulk_fuzz_card.h"

// The window callbacks: nothing to show.
void GUILogClear() {}
void GUILog(const char*, ...) {}
int GUIMessageBox(const char*, ...) { return 0; }
void GUIErrorBox(const char*, ...) {}
void GUIProgressMax(KIV_PROGRESS_T) {}
int GUIProgressUpdate(KIV_PROGRESS_T, const char*, ...) { return 1; }

static std::string gRoot;
static const char* const kFolders[] = {"sarn", "ulk_le", "ulk_be"};

static bool WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

static void RemoveFolders()
{
    for (const char* name : kFolders) {
        std::string folder = gRoot + "/" + name;
        unlink((folder + "/KDIR.KKK").c_str());
        unlink((folder + "/KBLK0000.KIV").c_str());
        rmdir(folder.c_str());
    }
    rmdir(gRoot.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/kdir_fuzz_XXXXXX";
    if (!mkdtemp(&templ[0]))
        abort();
    gRoot = templ;
    atexit(RemoveFolders);
    for (const char* name : kFolders)
        if (mkdir((gRoot + "/" + name).c_str(), 0700) != 0)
            abort();
    // Sixteen sectors of audio area, each starting with its number.
    uint8_t area[16 * 512];
    memset(area, 0xA5, sizeof area);
    for (int s = 0; s < 16; s++)
        area[s * 512] = (uint8_t)s;
    if (!WriteAll(gRoot + "/sarn/KBLK0000.KIV", area, sizeof area))
        abort();
    for (int big = 0; big < 2; big++) {
        std::vector<uint8_t> ring = UlkCardRing(UlkFuzzCard(big != 0, 3));
        if (!WriteAll(gRoot + "/" + kFolders[1 + big] + "/KBLK0000.KIV", ring.data(), ring.size()))
            abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int family = 0;
    if (size >= 2 && data[0] == 0x99 && data[1] == 0x88)
        family = 1;
    else if (size >= 2 && data[0] == 0x88 && data[1] == 0x99)
        family = 2;
    const std::string folder = gRoot + "/" + kFolders[family];
    if (!WriteAll(folder + "/KDIR.KKK", data, size))
        abort();
    CommandFlagsReset();
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", folder.c_str());
    if (InitInputDisk() == INPUT_OK) {
        static const char* props[] = {"Folder", "Name", "Transmitter", "Start", "End", "Duration", "Location", "Selected"};
        int n = DiskSegmentCount();
        for (int i = 0; i < n; i++)
            for (const char* p : props)
                (void)DiskSegmentProperty(i, p);
        uint8_t buf[4 * 512];
        for (unsigned lba = disk.AUDstartLBA - 1; lba != disk.AUDstartLBA + 17; lba++)
            (void)ReadSectors(buf, lba, 4);
    }
    CleanupInputDisk();
    DiskResetAll();
    return 0;
}
