/*
 * Rebuilds, checks and mirrors one folder at a time. RebuildSarnDirectory walks the folder's
 * clusters from base + 0x3000, one cluster at a time. It groups consecutive headers with the same
 * SegNum into segments and hands each segment to FillDirWithRecoveredInfo, which writes its gDir
 * entry and raises the folder's TotalSegs. TestAudioInFolder goes the other way: it reads the
 * clusters of each used entry and counts the headers that disagree with that entry. RunFolders
 * builds gFolders[n] and the shared gDir for each folder, by rebuilding them or by reading folder
 * block copy 0 and then copy 1, and only then tests or mirrors the folder.
 */
#include "kfrecover.h"

#include <cstring>

#include "kfbytes.h"
#include "kfdisk.h"
#include "kfmirror.h"
#include "kfsettings.h"

namespace {

// A cluster header read at lba; 0 when the read failed.
int ReadHeader(uint32_t lba, KF_AUDHDR* h, const char* failure)
{
    // Any result other than 1 counts as a failed read; the header is decoded from gSectorBuf,
    // which that read fills.
    if (ReadSectors(lba, 1) != 1) {
        ErrorMessage(failure, lba);
        return 0;
    }
    KF_ReadAudHdr(gSectorBuf, h);
    return 1;
}

int Valid(const KF_AUDHDR& h)
{
    return h.MagicNumber == KF_MAGIC_DISK;
}

// Entries 1..this of folder n can be in use.
int LastEntry(int n)
{
    // Directory loops start at entry 1, so TotalSegs is capped at KF_DIR_SECTORS - 1; a folder
    // with TotalSegs of 0 or less has no entries to visit.
    const int segs = gFolders[n].TotalSegs;
    return segs > KF_DIR_SECTORS - 1 ? KF_DIR_SECTORS - 1 : segs;
}

} // namespace

int FillDirWithRecoveredInfo(int n, int segment, uint32_t first, uint32_t end)
{
    // The segment number indexes gDir, so 0 and numbers past the last entry are rejected before
    // any read.
    if (segment < 1 || segment >= KF_DIR_SECTORS)
        return -1;
    KF_AUDHDR h;
    if (!ReadHeader(first, &h, "error: FillDirWithRecoveredInfo : LBA=0x%08X\n"))
        return -1;
    if (!Valid(h)) {
        ErrorMessage("error: FillDirWithRecoveredInfo : magic num failed (seg=%d)\n", segment);
        return -1;
    }
    KF_DIRENTRY* e = &gDir[segment];
    memset(e, 0, sizeof *e);
    // Only whole clusters count: an end of first + 3 * KF_CLUSTER_SECTORS gives 3 clusters, and an
    // end at or before first gives an entry of size 0.
    const uint64_t clusters = end > first ? (end - first) / KF_CLUSTER_SECTORS : 0;
    e->MagicNum = KF_MAGIC_DIR;
    e->Used = 1;
    e->NewFormat = 1;
    // Slots, sample rate and frame rate are not taken from the header: they are 24, 48000 and the
    // run's -FR index.
    e->Slots = 24;
    e->FrameRateIndex = (uint8_t)gRun.frameRateIndex;
    e->ChannelCount = h.ChannelCount;
    e->SampleRate = 48000;
    e->TimeCode = (uint32_t)h.TimeCode;
    e->ChMask = h.ChannelMask;
    e->FileID = h.FileID;
    e->BeginLBA = first;
    e->SizeBytes = clusters * KF_CLUSTER_BYTES;
    // Both sizes follow from the cluster count, with 32 samples per block, the same rule
    // BuildEntry uses in the scan.
    e->SizeSamples = clusters * (uint64_t)BlocksPerCluster(h.ChannelCount) * 32;
    // TotalSegs only grows, so after a walk it holds the highest segment number filed, which
    // LastEntry then bounds.
    if (segment > gFolders[n].TotalSegs)
        gFolders[n].TotalSegs = (int16_t)segment;
    LogMessage("Seg%03d: %1.1fMB  \n", segment, (double)e->SizeBytes / 1e6);
    return 1;
}

int RebuildSarnDirectory(int n)
{
    // FolderBaseLBA(n + 1) bounds this folder, so folders up to KF_MAX_FOLDERS + 1 are accepted.
    if (n < 1 || n > KF_MAX_FOLDERS + 1)
        return 0;
    FOLDER_INFO* f = &gFolders[n];
    const uint64_t base = FolderBaseLBA(n);
    // The folder has no block to read, so a fresh one is built holding the folder magic, high byte
    // first, and version 9.
    memset(gFolderBlock, 0, sizeof gFolderBlock);
    gFolderBlock[0] = KF_MAGIC_FOLDER >> 8;
    gFolderBlock[1] = KF_MAGIC_FOLDER & 0xFF;
    gFolderBlock[3] = 9;
    memset(f, 0, sizeof *f);
    snprintf(f->Name, sizeof f->Name, "k%03d", n);
    f->Version = 9;
    // The last cluster start before the next folder's base; a disk record capacity of at least one
    // cluster can pull it lower.
    uint64_t last = FolderBaseLBA(n + 1) - KF_CLUSTER_SECTORS;
    if (gDiskRecordCapacity >= KF_CLUSTER_SECTORS && last > gDiskRecordCapacity - KF_CLUSTER_SECTORS)
        last = gDiskRecordCapacity - KF_CLUSTER_SECTORS;
    f->LastUsableLBA = last;
    // Entries the walk never files stay unused.
    memset(gDir, 0, sizeof gDir);

    // current is the segment the walk is in and starts at 1; errors counts that segment's bad
    // clusters; badRun counts bad clusters in a row.
    int current = 1, found = 0, errors = 0, badRun = 0, clusters = 0;
    uint64_t segStart = base + 0x3000;
    uint64_t segEnd = segStart; // behind the last cluster of the current segment
    uint64_t lba = segStart;
    // The progress line appears every 51 steps.
    for (; lba > 0x3000 && lba < last && lba < 0x0FF00000; lba += KF_CLUSTER_SECTORS, clusters++) {
        if (clusters % 51 == 0)
            ErrorMessage("\r Seg%03d: %1.1fMB  ", current, (double)(lba - segStart) * KF_SECTOR / 1e6);
        // A header that cannot be read is one more bad cluster: the walk ends only after a
        // run of them, as the segment may go on behind a bad sector.
        KF_AUDHDR h;
        const int readable = ReadHeader((uint32_t)lba, &h, "error: RebuildSarnDirectory : LBA=0x%08X\n");
        // A header with the wrong magic or a SegNum above 250 counts like an unreadable one, and
        // the third such cluster in a row ends the walk. segEnd stays behind the last good
        // cluster.
        if (!readable || !Valid(h) || h.SegNum > 250) {
            errors++;
            if (++badRun > 2)
                break;
            continue;
        }
        // segEnd moves over any bad clusters before this one, so the segment takes them in once a
        // good cluster of it follows.
        if (h.SegNum == current) {
            badRun = 0;
            segEnd = lba + KF_CLUSTER_SECTORS;
            continue;
        }
        // A cluster of another segment between two of the current one is a stray.
        KF_AUDHDR next;
        // A stray is passed without moving segEnd or resetting badRun.
        if (ReadHeader((uint32_t)(lba + KF_CLUSTER_SECTORS), &next, "error: RebuildSarnDirectory : LBA=0x%08X\n") &&
            Valid(next) && next.SegNum == current)
            continue;
        if (errors)
            LogMessage("<%d Errors Found in seg %d> ", errors, current);
        // Example: if the first header carries SegNum 2, then segEnd still equals segStart and
        // nothing is filed for 1. A number seen again later replaces its earlier entry.
        if (segEnd > segStart && FillDirWithRecoveredInfo(n, current, (uint32_t)segStart, (uint32_t)segEnd) == 1)
            found++;
        errors = 0;
        badRun = 0;
        current = h.SegNum;
        segStart = lba;
        segEnd = lba + KF_CLUSTER_SECTORS;
    }
    // The segment the walk was in when it stopped is filed too.
    if (segEnd > segStart && FillDirWithRecoveredInfo(n, current, (uint32_t)segStart, (uint32_t)segEnd) == 1)
        found++;
    f->Valid = 1;
    // TestAudioInFolder stops at AudioEnd, which is behind the last good cluster of the last
    // segment.
    f->AudioEnd = segEnd;
    f->UsedAudioSectors = segEnd - base - 0x3000;
    return found;
}

int TestAudioInFolder(int n)
{
    const FOLDER_INFO* f = &gFolders[n];
    int total = 0;
    for (int i = 1; i <= LastEntry(n); i++) {
        const KF_DIRENTRY* e = &gDir[i];
        if (!e->Used)
            continue;
        int errors = 0;
        // Partial clusters at the end of an entry are not checked.
        const uint64_t clusters = e->SizeBytes / KF_CLUSTER_BYTES;
        for (uint64_t k = 0; k < clusters; k++) {
            const uint64_t lba = e->BeginLBA + k * KF_CLUSTER_SECTORS;
            if (lba >= f->AudioEnd) {
                LogMessage("End of folder found too soon\n");
                break;
            }
            // A cluster whose header cannot be read is one more error; the segment goes on.
            KF_AUDHDR h;
            // A cluster whose LBA does not fit 32 bits is not read and counts as an error.
            const int readable =
                lba <= 0xFFFFFFFFu && ReadHeader((uint32_t)lba, &h, "read error: TestAudioInFolder LBA=0x%08X\n");
            if (!readable || !Valid(h) || h.SegNum != i || h.ChannelCount != e->ChannelCount ||
                h.ChannelMask != e->ChMask) {
                errors++;
                LogMessage("\n*error @ LBA=0x%08X delta=%08d  ", (uint32_t)lba, (int)(k * KF_CLUSTER_SECTORS));
            }
        }
        printf("\n<%d Errors Found in seg %03d>  \n", errors, i);
        if (gLogFile)
            fprintf(gLogFile, "<%d Errors Found in seg %03d> \n", errors, i);
        total += errors;
    }
    LogMessage("<<<<<<%d Errors Found in folder %d>>>>>>>> ", total, n);
    return total;
}

void RunFolders(void)
{
    for (int n = gRun.startFolder; n <= gRun.endFolder && n <= KF_MAX_FOLDERS + 1; n++) {
        if (gRun.recover) {
            LogMessage("---Recovering Folder %03d---\n", n);
            const int found = RebuildSarnDirectory(n);
            LogMessage("\nRebuildSarnDirectory found <%d> segments in folder %d\n", found, n);
        } else if (!ReadFolderCopy(n, 0)) {
            ReadFolderCopy(n, 1);
        }
        const FOLDER_INFO* f = &gFolders[n];
        // Folders with no valid directory or no segments are passed by, in every mode.
        if (!f->Valid || f->TotalSegs <= 0)
            continue;
        if (gRun.search) {
            LogMessage("---Searching Folder %03d for errors ---\n", n);
            const int errors = TestAudioInFolder(n);
            if (errors)
                LogMessage("\nTestAudioInFolder found <%d> errors in folder %d\n", errors, n);
            else
                LogMessage("\nFolder %d tested OK\n", n);
            continue;
        }
        LogMessage("\n-------- Mirroring Folder <%d> --------------\n", n);
        LogMessage(" (press <CTRL-C> to halt)\n");
        // The name comes from the disk: it must stay one folder inside the working folder.
        MakeNameSafe(gFolders[n].Name);
        // After MakeNameSafe, "." or ".." would still name this folder or the parent, so either is
        // replaced by k and three digits of n.
        if (!strcmp(gFolders[n].Name, ".") || !strcmp(gFolders[n].Name, ".."))
            snprintf(gFolders[n].Name, sizeof gFolders[n].Name, "k%03d", n % 1000);
        if (!DIR_Create(gFolders[n].Name))
            LogMessage("Could not create folder <%s> (err=%d)\n", gFolders[n].Name, VOL_LastError());
        for (int i = 1; i <= LastEntry(n); i++)
            if (gDir[i].Used)
                MirrorDirEntry(n, i);
        LogMessage("\ndone mirroring folder #%d\n", n);
    }
}
