#include "kfscan.h"

#include <cstring>

#include "kfbytes.h"
#include "kfmirror.h"
#include "kfrevision.h"
#include "kfsettings.h"

DSCAN_ENTRY gDscan[KF_DSCAN_ROWS];
int gMaxUsedDscanIndex = 0;

namespace {

uint8_t gDiskInfo[KF_SECTOR];

int IsTag(uint8_t c)
{
    return c == 'f' || c == 'w';
}

// Normalises a candidate disk information sector; a rejected candidate leaves the layout
// flags as they were, so it cannot decide how the next one is read.
int DiskInfoCandidate(uint8_t* s, int full)
{
    const int pairs = gLayoutSwapPairs, reverse = gLayoutReverseFields;
    FixDiskInfo(s);
    const int ok = KF_Rd16(s) == KF_MAGIC_DISK && (!full || (s[6] == 1 && s[10] == ' '));
    if (!ok) {
        gLayoutSwapPairs = pairs;
        gLayoutReverseFields = reverse;
    }
    return ok;
}

void BuildEntry(KF_DIRENTRY* e, const KF_AUDHDR* h, const DSCAN_ENTRY* row)
{
    memset(e, 0, sizeof *e);
    e->MagicNum = KF_MAGIC_DIR;
    e->Used = 1;
    e->NewFormat = 1;
    e->Slots = 24;
    e->FrameRateIndex = (uint8_t)gRun.frameRateIndex;
    e->Date = 0x0FAE0000;
    e->Time = 0x01010101;
    e->ChannelCount = h->ChannelCount;
    e->SampleRate = h->SampleRate;
    e->TimeCode = h->TimeCode + h->SampleNum;
    e->ChMask = h->ChannelMask;
    // Where the scan found the cluster: a header's own LBA field may be damaged.
    e->BeginLBA = row->BeginLBA;
    e->FileID = h->FileID;
    e->UserBits = h->UserBits;
    e->SizeBytes = (uint64_t)row->SizeLBA * KF_SECTOR;
    e->SizeSamples = (uint64_t)(row->SizeLBA / KF_CLUSTER_SECTORS) * (uint64_t)BlocksPerCluster(h->ChannelCount) * 32;
}

// The cluster the scan took at its last step.
struct NEIGHBOUR {
    int row; // -1: that step took no cluster
    uint32_t nextLBA;
    uint64_t sampleNum;
    int channels;
};

// Clusters in a row on the grid that the scan did not take, their header sectors unreadable
// or damaged, and the cluster the scan took in front of them.
struct GAP {
    NEIGHBOUR before;
    uint32_t firstLBA;
    uint32_t clusters;
};

void JoinGap(GAP* gap, const NEIGHBOUR& last, uint32_t lba)
{
    if (gap->clusters++ == 0) {
        gap->before = last;
        gap->firstLBA = lba;
    }
}

// The gap lies inside one segment when the cluster in front of it leads into it and the
// cluster behind it, of the same segment, continues the samples just as many clusters
// later: then its clusters keep their places in the segment (the mirror reads their audio,
// under the saved header where theirs is no use, and silence where it cannot be read), and
// the segment its length.
// Blank clusters, leftovers and clusters between segments never fit.
void CountGapIntoRow(const GAP* gap, uint32_t clusters, int row, const KF_AUDHDR* h)
{
    const uint64_t perCluster = (uint64_t)BlocksPerCluster(h->ChannelCount) * 32;
    if (perCluster == 0 || gap->before.row != row || gap->before.channels != h->ChannelCount ||
        gap->before.nextLBA != gap->firstLBA || h->SampleNum != gap->before.sampleNum + (clusters + 1) * perCluster)
        return;
    gDscan[row].SizeLBA += clusters * KF_CLUSTER_SECTORS;
    LogMessage("\n%u cluster(s) with unreadable or damaged headers from LBA 0x%08X counted into segment %03d\n",
               clusters, gap->firstLBA, (int)gDscan[row].SegNum);
}

int WriteDirList(void)
{
    FILE* f = fopen("dirlistfile.txt", "w+");
    if (!f) {
        ErrorMessage("Could not open dirlistfile.txt\n");
        return 0;
    }
    fprintf(f, "dscanIndex, SegNum, FileID, BeginLBA, SizeLBA, StartingSampleNum\n");
    for (int i = 0; i <= gMaxUsedDscanIndex; i++) {
        const DSCAN_ENTRY* r = &gDscan[i];
        fprintf(f, "%04d, %03u, 0x%08X, 0x%08X, 0x%08X, 0x%08X\n", i, r->SegNum, r->FileID, r->BeginLBA, r->SizeLBA,
                r->StartingSampleNum);
    }
    const int ok = fclose(f) == 0;
    if (!ok)
        ErrorMessage("Could not write dirlistfile.txt\n");
    return ok;
}

// Mirrors one row into folder f. 1 when it was placed in the folder, 0 when the folder is
// done and the row starts the next one.
int PlaceRow(int f, int row)
{
    DSCAN_ENTRY* r = &gDscan[row];
    FOLDER_INFO* folder = &gFolders[f];
    if ((int64_t)r->SegNum <= folder->LastSegNum)
        return 0;
    folder->LastSegNum = (int16_t)r->SegNum;
    folder->SegCount++;
    if (r->StartingSampleNum == 0xFFFFFFFFu) {
        LogMessage("\nSeg %u (row %d) skipped: none of its clusters carries a usable sample number\n", r->SegNum, row);
        return 1;
    }
    if (ReadSectors(r->BeginLBA, 1) != 1) {
        LogMessage("\nSeg %u (row %d) skipped: its first cluster at LBA 0x%08X cannot be read\n", r->SegNum, row,
                   r->BeginLBA);
        return 1;
    }
    LogMessage("\rSeg at LBA 0x%08X ", r->BeginLBA);
    KF_AUDHDR h;
    KF_ReadAudHdr(gSectorBuf, &h);
    KF_DIRENTRY e;
    BuildEntry(&e, &h, r);
    LogMessage("<%s> ", h.FolderName);
    gSrcLBA = r->BeginLBA;
    MirrorOneSegment((int)r->SegNum, f, gRun.bits16 ? 16 : 24, &e);
    return 1;
}

} // namespace

void ClearDscanTable(void)
{
    memset(gDscan, 0, sizeof gDscan);
    for (DSCAN_ENTRY& r : gDscan)
        r.StartingSampleNum = 0xFFFFFFFFu;
    gMaxUsedDscanIndex = 0;
}

int64_t FindDiskInfo(uint8_t* dest)
{
    uint8_t s[KF_SECTOR];
    if (ReadSectorsTo(s, gRev->probeLBA, 1) == 1 && DiskInfoCandidate(s, 0)) {
        LogMessage("Found Disk Info Struct...\n");
        memcpy(dest, s, KF_SECTOR);
        return gRev->probeLBA;
    }
    LogMessage("Searching for Disk Info Struct...\n");
    const uint32_t end = VolumeEndLBA();
    for (uint32_t lba = gRev->searchFrom; lba <= gRev->searchTo && lba < end; lba++) {
        if ((lba & 0xFF) == 0)
            ErrorMessage("\rLBA=0x%08X ", lba);
        // A sector that cannot be read is passed by: the disk information may lie behind it.
        const int r = ReadSectorsTo(s, lba, 1);
        if (r < 0)
            break;
        if (r == 0)
            continue;
        if (gRev->candidateWF ? s[0] != 'w' || s[1] != 'f' : !IsTag(s[0]))
            continue;
        if (DiskInfoCandidate(s, 1)) {
            memcpy(dest, s, KF_SECTOR);
            LogMessage("\rFound it: RAW LBA = 0x%08X ", lba);
            return lba;
        }
    }
    return -1;
}

int64_t FindFirstAudHdr(KF_AUDHDR* h, uint32_t start, uint32_t diskInfoLBA)
{
    const uint32_t end = VolumeEndLBA();
    for (uint64_t lba = start; lba < (uint64_t)start + 1000000 && lba < end; lba++) {
        // A sector that cannot be read is passed by, as the scan passes a cluster.
        const int r = ReadSectors((uint32_t)lba, 1);
        if (r < 0)
            return -1;
        if (r == 0)
            continue;
        // The disk information carries the clusters' magic, and in one of the orders the
        // reader tries its own LBA stands where a header's sample rate does: taken for the
        // first header it would shift every LBA of the disk.
        if (lba == diskInfoLBA)
            continue;
        KF_ReadAudHdr(gSectorBuf, h);
        if (gRev->firstHeaderLoose) {
            if (h->MagicNumber == KF_MAGIC_DISK && h->SegNum <= 512)
                return (int64_t)lba;
            continue;
        }
        if (h->MagicNumber == KF_MAGIC_DISK && h->SegNum < 512 && h->FileType <= 10 && h->Byte6 <= 120 &&
            h->SampleRate >= 32000 && h->SampleRate <= 192000)
            return (int64_t)lba;
    }
    return -1;
}

int FindDscanEntry(int last, uint32_t fileID, uint32_t segNum)
{
    if (last >= 0 && last < KF_DSCAN_ROWS && gDscan[last].SizeLBA && gDscan[last].FileID == fileID &&
        gDscan[last].SegNum == segNum)
        return last;
    for (int i = 0; i < KF_DSCAN_ROWS; i++) {
        const DSCAN_ENTRY* r = &gDscan[i];
        if (r->SizeLBA == 0 || (r->FileID == fileID && r->SegNum == segNum))
            return i;
    }
    LogMessage("\nError in FindDscanEntry no free entries\n");
    return -1;
}

void SizeText(char* text, size_t size, uint32_t sectors)
{
    const float mb = gRev->sizeTextBy1000 ? (float)sectors / 1000.0f / 999.9f : (float)sectors / 1999.0f;
    const int giga = mb >= 1000.0f;
    snprintf(text, size, giga ? "%1.1fGB" : "%1.1fMB", giga ? mb / 1000.0f : mb);
    if (strlen(text) > 4)
        snprintf(text, size, giga ? "%2.0fGB" : "%2.0fMB", giga ? mb / 1000.0f : mb);
}

int ScanV3DiskClusters(void)
{
    gCapacityLBA = 0x7F000000u;
    const int64_t found = FindDiskInfo(gDiskInfo);
    if (found <= 0)
        return -1;
    const uint32_t ownLBA = KF_Rd32(gDiskInfo + 16);
    gLbaOffset += (int64_t)ownLBA - found;
    // The volume sector of the disk information: the searches and the scan pass it by at
    // whatever LBA the offset then gives it.
    const int64_t infoSector = (int64_t)ownLBA - gLbaOffset;
    const uint32_t capacity = KF_Rd32(gDiskInfo + 12);
    LogMessage("  Capacity=%3.1f GB\n", (double)capacity * 512 / 1e9);
    gCapacityLBA = capacity;

    const uint32_t firstAudio = KF_Rd32(gDiskInfo + 32);
    KF_AUDHDR h;
    int64_t lba = FindFirstAudHdr(&h, firstAudio, (uint32_t)(infoSector + gLbaOffset));
    if (lba >= 0) {
        gLbaOffset += (int64_t)h.ThisLBA - lba;
        lba = FindFirstAudHdr(&h, firstAudio, (uint32_t)(infoSector + gLbaOffset));
    }
    if (lba < 0) {
        LogMessage("Could not Find Audio LBA\n");
        return -1;
    }

    ClearDscanTable();
    int row = 0, rows = 0, unreadable = 0;
    uint32_t shownSeg = 0xFFFFFFFFu;
    char size[16];
    uint64_t step = 0;
    const uint64_t steps = gRev->scanByCapacity ? gCapacityLBA / KF_CLUSTER_SECTORS : 1000000000u;
    // The disk ends at its capacity, or sooner where the volume does: a header sector that
    // cannot be read before that is one bad cluster, never the end of the recordings.
    const uint32_t volumeEnd = VolumeEndLBA();
    const int64_t end = gCapacityLBA < volumeEnd ? gCapacityLBA : volumeEnd;
    NEIGHBOUR before = {-1, 0, 0, 0};
    GAP gap = {before, 0, 0};
    for (; step < steps && lba < end; step++, lba += KF_CLUSTER_SECTORS) {
        const uint32_t l = (uint32_t)lba;
        if (step % 16 == 0)
            LogMessage("\rLBA=0x%08X (%3.3fGB) ", l, l / 1953125.0);
        const NEIGHBOUR last = before;
        before.row = -1;
        const int got = ReadSectors(l, 1);
        if (got < 0)
            break;
        if (got == 0) {
            LogMessage("\nHeader sector at LBA 0x%08X cannot be read\n", l);
            unreadable++;
            JoinGap(&gap, last, l);
            continue;
        }
        // The disk information sector can lie on the cluster grid, and it carries the
        // clusters' magic: it is never a cluster, and no gap reaches across it (the mirror,
        // stepping through a gap cluster by cluster, would take it for a header). A segment
        // whose chain steps over it still leads into a gap right behind it.
        if ((int64_t)l == infoSector + gLbaOffset) {
            gap.clusters = 0;
            before = last;
            continue;
        }
        // A header sector that reads but is damaged: the cluster's audio may be sound.
        const uint8_t* s = gSectorBuf;
        int taken = IsTag(s[0]) && IsTag(s[1]);
        if (taken) {
            KF_ReadAudHdr(s, &h);
            taken = h.MagicNumber == KF_MAGIC_DISK && h.SegNum < 1000;
        }
        if (!taken) {
            JoinGap(&gap, last, l);
            continue;
        }
        const uint32_t gapClusters = gap.clusters;
        gap.clusters = 0;
        const int r = FindDscanEntry(row, h.FileID, h.SegNum);
        if (r < 0)
            continue;
        row = r;
        before = {r, h.NextLBA, h.SampleNum, h.ChannelCount};
        if (gapClusters)
            CountGapIntoRow(&gap, gapClusters, r, &h);
        rows = r + 1 > rows ? r + 1 : rows;
        if (r > gMaxUsedDscanIndex)
            gMaxUsedDscanIndex = r;
        DSCAN_ENTRY* e = &gDscan[r];
        if (e->SizeLBA == 0) {
            e->SegNum = h.SegNum;
            e->FileID = h.FileID;
        }
        e->SizeLBA += KF_CLUSTER_SECTORS;
        if ((h.SampleNum >> 32) == 0 && (uint32_t)h.SampleNum < e->StartingSampleNum) {
            e->StartingSampleNum = (uint32_t)h.SampleNum;
            e->BeginLBA = l;
        }
        if (gRev->progressEvery32 && step % 32 == 0) {
            LogMessage("\rLBA=0x%08X (%3.3fGB) %04d segs found. Current Seg = %03d (%dMB) ", l, l / 1953125.0, r + 1,
                       h.SegNum, (int)(e->SizeLBA / 2000));
        } else if (!gRev->progressEvery32 && (step % 32 == 0 || h.SegNum != shownSeg)) {
            SizeText(size, sizeof size, e->SizeLBA);
            LogMessage("\rLBA=0x%08X (%3.3fGB) %04d segs found. Current Seg = %03d (%s) ", l, l / 1953125.0, r + 1,
                       h.SegNum, size);
            shownSeg = h.SegNum;
        }
    }
    LogMessage("\nFound End of Disk at LBA = 0x%08X\n", (uint32_t)lba);
    LogMessage("\n%d header sectors could not be read\n", unreadable);
    LogMessage("\nMaxUsedDscanIndex = %d\n", gMaxUsedDscanIndex);
    if (!WriteDirList())
        return -1;

    int next = 0;
    for (int f = 1; f <= KF_MAX_FOLDERS; f++) {
        FOLDER_INFO* folder = &gFolders[f];
        folder->LastSegNum = 0;
        folder->SegCount = 0;
        snprintf(folder->Name, sizeof folder->Name, "F%03d", f);
        LogMessage("\n-------- Mirroring Folder <%d> --------------\n", f);
        LogMessage(" (press <CTRL-C> to halt)\n");
        if (!DIR_Create(folder->Name))
            LogMessage("Could not create folder <%s> (err=%d)\n", folder->Name, VOL_LastError());
        for (int placed = 0; placed < KF_ROWS_PER_FOLDER; placed++) {
            // Skip the rows that hold no segment: a segment numbered 0 would end every folder.
            while (next < rows && gDscan[next].SegNum == 0) {
                LogMessage("\nRow %d skipped: segment number 0\n", next);
                next++;
            }
            if (next >= rows)
                return gMaxUsedDscanIndex;
            if (!PlaceRow(f, next))
                break;
            next++;
        }
    }
    if (next < rows)
        LogMessage("\n%d rows from row %d lie beyond folder %d and were not mirrored\n", rows - next, next,
                   KF_MAX_FOLDERS);
    return gMaxUsedDscanIndex;
}

void DumpSectors(uint32_t first, uint32_t count)
{
    const KF_HANDLE h = IO_Create("Dump.bin");
    const uint32_t start = first ? first : KF_FIRST_READABLE_LBA;
    const uint32_t clusters = count / KF_CLUSTER_SECTORS + 1;
    uint32_t failed = 0, lba = start;
    for (uint32_t k = 0; k < clusters; k++, lba += KF_CLUSTER_SECTORS) {
        // The file keeps its offsets: what could not be read is zeros, not the cluster
        // before; a short read keeps the sectors it brought.
        const int r = ReadSectors(lba, KF_CLUSTER_SECTORS);
        if (r != 1)
            failed++;
        if (r < 0)
            memset(gSectorBuf, 0, KF_CLUSTER_BYTES);
        if (gRev->dumpSwapsWords && first != 0)
            SwapBytePairs(gSectorBuf, KF_CLUSTER_BYTES);
        if (MDCIO_Write(h, gSectorBuf, KF_CLUSTER_BYTES) != KF_CLUSTER_BYTES) {
            ErrorMessage("WriteFile failed\n");
            KF_Exit(1);
        }
    }
    if (CloseFile(h) != 1)
        KF_Exit(1);
    const uint32_t good = clusters - failed;
    printf("dumped %1.1f Mbytes (%d clusters) (sectors 0x%08X thru 0x%08X\n", good * 65536.0 / 1e6, (int)good, first,
           lba - KF_CLUSTER_SECTORS);
    if (failed)
        printf("%d of %d clusters could not be read whole; what could not be read is zeros in Dump.bin\n", (int)failed,
               (int)clusters);
}
