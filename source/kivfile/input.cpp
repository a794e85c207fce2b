/*
 * Loads a card folder into the disk table and serves its audio area by sector address.
 * InitInputDisk opens "KDIR.KKK" and lets ReadDiskInfoSector pick the family and byte order from
 * sector 0 into the working disk record. It then maps the wrapper files onto consecutive LBAs,
 * reads folder records into the working folder array and copies folders and directory entries into
 * gStagedDisk, which is moved into the table slot at the end. ReadSectors later turns an LBA into
 * a wrapper file and offset, keeping one file open between calls. InitInputDisk expects
 * CleanupInputDisk to have run after the previous load, leaving dir and gDirFile null.
 */
#include "input.h"

#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "input_names.h"
#include "kivmain.h"
#include "sarn.h"
#include "ulk.h"

FILE* gDirFile = NULL;
char gWrapperFilesPath[KIV_PATH_MAX];
int gOpenWFileCount = 0;
// Set by ReadDiskInfoSector and copied into the slot's endianSwap when a load succeeds.
int gEndianSwap = 0;
int16_t gIsSarn24Disk = 0;

#define KDIR_NAME "KDIR.KKK"

// One wrapper file of the audio area. Files are found by existence and opened one at a
// time when read, so a card of 1100 files needs no more than one handle.
struct WFILE {
    // The medium LBA that the file's first sector stands for.
    uint64_t firstLBA;
    // Whole sectors only, capped at UINT32_MAX; a trailing partial sector is not mapped.
    uint32_t sectors;
};

static WFILE gWFiles[MAX_WRAPPER_FILES];
static char gWNames[MAX_WRAPPER_FILES][CARD_NAME_SIZE];  // as spelled in the folder
static FILE* gWFileOpen = NULL;   // the wrapper file last read
// -1 when no file is open; otherwise ReadSectors reuses gWFileOpen while reads stay in this file.
static int gWFileOpenIndex = -1;

// The slot a load is built in; it replaces the table's slot only when the load succeeds.
static DISK gStagedDisk;

// Reads the platform's last error, so it must be called straight after the failing call.
static void ReportFileError(const char* path)
{
    char text[256];
    eprintf(" Open '%s' failed (%s)\n", path, KivErrorText(KivLastError(), text, (int)sizeof text));
}

// ---------------------------------------------------------------------------------------
// The directory file.

int ReadDirFileSectors(uint64_t lba, int count, uint8_t* buf)
{
    KIV_ASSERT(buf);
    // The count cap keeps count x 512 and the returned count well inside int; an lba before
    // DirFileLBA has no place in the file.
    if (!gDirFile || count <= 0 || count > 0x10000 || lba < disk.DirFileLBA)
        return -1;
    // E.g. DirFileLBA 0x100 and lba 0x102 give file sector 2, byte offset 1024.
    uint64_t sector = lba - disk.DirFileLBA;
    // Keeps the byte offset from overflowing int64 before the seek.
    if (sector > (uint64_t)INT64_MAX / INPUT_SECTOR_SIZE)
        return -1;
    if (KivSeek64(gDirFile, (int64_t)(sector * INPUT_SECTOR_SIZE), SEEK_SET) != 0)
        return -1;
    size_t got = fread(buf, 1, (size_t)count * INPUT_SECTOR_SIZE, gDirFile);
    // A partial sector at the end of the file is not counted.
    return (int)(got / INPUT_SECTOR_SIZE);
}

int ReadDiskInfoSector(GENERIC_DISKINFO* out)
{
    KIV_ASSERT(out);
    // Zeroed first so every failing return leaves no stale fields in out.
    memset(out, 0, sizeof *out);
    SARN_DISKINFO rec;
    memset(&rec, 0, sizeof rec);
    if (!gDirFile || KivSeek64(gDirFile, 0, SEEK_SET) != 0)
        return -1;
    if (fread(rec.bytes, 1, sizeof rec.bytes, gDirFile) != sizeof rec.bytes)
        return -1;
    uint8_t* b = rec.bytes;
    switch (rdU16(b)) {
    case SARN_MAGIC:
        // A record without the marker is field-reversed, unless the word at 56 reads as a
        // small number in little-endian order.
        gEndianSwap = 0;
        if (rdU32(b + SARN_DI_MARKER) != SARN_ORDER_MARKER) {
            gEndianSwap = 1;
            if (rdU32(b + SARN_DI_ORDER_HINT) < 255)
                gEndianSwap = 0;
        }
        SARN_ConvertFromSARN_DISKINFOtoGENERIC_DISKINFO(out, &rec);
        break;
    // Read without field reversal; neither SARN case sets gIsSarn24Disk here.
    case SARN_MAGIC_WORDSWAPPED:
        gEndianSwap = 0;
        SARN_ConvertFromSARN_DISKINFOtoGENERIC_DISKINFO(out, &rec);
        break;
    case ULK_DISK_MAGIC:
    case ULK_DISK_MAGIC_SWAPPED: {
        // The swapped magic means the fields are reversed, so the copy is fixed before conversion.
        gEndianSwap = rdU16(b) == ULK_DISK_MAGIC_SWAPPED;
        gIsSarn24Disk = 0;
        ULK_DISKINFO u;
        memcpy(u.bytes, b, sizeof u.bytes);
        if (gEndianSwap)
            EndianFix_ULK_DISKINFO_struct(&u);
        if (ULK_ConvertFromULK_DISKINFOtoGENERIC_DISKINFO(out, &u) < 0)
            return -2;
        break;
    }
    default:
        brkpt(0, "disk[] struct invalid");
        return -2;
    }
    return 1;
}

int ReadFolder(int folderNum, int copy)
{
    // Guards the working folder array, which holds MAX_FOLDERS records.
    if (folderNum < 0 || folderNum >= MAX_FOLDERS)
        return -1;
    // Recorder records have no second copy, so copy is not used.
    if (disk.IsSarn)
        return SARN_ReadFolderStruct(&folder[folderNum], folderNum);
    return ULK_ReadFolder(folderNum, copy);
}

// ---------------------------------------------------------------------------------------
// Wrapper files.

void CloseWrapperFiles()
{
    if (gWFileOpen)
        fclose(gWFileOpen);
    gWFileOpen = NULL;
    gWFileOpenIndex = -1;
    // With the count at 0, the next ReadSectors maps the files again.
    gOpenWFileCount = 0;
}

int OpenWrapperFiles()
{
    dprintf("\nOpenWrapperFiles(): input path = <%s>\n", gWrapperFilesPath);
    CloseWrapperFiles();
    uint64_t lba = disk.AUDstartLBA;
    // Fills gWNames; the first empty name ends the list.
    if (InputWrapperNames(gWrapperFilesPath, gWNames, MAX_WRAPPER_FILES) != 0) {
        ReportFileError(gWrapperFilesPath);
        return -1;
    }
    int count = 0;
    for (int n = 0; n < MAX_WRAPPER_FILES && gWNames[n][0]; n++) {
        char path[KIV_PATH_MAX];
        if (KivPathJoin(path, (int)sizeof path, gWrapperFilesPath, gWNames[n]) != 0) {
            eprintf("Card folder path too long: '%.200s...'\n", gWrapperFilesPath);
            return -1;
        }
        int64_t size = 0;
        int found = InputFileSize(path, &size);
        if (found < 0) {
            // Not the end of the list: the rest of the audio area would silently go missing.
            ReportFileError(path);
            return -1;
        }
        // A missing file ends the list, so a gap hides every later file.
        if (found == 0)
            break;
        // E.g. a 10,000,000-byte file maps 19531 sectors, the last 128 bytes are dropped and the
        // next file starts 19531 LBAs later.
        uint64_t sectors = (uint64_t)size / INPUT_SECTOR_SIZE;
        gWFiles[n].firstLBA = lba;
        gWFiles[n].sectors = sectors > UINT32_MAX ? UINT32_MAX : (uint32_t)sectors;
        lba += gWFiles[n].sectors;
        count++;
    }
    gOpenWFileCount = count;
    // A mismatch is only logged; a recorder card, whose AUDsizeLBA is 0, always shows one.
    uint32_t found = (uint32_t)(lba - disk.AUDstartLBA);
    if (found != disk.AUDsizeLBA)
        dprintf(" Note: disk[0].AUDsizeLBA=0x%08X Sum of file sizes=0x%08X ", disk.AUDsizeLBA, found);
    return count;
}

// The first wrapper file whose range holds lba, or -1.
static int WrapperFileOf(unsigned int lba)
{
    // The ranges follow one another, and a zero-sized file has an empty range, so at most one file
    // matches.
    for (int n = 0; n < gOpenWFileCount; n++) {
        const WFILE& w = gWFiles[n];
        if (lba >= w.firstLBA && lba < w.firstLBA + w.sectors)
            return n;
    }
    return -1;
}

int ReadSectors(unsigned char* buf, unsigned int lba, int count)
{
    KIV_ASSERT(buf);
    // Maps the files again after CloseWrapperFiles.
    if (gOpenWFileCount == 0)
        OpenWrapperFiles();
    if (gOpenWFileCount <= 0) {
        brkpt(0, "ReadSectors() no open Wrapper files");
        return READ_NO_WRAPPER_FILES;
    }
    // lba is checked before count, so a bad lba reports not found even when count is 0.
    int n = WrapperFileOf(lba);
    if (n < 0) {
        brkpt(0, "ReadSectors() Could not Find LBA in Available Wrapper Files");
        return READ_LBA_NOT_FOUND;
    }
    if (count <= 0)
        return 0;
    char path[KIV_PATH_MAX];
    if (KivPathJoin(path, (int)sizeof path, gWrapperFilesPath, gWNames[n]) != 0)
        return READ_FILE_FAILED;
    if (gWFileOpenIndex != n) {
        if (gWFileOpen)
            fclose(gWFileOpen);
        // Cleared before fopen so a failed open leaves no index pointing at the closed handle.
        gWFileOpenIndex = -1;
        gWFileOpen = fopen(path, "rb");
        if (!gWFileOpen) {
            ReportFileError(path);
            return READ_FILE_FAILED;
        }
        gWFileOpenIndex = n;
    }
    uint64_t offset = lba - gWFiles[n].firstLBA;
    uint64_t left = gWFiles[n].sectors - offset;
    // E.g. a file of 1000 sectors from LBA 5000, read at 5990 for 20 sectors, yields 10; the
    // caller reads the rest from 6000, which maps to the next file.
    size_t want = (uint64_t)count < left ? (size_t)count : (size_t)left;
    if (KivSeek64(gWFileOpen, (int64_t)(offset * INPUT_SECTOR_SIZE), SEEK_SET) != 0) {
        ReportFileError(path);
        return READ_FILE_FAILED;
    }
    size_t got = fread(buf, 1, want * INPUT_SECTOR_SIZE, gWFileOpen);
    return (int)(got / INPUT_SECTOR_SIZE);
}

int BOO_ReadSectorsPacked(int ignored, int lba, int count, unsigned short* buf)
{
    (void)ignored;
    // A negative lba becomes a large unsigned value and is found only if some file's range covers
    // it.
    return ReadSectors((unsigned char*)buf, (unsigned int)lba, count);
}

// ---------------------------------------------------------------------------------------
// Loading a card folder.

// A card that claims more directory entries than a folder's array holds is held to the
// array: the segment list walks entries 1 to DirCount.
static void ClampDirCount(GENERIC_FOLDER* f, int32_t entries)
{
    // Read as unsigned, so a negative DirCount is clamped too: -1 becomes 65535, which entries 512
    // turns into 511.
    uint16_t count = (uint16_t)f->DirCount;
    if (count > entries - 1)
        count = (uint16_t)(entries > 0 ? entries - 1 : 0);
    f->DirCount = (int16_t)count;
}

// Fills the staged slot's folders from the working records. Returns 1, or -1 when memory
// ran out.
static int StageTransmitterFolder(DISK* staged, int32_t rawCount)
{
    // A transmitter card's segments live in folder 1 alone.
    ClampDirCount(&folder[1], rawCount);
    staged->folders[1].folder = folder[1];
    // With no entries the folder record is kept without an array, so the folder lists no segment.
    if (rawCount < 1)
        return 1;
    GENERIC_DIR* entries = DiskFolderAlloc(&staged->folders[1], rawCount, 0);
    if (!entries)
        return -1;
    // Copies entries up to LastSeg but never past the array.
    for (int32_t e = 1; e <= folder[1].LastSeg && e < rawCount; e++) {
        // Set in the working dir before the copy, so both hold it.
        dir[e].SamplesPerChunk = 16;
        entries[e] = dir[e];
        // An entry marked on the card is loaded selected.
        if ((entries[e].Flags & 0x8000) && entries[e].Used)
            entries[e].Flags = DIR_FLAG_SELECTED;
    }
    return 1;
}

static int StageRecorderFolders(DISK* staged, int32_t rawCount)
{
    for (int f = 0; f < LISTED_FOLDERS; f++) {
        GENERIC_FOLDER* fo = &folder[f];
        // Skipped folders stay zeroed in the staged slot and list nothing.
        if (!fo->InUse || fo->SegCount <= 0 || fo->SegCount >= rawCount || fo->Magic != SARN_MAGIC)
            continue;
        GENERIC_DIR* entries = DiskFolderAlloc(&staged->folders[f], rawCount, 0);
        if (!entries)
            return -1;
        // A short read keeps the entries already read.
        if (SARN_ReadDirStructs(entries, f) < 0)
            dprintf("  folder %d: directory cut short, the entries read are kept\n", f);
        ClampDirCount(fo, rawCount);
        staged->folders[f].folder = *fo;
    }
    return 1;
}

int InitInputDisk()
{
    KIV_ASSERT(!dir);
    KIV_ASSERT(!gDirFile);
    const char* path = cmdFlags.inputPath;
    size_t len = strnlen(path, sizeof cmdFlags.inputPath);
    if (len == 0) {
        eprintf("No card folder given\n");
        return INPUT_FAILED;
    }
    // The slot keeps the path whole, and every wrapper file's path must fit as well.
    if (len + 1 + strlen("KBLK0000.KIV") >= sizeof AllDisks[0].path) {
        eprintf("Card folder path too long (%d characters): '%.200s...'\n", (int)len, path);
        return INPUT_FAILED;
    }
    // Only looked up here; the slot is not changed until the load has succeeded.
    DISK* slot = DiskGetByPath(path, 1);
    if (!slot) {
        eprintf("Too many disks loaded\n");
        return INPUT_FAILED;
    }

    char kdir[KIV_PATH_MAX];
    InputCardFilePath(kdir, (int)sizeof kdir, path, KDIR_NAME);
    gDirFile = fopen(kdir, "rb");
    if (!gDirFile) {
        ReportFileError(kdir);
        return INPUT_OPEN_FAILED;
    }
    // Early returns leave gDirFile open and dir allocated; CleanupInputDisk releases them.
    if (ReadDiskInfoSector(&disk) < 0)
        return INPUT_FAILED;
    if (disk.DirFileLBA > disk.FolderAreaLBA)
        disk.DirFileLBA = disk.FolderAreaLBA - 16;
    // Read as unsigned, so a negative count becomes large and is rejected.
    int32_t rawCount = (uint16_t)disk.RAW_SEGMENT_COUNT;
    if (rawCount > MAX_DIR_ENTRIES) {
        eprintf("disk[] RAW_SEGMENT_COUNT too large: %d\n", rawCount);
        return INPUT_TOO_MANY_SEGMENTS;
    }
    // At least one entry, so dir is never null when the card claims none.
    size_t dirSize = (size_t)(rawCount > 0 ? rawCount : 1) * sizeof(GENERIC_DIR);
    dir = (GENERIC_DIR*)MemAlloc((int32_t)dirSize);
    if (!dir) {
        eprintf("Could not allocate memory for dir struct\n");
        return INPUT_NO_DIR_MEMORY;
    }
    memset(dir, 0, dirSize);
    // Only folders 0..124 are cleared, the ones the load reads.
    memset(folder, 0, sizeof(GENERIC_FOLDER) * LISTED_FOLDERS);

    // Decimal units: e.g. 2,000,000 LBAs give 1024 MB, shown as "1.0 GB".
    float mb = (float)disk.CapacityLBA * 512.0f / 1000000.0f;
    if (mb < 1000)
        dprintf("  (disk[0]) Capacity=%3.1f MB\n", mb);
    else
        dprintf("  (disk[0]) Capacity=%3.1f GB\n", mb / 1000);

    KivStrCopy(gWrapperFilesPath, (int)sizeof gWrapperFilesPath, path);
    // The path must be set before mapping; a folder without wrapper files fails the load.
    if (OpenWrapperFiles() <= 0) {
        brkpt(1, "No Wrapper Files Found");
        return INPUT_NO_WRAPPER_FILES;
    }
    if (disk.FolderCount > LISTED_FOLDERS)
        disk.FolderCount = LISTED_FOLDERS;
    for (int f = 0; f < LISTED_FOLDERS; f++)
        if (ReadFolder(f, 0) < 0 && ReadFolder(f, 1) < 0 && !disk.IsSarn && f == 1)
            eprintf("The card's directory could not be read in either copy: no segment is listed\n");

    // Build the load beside the table: a failed reload of a folder keeps its earlier load.
    DISK* staged = &gStagedDisk;
    memset(staged, 0, sizeof *staged);
    KivStrCopy(staged->path, (int)sizeof staged->path, path);
    staged->info = disk;
    int ok = disk.IsSarn ? StageRecorderFolders(staged, rawCount) : StageTransmitterFolder(staged, rawCount);
    if (ok < 0) {
        eprintf("Out of memory\n");
        // Frees the entry arrays allocated before memory ran out.
        DiskReset(staged);
        return INPUT_FAILED;
    }
    staged->endianSwap = gEndianSwap;
    staged->isSarn24Disk = gIsSarn24Disk;

    // Frees the old load's arrays, then moves the staged bytes, entry pointers included, into the
    // slot.
    DiskReset(slot);
    memcpy(slot, staged, sizeof *slot);
    // The slot now owns the arrays, so the staged copy is cleared rather than reset, which would
    // free them.
    memset(staged, 0, sizeof *staged);
    DiskTableChanged();
    return INPUT_OK;
}

void CleanupInputDisk()
{
    // Each handle is nulled so the asserts of the next InitInputDisk hold.
    CloseWrapperFiles();
    if (gDirFile) {
        fclose(gDirFile);
        gDirFile = NULL;
    }
    if (dir) {
        MemFree(dir);
        dir = NULL;
    }
}

void CleanupMirrorCodecs()
{
    ULK_CleanupMirrorCodecs();
}
