/*
 * Turns the command line into gRun and drives one run. KF_Main resets and parses the settings,
 * then opens info.txt for appending and prints the run header for the folder and scan modes. It
 * then opens and locks the raw volume \\.\X: and either reports its geometry, or allocates the
 * sector buffer and runs the dump, scan, listing or per-folder path. Switch takes one upper-cased
 * argument at a time and only sets gRun fields, so a later switch overrides an earlier one. The
 * exit code is 1 when parsing, opening or locking fails, or when any output file failed.
 */
#include "kfrun.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kfdisk.h"
#include "kfmirror.h"
#include "kfrecover.h"
#include "kfrevision.h"
#include "kfscan.h"
#include "kfsettings.h"

KF_SETTINGS gRun;

namespace {

// Indexed by frameRateIndex, which the reset and -FR keep within 0..6.
const char* const kRateNames[7] = {"23.976", "24", "25", "29.97", "29.97DF", "30", "30DF"};

// Reads a decimal number the way the switches are written (-T12, -FR3): optional sign,
// digits, anything after them ignored; no digits reads 0. 0 when it overflows an int.
int Number(const char* text, long* value)
{
    // Cleared so that ERANGE can only come from this strtol.
    errno = 0;
    char* end = NULL;
    const long v = strtol(text, &end, 10);
    // Example: "-T" reads 0 and then fails the track range check, and "12X" reads 12.
    if (end == text) {
        *value = 0;
        return 1;
    }
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
        return 0;
    *value = v;
    return 1;
}

void InvalidSwitch(const char* arg)
{
    fprintf(stderr, "---- Invalid switch: %s   -------\n", arg);
}

// One switch after the drive. 1 when the run must end with the usage text.
int Switch(const char* arg)
{
    // For "-T12", letter is 'T' and value is "12". text skips only the first character, so
    // "-BWFPF" is tested as "BWFPF"; a one-character argument gives an empty value.
    const int prefixed = arg[0] == '-' || arg[0] == '/';
    const char letter = prefixed ? arg[1] : arg[0];
    const char* value = arg[0] && arg[1] ? arg + 2 : arg + strlen(arg);
    const char* text = arg[0] ? arg + 1 : arg;
    long n = 0;
    switch (letter) {
    // -16 and -24 set the depth; any other text after the 1 or 2 still sets it but also asks for
    // the usage text.
    case '1':
        gRun.bits16 = 1;
        return value[0] != '6';
    case '2':
        gRun.bits16 = 0;
        return value[0] != '4';
    case 'B':
        // "BWFMF" contains "BWFM" and "BWFPF" contains "BWFP", so the F forms set the file type
        // too. stamp48k is never cleared once set.
        if (strstr(text, "BWFP"))
            gRun.poly = 1;
        if (strstr(text, "BWFM"))
            gRun.poly = 0;
        if (strstr(text, "BWFPF") || strstr(text, "BWFMF"))
            gRun.stamp48k = 1;
        return 0;
    case 'D':
        // A number that overflows reads as 0, as a missing one does, and so selects the plain
        // listing.
        if (!Number(value, &n))
            n = 0;
        if (n == 3) {
            gRun.mode = KF_MODE_SCAN;
            gRun.endFolder = 99;
            printf("3.xx Raw Recovered directory listing only (verbose mode)\n");
        } else if (n == 2) {
            gRun.mode = KF_MODE_VERBOSE;
            printf("directory listing only (verbose mode)\n");
        } else {
            gRun.mode = KF_MODE_LIST;
            printf("directory listing only\n");
        }
        return 0;
    case 'F':
        if (value[0] == 'R') {
            // -FR with no number or one outside 0..6 falls back to index 3, 29.97.
            gRun.frameRateIndex = Number(value + 1, &n) && n >= 0 && n <= 6 ? (int)n : 3;
            return 0;
        }
        if (value[0] == 'A') {
            gRun.startFolder = 1;
            gRun.endFolder = 99;
            return 0;
        }
        if (!Number(value, &n) || n < 1 || n > 99) {
            fprintf(stderr, "invalid folder number given on command line \n");
            return 1;
        }
        gRun.startFolder = gRun.endFolder = (int)n;
        return 0;
    case 'G':
        if (!Number(value, &n) || n < 0) {
            InvalidSwitch(arg);
            return 1;
        }
        // "-G" alone or "-G0" asks for the geometry report; a positive count asks for a dump from
        // LBA 0.
        if (n == 0)
            gRun.geometry = 1;
        else
            gRun.dumpCount = (uint32_t)n;
        return 0;
    case 'L':
        gRun.linear = 1;
        return 0;
    case 'N':
        if (!gRev->nameSwitch) {
            InvalidSwitch(arg);
            return 1;
        }
        gRun.namePrefix = 1;
        return 0;
    case 'P':
        if (strstr(text, "PU"))
            gRun.pullUp = 1;
        if (strstr(text, "PD"))
            gRun.pullDown = 1;
        return 0;
    case 'R':
        gRun.recover = 1;
        return 0;
    case 'S':
        gRun.search = 1;
        return 0;
    case 'T':
        // Only the first -T clears the all-tracks default, so each later -T adds one more track.
        if (gRun.allTracks) {
            memset(gRun.trackEnable, 0, sizeof gRun.trackEnable);
            gRun.allTracks = 0;
        }
        // A number too long for an int is shown as it was written.
        if (!Number(value, &n)) {
            fprintf(stderr, "Invalid Track Number %s\n", value);
            return 1;
        }
        // gRun.tracks comes from the revision: 16 or 24.
        if (n < 1 || n > gRun.tracks) {
            fprintf(stderr, "Invalid Track Number %d\n", (int)n);
            return 1;
        }
        gRun.trackEnable[n - 1] = 1;
        return 0;
    case 'Z':
        gRun.folderDump = 1;
        return 0;
    case '?':
        return 1;
    default:
        InvalidSwitch(arg);
        return 1;
    }
}

void LogRunHeader(void)
{
    const char* rule = "=================================================================\n";
    LogMessage("%s", rule);
    LogMessage("Processing %d folders: StartFolder=%d  EndFolder=%d\n", gRun.endFolder - gRun.startFolder + 1,
               gRun.startFolder, gRun.endFolder);
    LogMessage("Tracks to Mirror: ");
    if (gRun.allTracks)
        LogMessage(" ALL\n");
    else
        for (int t = 0; t < KF_TRACKS; t++)
            if (gRun.trackEnable[t])
                LogMessage("%d, ", t + 1);
    LogMessage("FileType: %s%s%s%s%s", gRun.poly ? "BWFP" : "BWFM", gRun.stamp48k ? "f" : "",
               gRun.pullUp ? " TCpullUp" : "", gRun.pullDown ? " TCpullDown" : "", gRun.bits16 ? " 16bit\n" : " 24bit\n");
    LogMessage("FrameRate = %s \n", kRateNames[gRun.frameRateIndex]);
    if (gRun.linear)
        LogMessage(" LINEAR mode = ON \n");
    LogMessage("%s", rule);
}

int GeometryReport(const char* path)
{
    LogMessage(" SourceDrivePath=<%s>\n", path);
    gVolume = VOL_Open(path, 1);
    if (gVolume == KF_BAD_HANDLE) {
        LogMessage(" Open %s failed %d\n", path, VOL_LastError());
        return 1;
    }
    if (!VOL_Lock(gVolume)) {
        LogMessage(" Locking volume %s failed %d\n", path, VOL_LastError());
        return 1;
    }
    uint8_t record[KF_GEOMETRY_RECORD];
    if (!VOL_Geometry(gVolume, record)) {
        LogMessage(" GetDiskGeometry %s failed %d\n", path, VOL_LastError());
        return 1;
    }
    KF_GEOMETRY g;
    KF_DecodeGeometry(record, &g);
    PrintGeometry(path, &g);
    // Sized for KF_MEDIA_TABLE records; the count of decoded records comes from the size that
    // VOL_MediaTypes reports, and 0 counts as a failure.
    static uint8_t media[KF_MEDIA_TABLE * KF_GEOMETRY_RECORD];
    const uint32_t count = MediaRecordCount(VOL_MediaTypes(gVolume, media, sizeof media));
    if (count == 0) {
        LogMessage(" GetSupportedGeometrys %s failed %d\n", path, VOL_LastError());
        return 1;
    }
    printf("\nDrive %s supports the following disk geometries\n", path);
    for (uint32_t i = 0; i < count; i++) {
        LogMessage("\n");
        // The records are packed at a stride of KF_GEOMETRY_RECORD bytes.
        KF_DecodeGeometry(media + i * KF_GEOMETRY_RECORD, &g);
        PrintGeometry(NULL, &g);
    }
    LogMessage("\n");
    return 0;
}

} // namespace

void KF_ResetSettings(void)
{
    // The track count comes from gRev, so the revision must be selected before the reset. The
    // defaults are poly output, all tracks, 29.97, and scan mode with recovery over folders 1 to
    // 99.
    memset(&gRun, 0, sizeof gRun);
    gRun.poly = 1;
    gRun.tracks = gRev->tracks;
    memset(gRun.trackEnable, 1, sizeof gRun.trackEnable);
    gRun.allTracks = 1;
    gRun.frameRateIndex = 3;
    gRun.mode = KF_MODE_SCAN;
    gRun.startFolder = 1;
    gRun.endFolder = 99;
    gRun.recover = 1;
    gRun.running = 1;
}

void KF_PrintUsage(void)
{
    const char* r = gRev->tag;
    fprintf(stderr, "\n");
    if (gRev->oldUsage) {
        fprintf(stderr, "------- KivFile conversion utility  Revision %s  ---------\n", r);
        fprintf(stderr, "usage: KivFile SourceDrive: -switches \n");
    } else {
        fprintf(stderr, "-----------------------------------------------------------\n");
        fprintf(stderr, "---     KivFile conversion utility  Revision %s        ---\n", r);
        fprintf(stderr, "-----------------------------------------------------------\n");
        fprintf(stderr, "usage: KivFile%s SourceDrive: -switches \n", r);
    }
    fprintf(stderr, "         -D3  prints raw recovered directory listing from a 3.xx disk\n");
    fprintf(stderr, "         -R   recover and mirror a folder (ignores directory info)\n");
    if (gRev->nameSwitch)
        fprintf(stderr, "         -N   try to use original folder name in WAV file name\n");
    fprintf(stderr, "         -S   search a folder for corrupted audio headers (no mirror)\n");
    fprintf(stderr, "         -24    chooses 24 bit output files\n");
    fprintf(stderr, "         -16    chooses 16 bit output files\n");
    fprintf(stderr, "         -BWFM  chooses BWF MONO file type\n");
    fprintf(stderr, "         -BWFP  chooses BWF POLY file type\n");
    fprintf(stderr, "         -BWFMF chooses BWF MONO file type (Ry10/Sarn2 style sample rate stamp)\n");
    fprintf(stderr, "         -BWFPF chooses BWF POLY file type (Ry10/Sarn2 style sample rate stamp)\n");
    fprintf(stderr, "         -PU or -PD pulls timecode up or down by 0.1 percent\n");
    fprintf(stderr, "         -FRx   chooses frame rate: pulls timecode up or down by 0.1 percent\n");
    fprintf(stderr, "                0 = 23.98   \n");
    fprintf(stderr, "                1 = 24      \n");
    fprintf(stderr, "                2 = 25      \n");
    fprintf(stderr, "                3 = 29.97   (default)\n");
    fprintf(stderr, "                4 = 29.97DF \n");
    fprintf(stderr, "                5 = 30      \n");
    fprintf(stderr, "                6 = 30DF    \n");
    fprintf(stderr, "         -Gxxx  dumps xx sectors to Dump.bin starting at beginning of volume\n");
    fprintf(stderr, "         -G     attempts to display disk's geometry\n");
    fprintf(stderr, "         -L     forces LINEAR audio mode \n");
    if (gRev->oldUsage)
        fprintf(stderr, "  example: KivFile_505 x: -fr0\n");
    else
        fprintf(stderr, "  example: KivFile%s X: -fr0 -N\n", r);
}

int KF_ParseArgs(int argc, char** argv)
{
    KF_ResetSettings();
    // With no drive argument the usage text is shown.
    if (argc < 2)
        return 1;
    int usage = 0;
    for (int i = 1; i < argc; i++) {
        char arg[256];
        // Each argument is truncated to 255 characters and upper-cased, so "-fr0" matches 'F'
        // followed by 'R'.
        snprintf(arg, sizeof arg, "%s", argv[i]);
        for (char* p = arg; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        if (i == 1) {
            // The first argument must be a drive letter from D to Z followed by a colon; anything
            // else ends the parse.
            if (arg[0] && arg[1] == ':') {
                if (arg[0] < 'D' || arg[0] > 'Z') {
                    fprintf(stderr, "invalid source drive letter: <%c:>\n", arg[0]);
                    return 1;
                }
                gRun.drive = arg[0];
                continue;
            }
            fprintf(stderr, "ERROR: source drive must be specified first\n");
            return 1;
        }
        // Results are ORed, so every argument is still checked and each error is printed.
        usage |= Switch(arg);
    }
    return usage;
}

int KF_Main(int argc, char** argv)
{
    if (KF_ParseArgs(argc, argv)) {
        KF_PrintUsage();
        return 1;
    }
    // Appended to, so info.txt keeps the logs of earlier runs.
    gLogFile = fopen("info.txt", "a+");
    if (!gLogFile) {
        fprintf(stderr, " Open <%s> failed (err=%d)\n", "info.txt", errno);
        return 1;
    }
    if (gRun.mode == KF_MODE_FOLDER || gRun.mode == KF_MODE_SCAN)
        LogRunHeader();
    char path[16];
    // The raw volume path, such as \\.\X:, fits in 16 bytes.
    snprintf(path, sizeof path, "\\\\.\\%c:", gRun.drive);
    if (gRun.geometry)
        return GeometryReport(path);

    gVolume = VOL_Open(path, 0);
    if (gVolume == KF_BAD_HANDLE) {
        fprintf(stderr, "Open <%s> failed %d\n", path, VOL_LastError());
        return 1;
    }
    if (!VOL_Lock(gVolume)) {
        const int err = VOL_LastError();
        LogMessage(" LockVolume %s failed\n %d\n", path, err);
        LogMessage(" ErrorCode = %d\n", err);
        return 1;
    }
    uint8_t record[KF_GEOMETRY_RECORD];
    if (!VOL_Geometry(gVolume, record))
        LogMessage(" GetDiskGeometry %s failed %d\n", path, VOL_LastError());
    // Where the disk ends when its own capacity says more than the volume holds.
    gVolumeBytes = VOL_Size(gVolume);
    gSectorBuf = VOL_AllocPages(KF_VIRTBUFSIZE);
    if (!gSectorBuf) {
        LogMessage(" Buffer Allocation Failed\n");
        return 1;
    }
    InitTables();
    // The listings and dumps read no disk information: they are bounded by the default
    // capacity of the disk record.
    gCapacityLBA = gDiskRecordCapacity;
    if (gRun.folderDump) {
        // -Z dumps 32768 sectors from the start folder's base.
        DumpSectors((uint32_t)FolderBaseLBA(gRun.startFolder), 32768);
    } else if (gRun.dumpCount > 0) {
        // DumpSectors replaces a first LBA of 0 with KF_FIRST_READABLE_LBA.
        DumpSectors(0, gRun.dumpCount);
    } else if (gRun.mode == KF_MODE_SCAN) {
        const int r = ScanV3DiskClusters();
        LogMessage("ScanV3DiskClusters returned %d\n", r);
    } else if (gRun.mode == KF_MODE_LIST || gRun.mode == KF_MODE_VERBOSE) {
        // The disk information tells the byte order of the directory's texts and numbers.
        static uint8_t info[KF_SECTOR];
        FindDiskInfo(info);
        ListFolders();
        if (gRun.mode == KF_MODE_VERBOSE)
            ListFoldersVerbose(gRun.startFolder, gRun.endFolder);
    } else {
        RunFolders();
    }
    // The rest of the disk was still mirrored; the exit code tells a script that files are
    // missing or cut short.
    if (gOutputFailures)
        LogMessage("\n%d output file(s) could not be written or closed; each holds what reached the disk\n",
                   gOutputFailures);
    // The log is closed before the volume is dismounted and unlocked.
    fclose(gLogFile);
    gLogFile = NULL;
    VOL_Dismount(gVolume);
    VOL_Unlock(gVolume);
    return gOutputFailures ? 1 : 0;
}
