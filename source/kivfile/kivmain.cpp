/*
 * Runs one conversion or listing job from the global command flags. A front end fills cmdFlags,
 * through CommandFlagsReset and TranslateCmdLineArgs or its own settings, and then calls KIVmain.
 * KIVmain derives the mirror configuration, allocates the shared I/O buffer, loads the input disk
 * unless in Convert mode, and then either prints listings or converts. Conversion walks every
 * segment of all loaded sources twice: first to total the progress bytes of the selected segments,
 * then to convert each one after loading its source into the engine's per-source globals. All
 * resources are released at one cleanup label whatever the outcome.
 */
#include "kivmain.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "converters.h"
#include "diag.h"
#include "disk.h"
#include "input.h"
#include "progress.h"
#include "soundreport.h"
#include "timecode.h"
#include "ulk.h"
#include "ulkcodec.h"

// The one flags block shared by the front end and the engine; CommandFlagsReset gives it its
// defaults.
CMD_FLAGS cmdFlags;
MIRROR_CONFIG mcfg;
// Default size cap; DeriveMirrorConfig sets it again from the settings on each run.
uint64_t gMaxFileSize = 0x7F000000;
// Shared I/O buffer of gIoBufSize bytes, allocated by KIVmain for the run and freed at its
// cleanup.
uint8_t* gIoBuffer = NULL;
int32_t gIoBufSize = 0;

// Zeroes every flag, then sets the defaults that are not zero: usage shown, all tracks, folder
// range 1 to 1 and "." as the output folder. Returns the global block so callers can go on filling
// it.
CMD_FLAGS* CommandFlagsReset()
{
    memset(&cmdFlags, 0, sizeof cmdFlags);
    cmdFlags.showUsage = 1;
    cmdFlags.allTracks = 1;
    cmdFlags.startFolder = 1;
    cmdFlags.endFolder = 1;
    KivStrCopy(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, ".");
    SettingsInit(&cmdFlags.settings);
    return &cmdFlags;
}

// Rebuilds mcfg from zero on each call, so values put into mcfg before the call do not survive;
// only cmdFlags.settings is read.
void DeriveMirrorConfig()
{
    const SETTINGS& s = cmdFlags.settings;
    memset(&mcfg, 0, sizeof mcfg);
    mcfg.type = MIRROR_BWF_POLY;
    mcfg.tcOffset = s.tcoffset;
    memset(mcfg.trackEnable, 1, sizeof mcfg.trackEnable);
    gMaxFileSize = 0x7F000000;

    // Values not listed fall to 48000: src 1 gives 48000, src 2 gives 48048.
    switch (s.src) {
    case 0: mcfg.rate = 32000; break;
    case 2: mcfg.rate = 48048; break;
    case 3: mcfg.rate = 44100; break;
    default: mcfg.rate = 48000; break;
    }
    // Same pattern for the size cap: filesize 0 gives 0xFF000000 bytes, 2 gives 0x3F000000, 3
    // gives 600000000, any other value 0x7F000000.
    switch (s.filesize) {
    case 0: gMaxFileSize = 0xFF000000u; break;
    case 2: gMaxFileSize = 0x3F000000u; break;
    case 3: gMaxFileSize = 600000000u; break;
    default: gMaxFileSize = 0x7F000000u; break;
    }
    // The settings number the types poly-first, the mirror mono-first.
    switch (s.outtype) {
    case 1: mcfg.type = MIRROR_BWF_MONO; break;
    case 2: mcfg.type = MIRROR_MP3; break;
    case 3: mcfg.type = MIRROR_MP3_MONO; break;
    default: mcfg.type = MIRROR_BWF_POLY; break;
    }
    // MP3 output is always 16 bits; BWF output is 24 bits unless bitdepth is 0.
    mcfg.bits = (mcfg.type == MIRROR_MP3 || mcfg.type == MIRROR_MP3_MONO || s.bitdepth == 0) ? 16 : 24;

    // Otherwise tracks is a bit mask in which bit i enables track i+1. For example, tracks 0x5
    // enables tracks 1 and 3 only.
    cmdFlags.allTracks = (s.tracks == SETTINGS_ALL_TRACKS) ? 1 : 0;
    if (!cmdFlags.allTracks)
        for (int i = 0; i < 24; i++)
            mcfg.trackEnable[i] = ((uint32_t)s.tracks >> i) & 1;

    // timecode 0 sets pull-up, 2 sets pull-down, and any other value sets neither.
    if (s.timecode == 0)
        mcfg.pullUp = 1;
    else if (s.timecode == 2)
        mcfg.pullDown = 1;

    // An empty outpath keeps the folder already in cmdFlags.
    if (s.outpath[0])
        KivStrCopy(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, s.outpath);

    // The 48 kHz stamp option is shown on its button and saved; it acts on the files too.
    mcfg.stamp48k = s.force48k == 1 ? 1 : 0;
}

// Indexed by the MIRROR_ type value, so its order must stay mono-first like those defines.
static const char* const kTypeWords[] = {"BWFM", "BWFP", "MP3", "MP3M"};

// Prints the folder range, the tracks and the output type. For example, MIRROR_BWF_POLY with
// stamp48k at 24 bits prints "FileType: BWFPf 24bit". The folder line appears only when the range
// spans more than one folder.
static void PrintBanner()
{
    static const char kRule[] = "=================================================================\n";
    dprintf("%s", kRule);
    if (cmdFlags.startFolder != cmdFlags.endFolder) {
        dprintf("Processing %d folders: ", cmdFlags.endFolder - cmdFlags.startFolder + 1);
        dprintf("StartFolder=%d EndFolder=%d\n", cmdFlags.startFolder, cmdFlags.endFolder);
        dprintf("\n");
    }
    if (cmdFlags.allTracks == 1) {
        dprintf("Mirroring ALL Tracks\n");
    } else {
        dprintf("Tracks to Mirror: ");
        for (int i = 0; i < 24; i++)
            if (mcfg.trackEnable[i])
                dprintf("%d, ", i + 1);
    }
    // A type outside 0..3 prints no word instead of indexing past the table.
    dprintf("FileType: %s%s%s%s%s", (mcfg.type >= 0 && mcfg.type <= 3) ? kTypeWords[mcfg.type] : "",
            mcfg.stamp48k ? "f" : "", mcfg.pullUp ? " TCpullUp" : "", mcfg.pullDown ? " TCpullDown" : "",
            mcfg.bits == 24 ? " 24bit\n" : " 16bit\n");
    dprintf("%s", kRule);
}

// Lists each folder from 1 upward that holds segments. With listing 2 it also prints every segment
// of the folders from startFolder to endFolder, clamped to the folder table.
static void PrintListing()
{
    dprintf("************* Folder Directory listing ************\n");
    // This caps the loaded disk's FolderCount itself at 30, not just what is listed.
    if (disk.FolderCount > 30)
        disk.FolderCount = 30;
    for (uint32_t f = 1; f <= disk.FolderCount && f < MAX_FOLDERS; f++) {
        if (folder[f].SegCount > 0)
            dprintf("Folder#<%02d>: \"%.*s\" contains %d segments  \n", (int)f, (int)sizeof folder[f].Name,
                    folder[f].Name, folder[f].SegCount);
    }
    if (cmdFlags.listing != 2)
        return;
    dprintf("************* Verbose Directory listing ************\n");
    int first = cmdFlags.startFolder < 0 ? 0 : cmdFlags.startFolder;
    int last = cmdFlags.endFolder > MAX_FOLDERS - 1 ? MAX_FOLDERS - 1 : cmdFlags.endFolder;
    for (int f = first; f <= last; f++) {
        // The working directory holds RAW_SEGMENT_COUNT entries whatever the folder claims.
        int lastSeg = folder[f].LastSeg;
        // lastSeg is clamped so PrintSegInfo is never asked past the working directory; the loop
        // also stops when dir is null.
        if (lastSeg >= disk.RAW_SEGMENT_COUNT)
            lastSeg = disk.RAW_SEGMENT_COUNT - 1;
        for (int s = folder[f].FirstSeg < 0 ? 0 : folder[f].FirstSeg; s <= lastSeg && dir; s++) {
            dprintf("=== Folder %d ", f);
            PrintSegInfo(s);
            dprintf("\n");
        }
    }
}

// The source whose records are loaded into the engine's globals; NULL makes the next
// MakeSourceCurrent load.
static const DISK* gCurrentSource = NULL;

// Every segment is converted with the records, byte order and wrapper files of its own source.
static void MakeSourceCurrent(const DISK* d)
{
    // Loading is skipped when the segment's source is already current, so consecutive segments of
    // one disk keep its wrapper files open.
    if (d == gCurrentSource)
        return;
    // The previous source's wrapper files are closed before its path is replaced, since they were
    // opened under that path.
    CloseWrapperFiles();
    disk = d->info;
    for (int f = 0; f < MAX_FOLDERS; f++)
        folder[f] = d->folders[f].folder;
    gEndianSwap = d->endianSwap;
    gIsSarn24Disk = d->isSarn24Disk;
    KivStrCopy(gWrapperFilesPath, sizeof gWrapperFilesPath, d->path);
    gCurrentSource = d;
}

// Samples per channel: chunks times the samples in each chunk.
static uint64_t SegmentSamples(const GENERIC_DIR* e)
{
    return e->SizeChunks * e->SamplesPerChunk;
}

// Bytes the segment adds to the progress total. With a timecode window only the part of a
// transmitter segment inside the window is converted, so only that part counts; recorder
// segments are always converted whole.
static int64_t SegmentProgressBytes(const DISK* d, const GENERIC_DIR* e, int windowSet)
{
    uint64_t samples = SegmentSamples(e);
    // Example: a window from 1000 to 5000 samples over a segment starting at 0 with 32000 samples
    // counts 4000. A window that ends before the segment starts counts 0.
    if (windowSet && !d->info.IsSarn) {
        int64_t ws = TCstrToSPM(cmdFlags.startTimecode, (int32_t)e->SampleRate, e->FrameRateIndex);
        int64_t we = TCstrToSPM(cmdFlags.endTimecode, (int32_t)e->SampleRate, e->FrameRateIndex);
        int64_t ss = (int64_t)e->TimeCode;
        int64_t se = ss + (int64_t)samples;
        int64_t from = ws > ss ? ws : ss;
        int64_t to = we < se ? we : se;
        samples = to > from ? (uint64_t)(to - from) : 0;
    }
    // bits/8 is integer division, 3 bytes at 24 bits and 2 at 16. For example, 32000 samples on 2
    // channels at 24 bits with rate 48000 gives 192000 bytes times 1.5, which is 288000.
    double bytes = (double)samples * (mcfg.bits / 8) * e->ChannelCount;
    // Only transmitter audio is resampled; recorder segments are written at their own rate.
    if (!d->info.IsSarn)
        bytes *= mcfg.rate / 32000.0;
    return (int64_t)bytes;
}

// Converts every selected segment of all sources into the output folder. Returns -1 when no output
// folder is set, when the subfolder path does not fit, or when a segment fails; otherwise 0.
static int Convert()
{
    cmdFlags.converting = 1;
    GUILogClear();
    if (!cmdFlags.outputFolder[0]) {
        eprintf("Please select an output folder\n");
        return -1;
    }
    // Trailing backslashes are removed so that joined paths get a single separator.
    DeleteTrailingChars(cmdFlags.outputFolder, '\\');
    iprintf("Output folder: %s\n", cmdFlags.outputFolder);
    // A window needs both ends; a start given alone is logged but does not narrow the progress
    // total.
    int windowSet = cmdFlags.startTimecode[0] && cmdFlags.endTimecode[0];
    if (cmdFlags.startTimecode[0]) {
        iprintf("Timecode start: %s\n", cmdFlags.startTimecode);
        iprintf("Timecode end: %s\n", cmdFlags.endTimecode);
    }
    // Cleared so the first converted segment always loads its source.
    gCurrentSource = NULL;

    // Pass 1: the progress total.
    int64_t total = 0;
    int selected = 0;
    const FOLDER* lastFolder = NULL;
    for (int i = 0; i < DiskSegmentCount(); i++) {
        DISK* d = NULL;
        FOLDER* f = NULL;
        GENERIC_DIR* e = DiskSegmentByIndex(i, &d, &f, NULL, NULL);
        if (!e)
            continue;
        // Recorded for every segment found, selected or not, so the output subfolder is named
        // after the last folder walked.
        lastFolder = f;
        if (!(e->Flags & DIR_FLAG_SELECTED))
            continue;
        // Transmitter entries of FileType 2 are set to two channels (mask 3) here, before
        // counting. The change stays on the entry, so pass 2 sees it too.
        if (!d->info.IsSarn && e->FileType == 2) {
            e->ChannelCount = 2;
            e->ChMask = 3;
        }
        total += SegmentProgressBytes(d, e, windowSet);
        selected++;
    }
    ProgressStart(total, "B");

    char name[sizeof folder[0].Name + 1];
    // Name may fill its whole field without a terminator, so it is copied with a precision bound
    // into a buffer one byte larger.
    const GENERIC_FOLDER& named = lastFolder ? lastFolder->folder : folder[0];
    snprintf(name, sizeof name, "%.*s", (int)sizeof named.Name, named.Name);
    MakeFileNameSafe(name);
    char sub[KIV_PATH_MAX];
    if (KivPathJoin(sub, sizeof sub, cmdFlags.outputFolder, name) != 0) {
        eprintf("Output folder path too long: %s\n", cmdFlags.outputFolder);
        return -1;
    }
    // A folder that cannot be made is only logged, and conversion goes on.
    if (KivMakeDir(sub) != 0) {
        char err[128];
        int code = KivLastError();
        iprintf("Could not create folder <%s> (%s)\n", sub, KivErrorText(code, err, sizeof err));
    }
    OpenSoundReportFile(cmdFlags.outputFolder, name);

    // Pass 2: the conversion.
    for (int i = 0; i < DiskSegmentCount(); i++) {
        DISK* d = NULL;
        FOLDER* f = NULL;
        int fnum = 0, snum = 0;
        GENERIC_DIR* e = DiskSegmentByIndex(i, &d, &f, &fnum, &snum);
        // Missing, unselected and unused entries are skipped without a message.
        if (!e || !(e->Flags & DIR_FLAG_SELECTED) || e->Used == 0)
            continue;
        if (e->SizeLBA < 10) {
            iprintf("Segment #%d is too small\n", snum);
            continue;
        }
        // Transmitter segments that fail the codec's check are skipped without stopping the run.
        if (!d->info.IsSarn && !ULK_CheckEntryForConversion(e))
            continue;
        // Must come first: both converters read the globals that MakeSourceCurrent loads.
        MakeSourceCurrent(d);
        int r;
        if (d->info.IsSarn)
            r = SARN_MirrorOneSegment(snum, fnum, mcfg.bits, e, &folder[fnum]);
        else
            r = Ulk2WAV(fnum, snum, mcfg.bits, gMaxFileSize, e);
        // The first failing segment ends the whole run, after the sound report is closed.
        if (r < 0) {
            CloseSoundReportFile();
            return -1;
        }
    }
    CloseSoundReportFile();
    char size[64];
    // The logged size is the progress total from pass 1, not what was written.
    NumToKMGstring(size, sizeof size, total, "bytes");
    iprintf("%d segments  %s\n", selected, size);
    return 0;
}

// Returns -2 when the I/O buffer cannot be had, the loader's negative result when loading fails,
// and otherwise 0 or Convert's result. When a listing is asked for, nothing is converted, even in
// Convert mode.
int KIVmain()
{
    // The settings are applied first, so mcfg holds them for the banner and the conversion.
    DeriveMirrorConfig();
    int result = -1;
    int debug = InitDebugStuff("info.txt");
    if (debug == DEBUG_OPEN_INFO_FAILED)
        dprintf("Could not open info.txt for output\n");
    else if (debug == DEBUG_OPEN_TCOUT_FAILED)
        dprintf("Could not open TCout.m for output\n");
    InitCodecs(&DECstream);
    InitCodecs(&MIRstream);

    gIoBufSize = 0x10000;
    gIoBuffer = (uint8_t*)MemAllocEx(gIoBufSize, __FILE__, __LINE__);
    if (!gIoBuffer) {
        dprintf(" Buffer Allocation Failed\n");
        result = -2;
        goto cleanup;
    }
    // In Convert mode the sources are expected to be loaded already; only the other modes load the
    // disk here.
    if (!cmdFlags.convert) {
        result = InitInputDisk();
        if (result < 0)
            goto cleanup;
    }
    // The banner is printed only when no listing is asked for.
    if (cmdFlags.listing == 0)
        PrintBanner();
    if (cmdFlags.listing != 0) {
        PrintListing();
        result = 0;
    } else if (!cmdFlags.convert) {
        result = 0;
    } else {
        result = Convert();
    }

// Reached on every path, including the buffer failure that happens before any disk is loaded.
cleanup:
    MemFreeEx(gIoBuffer, __FILE__, __LINE__);
    // Cleared so a later run never sees the freed buffer.
    gIoBuffer = NULL;
    CleanupMirrorCodecs();
    CleanupInputDisk();
    CleanupDebugStuff();
    MemAllocShow();
    return result;
}

// ---- Console switch parser (kept for the console build of the converter) ----

static void PrintUsage(const char* program)
{
    dprintf("------- %s conversion utility (Dec 16 2019) Revision %s  ---------\n\n", program, KIV_REVISION);
    dprintf("usage: %s <input path> -switches \n", program);
    dprintf("         Converts a card (indicated by source folder) into WAV files (destination is the current folder)\n");
    dprintf("         -D   prints a directory listing (-d2 is verbose dir listing)\n");
    dprintf("         -R   recover and mirror (ignores directory info)\n");
    dprintf("         -S   choose a segment to mirror (1 thru 500)\n");
    dprintf("         -24    chooses 24 bit output files (default)\n");
    dprintf("         -16    chooses 16 bit output files\n");
    dprintf("         -BWFM  chooses BWF MONO file type\n");
    dprintf("         -BWFP  chooses BWF POLY file type (default)\n");
    dprintf("         -PU or -PD pulls timecode up or down by 0.1 percent\n");
    dprintf("         -Gxxx  dumps xx sectors to Dump.bin starting at beginning of volume\n");
    dprintf("         -O<path> set output folder (folder must already exist)\n");
    dprintf("  example: %s  E:\\SN2000  \n", program);
}

// Fills cmdFlags from console arguments, starting from the defaults. Returns 1 when usage was
// printed (no arguments, a bad or unknown switch, or -?); otherwise returns 0 with convert set.
int TranslateCmdLineArgs(int argc, char** argv, char** envp)
{
    (void)envp;
    CommandFlagsReset();
    const char* program = (argc > 0 && argv && argv[0]) ? argv[0] : "";
    if (argc <= 1) {
        PrintUsage(program);
        return 1;
    }
    cmdFlags.showUsage = 0;
    cmdFlags.convert = 1;
    int tracksCleared = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        // Only the first bare argument becomes the input path; later bare ones are parsed as
        // switches by their first character.
        if (arg[0] != '-' && !cmdFlags.inputPath[0]) {
            KivStrCopy(cmdFlags.inputPath, sizeof cmdFlags.inputPath, arg);
            DeleteLeadingSpaces(cmdFlags.inputPath);
            continue;
        }
        char up[KIV_PATH_MAX];
        KivStrCopy(up, sizeof up, arg);
        // Switches are matched on an upper-cased copy, so -bwfm and -BWFM are the same.
        for (char* p = up; *p; p++)
            *p = (char)toupper((unsigned char)*p);
        // A switch is named by the character after its minus sign; a later bare argument by
        // its own first character.
        int at = arg[0] == '-' ? 1 : 0;
        const char* sw = up + at;
        switch (sw[0]) {
        case '1':
            if (sw[1] == '6')
                mcfg.bits = 16;
            else
                cmdFlags.showUsage = 1;
            break;
        case '2':
            if (sw[1] == '4')
                mcfg.bits = 24;
            else
                cmdFlags.showUsage = 1;
            break;
        case '?':
            cmdFlags.showUsage = 1;
            break;
        case 'A':
            if (strstr(up, "ALL"))
                cmdFlags.allSwitch = 1;
            break;
        case 'B':
            if (strstr(up, "BWFP"))
                mcfg.type = MIRROR_BWF_POLY;
            if (strstr(up, "BWFM"))
                mcfg.type = MIRROR_BWF_MONO;
            if (strstr(up, "MP3"))
                mcfg.type = strstr(up, "MP3M") ? MIRROR_MP3_MONO : MIRROR_MP3;
            // One word can pass several tests, and later ones add to earlier ones: "-BWFPF" sets
            // poly and then the 48 kHz stamp.
            if (strstr(up, "BWFPF") || strstr(up, "BWFMF"))
                mcfg.stamp48k = 1;
            break;
        case 'D':
            if (sw[1] == '2') {
                cmdFlags.listing = 2;
                dprintf("directory listing only (verbose mode)\n");
            } else {
                cmdFlags.listing = 1;
                dprintf("directory listing only\n");
            }
            break;
        case 'F':
            // -FA selects folders 1 to 125 and -F7 selects folder 7 alone. A number outside
            // 1..125, or no number, shows usage.
            if (sw[1] == 'A') {
                cmdFlags.startFolder = 1;
                cmdFlags.endFolder = 125;
            } else {
                int n = atoi(sw + 1);
                if (n < 1 || n > 125) {
                    dprintf("invalid folder number given on command line \n");
                    cmdFlags.showUsage = 1;
                } else {
                    cmdFlags.startFolder = cmdFlags.endFolder = n;
                }
            }
            break;
        case 'L':
            cmdFlags.lSwitch = 1;
            break;
        case 'M':
            // -M clears showUsage and so cancels errors noted by earlier arguments; later
            // arguments can still set it.
            cmdFlags.showUsage = 0;
            break;
        case 'O':
            // Taken from the original argument, not the upper-cased copy, so the path keeps its
            // case: -oOut gives Out.
            KivStrCopy(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, arg + at + 1);
            dprintf("Output to folder: '%s'\n", cmdFlags.outputFolder);
            break;
        case 'P':
            if (sw[1] == 'U')
                mcfg.pullUp = 1;
            else if (sw[1] == 'D')
                mcfg.pullDown = 1;
            break;
        case 'R':
            cmdFlags.recover = 1;
            break;
        case 'S':
            // atoi gives 0 when no number follows.
            cmdFlags.segment = atoi(sw + 1);
            break;
        case 'T': {
            // The first -T clears all tracks and each -T then adds one, so -T3 -T5 converts tracks
            // 3 and 5 only.
            if (!tracksCleared) {
                memset(mcfg.trackEnable, 0, sizeof mcfg.trackEnable);
                cmdFlags.allTracks = 0;
                tracksCleared = 1;
            }
            int n = atoi(sw + 1);
            if (n >= 1 && n <= 24) {
                mcfg.trackEnable[n - 1] = 1;
                cmdFlags.trackSwitch = 1;
            } else {
                dprintf("Invalid Track Number %d\n", n);
                cmdFlags.showUsage = 1;
            }
            break;
        }
        case 'Z':
            cmdFlags.trackSwitch = 1;
            break;
        default:
            eprintf("---- Invalid switch: %s   -------\n", arg);
            cmdFlags.showUsage = 1;
            break;
        }
    }
    // Usage is printed once, after every argument has been parsed.
    if (cmdFlags.showUsage) {
        PrintUsage(program);
        return 1;
    }
    return 0;
}
