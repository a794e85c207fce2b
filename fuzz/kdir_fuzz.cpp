// libFuzzer target: the card loader over arbitrary "KDIR.KKK" contents, with one small
// wrapper file beside it, followed by what a front end and a conversion do with a loaded
// card: the segment list with every property, and sector reads of the audio area.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "disk.h"
#include "guicallbacks.h"
#include "input.h"
#include "kivmain.h"

// The window callbacks: nothing to show.
void GUILogClear() {}
void GUILog(const char*, ...) {}
int GUIMessageBox(const char*, ...) { return 0; }
void GUIErrorBox(const char*, ...) {}
void GUIProgressMax(KIV_PROGRESS_T) {}
int GUIProgressUpdate(KIV_PROGRESS_T, const char*, ...) { return 1; }

static std::string gFolder;

static bool WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

static void RemoveFolder()
{
    unlink((gFolder + "/KDIR.KKK").c_str());
    unlink((gFolder + "/KBLK0000.KIV").c_str());
    rmdir(gFolder.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/kdir_fuzz_XXXXXX";
    if (!mkdtemp(&templ[0]))
        abort();
    gFolder = templ;
    atexit(RemoveFolder);
    // Sixteen sectors of audio area, each starting with its number.
    uint8_t area[16 * 512];
    memset(area, 0xA5, sizeof area);
    for (int s = 0; s < 16; s++)
        area[s * 512] = (uint8_t)s;
    if (!WriteAll(gFolder + "/KBLK0000.KIV", area, sizeof area))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteAll(gFolder + "/KDIR.KKK", data, size))
        abort();
    CommandFlagsReset();
    snprintf(cmdFlags.inputPath, sizeof cmdFlags.inputPath, "%s", gFolder.c_str());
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
