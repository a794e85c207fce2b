// The transmitter's audio ring and its directory recovery (declared in ulk.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "input.h"
#include "kivmain.h"
#include "timecode.h"
#include "ulk.h"

GENERIC_FOLDER* gfolder = NULL;
GENERIC_DIR* gdir = NULL;
static uint8_t DirSectorBuf[ULK_SECTOR_SIZE];

// Where the play-header timecodes of one recording may drift from one sector's worth of
// samples before the audio counts as another recording's.
#define ULK_TC_CONTINUITY 30000

static int64_t RingStart()
{
    return (int64_t)disk.AUDstartLBA;
}

static int64_t RingSize()
{
    return (int64_t)disk.AUDsizeLBA;
}

static bool InRing(uint64_t lba)
{
    return lba >= (uint64_t)RingStart() && lba < (uint64_t)(RingStart() + RingSize());
}

// Sectors from a to b going forward round the ring, 0 .. Z - 1.
static uint64_t RingDistance(uint64_t a, uint64_t b)
{
    const int64_t z = RingSize();
    if (z <= 0)
        return 0;
    int64_t d = ((int64_t)(b % (uint64_t)z) - (int64_t)(a % (uint64_t)z)) % z;
    return (uint64_t)(d < 0 ? d + z : d);
}

// Audio sectors among `sectors` sectors that start with a directory sector: one directory
// sector leads every cluster begun, a partly filled last one included.
static uint64_t AudioSectors(uint64_t sectors)
{
    return sectors - (sectors + ULK_CLUSTER_SECTORS - 1) / ULK_CLUSTER_SECTORS;
}

uint32_t ULK_WrapAudLBA(int64_t lba)
{
    const int64_t s = RingStart(), z = RingSize();
    for (int i = 0; i < 4; i++) {
        if (lba < s)
            lba += z;
        else if (lba >= s + z)
            lba -= z;
    }
    if (lba < s)
        brkpt(0, "LBA UNDERFLOW ERR");
    if (lba >= s + z)
        brkpt(0, "LBA OVERFLOW ERR");
    return (uint32_t)lba;
}

uint32_t ULK_FloorToDirSectorLBA(uint32_t lba)
{
    const uint32_t s = disk.AUDstartLBA;
    uint32_t offset = lba - s;
    return s + (offset & ~(uint32_t)(ULK_CLUSTER_SECTORS - 1));
}

uint32_t ULK_SkipClusterSector(uint32_t lba)
{
    return ULK_FloorToDirSectorLBA(lba) == lba ? lba + 1 : lba;
}

uint32_t ULK_CeilToNextDirSectorLBA(uint32_t lba)
{
    const uint32_t s = disk.AUDstartLBA;
    uint32_t offset = lba - s;
    if (offset >= disk.AUDsizeLBA) {
        brkpt(1, "C2NDSLBA bad offset");
        return s;
    }
    if (offset % ULK_CLUSTER_SECTORS == 0)
        return lba;
    uint64_t next = (uint64_t)s + (offset & ~(uint32_t)(ULK_CLUSTER_SECTORS - 1)) + ULK_CLUSTER_SECTORS;
    return next >= (uint64_t)s + disk.AUDsizeLBA ? s : (uint32_t)next;
}

// The play-header timecode of the audio sector at lba; false when it cannot be read or
// its header is invalid.
static bool PlayHeaderTimecode(uint32_t lba, uint8_t* buffer, uint32_t* timecode)
{
    if (ULK_ReadSectorsPacked(0, lba, 1, buffer) != 1)
        return false;
    ULK_AUDHDR h;
    int16_t r = ULK_ReadPlayHeader(&h, buffer);
    *timecode = h.TimeCode;
    return r == 1;
}

int16_t ULK_GetTCLBA(uint32_t* timecode, uint32_t* userBits, uint32_t lba, uint8_t* buffer)
{
    KIV_ASSERT(timecode);
    KIV_ASSERT(userBits);
    KIV_ASSERT(buffer);
    uint32_t d = ULK_FloorToDirSectorLBA(lba);
    ULK_DIR stored;
    if (ULK_ReadDirEntryLBA(&stored, d) != 1)
        return -1;
    uint32_t ub = rdU32(stored.bytes + ULK_DE_USER_BITS);
    if (lba == d)
        lba += 1;
    lba = ULK_WrapAudLBA(lba);
    if (ULK_ReadSectorsPacked(0, lba, 1, buffer) != 1)
        return -1;
    ULK_AUDHDR h;
    if (ULK_ReadPlayHeader(&h, buffer) != 1)
        return -2;
    *timecode = h.TimeCode;
    *userBits = ub;
    return 1;
}

int16_t ULK_ReadDirEntryFromDisk(int16_t i, GENERIC_DIR* out)
{
    KIV_ASSERT(out);
    KIV_ASSERT(dir);
    if (i < 0 || i >= (uint16_t)disk.RAW_SEGMENT_COUNT)
        return -6;
    if (out != &dir[i])
        *out = dir[i];
    if (out->Magic != DIR_MAGIC)
        return -6;
    if (!InRing(out->BeginLBA))
        return -13;
    return 1;
}

// ---------------------------------------------------------------------------------------
// Open segments.

// True when the directory sector at lba was written while `entry`'s segment was recording.
static bool ClusterBelongs(uint32_t lba, const GENERIC_DIR* entry)
{
    ULK_DIR stored;
    if (ULK_ReadDirEntryLBA(&stored, lba) != 1)
        return false;
    const uint8_t* b = stored.bytes;
    return rdU16(b + ULK_DE_MAGIC) == DIR_MAGIC && rdU32(b + ULK_DE_FILE_ID) == entry->FileID &&
           rdU16(b + ULK_DE_SEG_INDEX) == entry->SegIndex &&
           (int64_t)(int32_t)rdU32(b + ULK_DE_BEGIN_LBA) == (int64_t)entry->BeginLBA;
}

// The stored size of the directory sector at lba, or false when it cannot be read.
static bool StoredSize(uint32_t lba, int32_t* size)
{
    ULK_DIR stored;
    if (ULK_ReadDirEntryLBA(&stored, lba) != 1)
        return false;
    *size = (int32_t)rdU32(stored.bytes + ULK_DE_SIZE_LBA);
    return true;
}

// A recording that has gone round the whole ring: its directory sectors show a size of at
// least size0 up to the newest cluster. Returns the first directory sector past it.
static uint32_t FindWholeRingEnd(uint32_t p, int32_t size0)
{
    const int64_t z = RingSize();
    int32_t size = 0;
    for (int64_t k = 0; k < z / ULK_CLUSTER_SECTORS; k++) {
        uint32_t q = ULK_WrapAudLBA((int64_t)p + 8192);
        dprintf("lba=%08X\n", q);
        if (!StoredSize(q, &size) || size < size0)
            break;
        p = q;
    }
    dprintf("Course search stopped at lba=%08X\n * fine search *\n", p);
    for (int k = 0; k < 16384; k++) {
        if (!StoredSize(p, &size) || size < size0)
            break;
        p = ULK_WrapAudLBA((int64_t)p + ULK_CLUSTER_SECTORS);
    }
    return p;
}

int16_t ULK_RecoverOpenSegment(int16_t segment, GENERIC_DIR* entry, uint32_t* lba)
{
    KIV_ASSERT(entry);
    KIV_ASSERT(lba);
    const int64_t z = RingSize();
    uint32_t start = ULK_CeilToNextDirSectorLBA(*lba);
    ULK_DIR first;
    if (ULK_ReadDirEntryLBA(&first, start) != 1)
        return -14;
    if (cmdFlags.recover) {
        ULK_ConvertFromULK_DIRtoGENERIC_DIR(entry, &first);
        if (segment != entry->SegIndex) {
            dprintf("ULK_RecoverOpenSegment(): segnum(%d) != dd->SegIndex(%d)\n", segment, entry->SegIndex);
            segment = (int16_t)entry->SegIndex;
        }
    }
    const int32_t size0 = (int32_t)rdU32(first.bytes + ULK_DE_SIZE_LBA);
    iprintf("Recovering open ULK segment...\n");

    uint32_t p = start;
    int64_t n = 0;
    const bool wholeRing = (int64_t)size0 >= z;
    if (wholeRing) {
        p = FindWholeRingEnd(p, size0);
        *lba = p;
        entry->BeginLBA = p;
        entry->SizeLBA = (uint64_t)z;
        dprintf("Fine search search stopped at curlba=%08X\n LastAudioLBA=%08X BeginLBA=%08X\n", p,
                ULK_WrapAudLBA((int64_t)entry->BeginLBA + (int64_t)entry->SizeLBA - 1), (uint32_t)entry->BeginLBA);
    } else {
        // A recording that took every cluster of the ring but has not yet come back over
        // its own start: every directory sector belongs to it, so the walk ends where it
        // began rather than going round again (which would end it a few clusters early).
        const int64_t clusters = z / ULK_CLUSTER_SECTORS;
        int64_t walked = 0;
        for (int64_t k = 0; k < (z >> 13) && walked + 16 < clusters; k++) {
            uint32_t q = ULK_WrapAudLBA((int64_t)p + 8192);
            if (!ClusterBelongs(q, entry))
                break;
            p = q;
            n += 32;
            walked += 16;
        }
        for (int k = 0; k < 16384 && walked < clusters; k++) {
            if (!ClusterBelongs(p, entry))
                break;
            p = ULK_WrapAudLBA((int64_t)p + ULK_CLUSTER_SECTORS);
            n += 1;
            walked++;
        }
        if (n == 0) {
            if (gfolder)
                gfolder->RingNextLBA = ULK_CeilToNextDirSectorLBA((uint32_t)entry->BeginLBA);
            *lba = p;
            return -17;
        }
    }

    // The audio ends in the last cluster found, where the play-header timecodes stop
    // following on from one another.
    const bool oneCluster = !wholeRing && n == 1;
    uint32_t a = oneCluster ? ULK_WrapAudLBA((int64_t)entry->BeginLBA + 1) : ULK_WrapAudLBA((int64_t)p - 513);
    uint32_t expected = ULK_NO_TIMECODE;
    const bool reference = PlayHeaderTimecode(a, DirSectorBuf, &expected);
    // Behind the last cluster's directory sector; in a single cluster, right behind a.
    uint32_t q = ULK_WrapAudLBA((int64_t)a + (oneCluster ? 1 : 2));
    const uint64_t step = (uint64_t)entry->ChunksPerSector * entry->SamplesPerChunk;
    int k = 0;
    // A damaged sector a cannot start the count: the first sector after it does, rather
    // than the whole last cluster being cut off.
    if (!reference && PlayHeaderTimecode(q, DirSectorBuf, &expected)) {
        q = ULK_WrapAudLBA((int64_t)q + 1);
        k = 1;
    }
    for (; k < ULK_CLUSTER_SECTORS - 1; k++) {
        expected = (uint32_t)TimecodeAdd64(expected, step, entry->SampleRate);
        uint32_t tc = ULK_NO_TIMECODE;
        PlayHeaderTimecode(q, DirSectorBuf, &tc);
        if (std::llabs((long long)(int32_t)(tc - expected)) > ULK_TC_CONTINUITY)
            break;
        q = ULK_WrapAudLBA((int64_t)q + 1);
    }
    uint32_t last = ULK_WrapAudLBA((int64_t)q - 1);
    *lba = ULK_WrapAudLBA(q);

    int64_t size = (int64_t)last + 1 - (int64_t)entry->BeginLBA;
    if (size < 0)
        size += z;
    // A recording that fills the ring and ends on a cluster boundary ends just before it
    // begins: its size is the ring, not 0.
    if (size == 0)
        size = z;
    entry->SizeLBA = (uint64_t)size;
    entry->Used = ULK_USED_CLOSED;
    entry->SizeChunks = AudioSectors(entry->SizeLBA) * entry->ChunksPerSector;
    ULK_DIR stored;
    if (ULK_ReadDirEntryLBA(&stored, (uint32_t)entry->BeginLBA) == 1)
        entry->UserBits = rdU32(stored.bytes + ULK_DE_USER_BITS);
    uint32_t tc = 0;
    if (PlayHeaderTimecode(ULK_WrapAudLBA((int64_t)entry->BeginLBA + 1), DirSectorBuf, &tc))
        entry->TimeCode = tc;
    else
        iprintf("Segment %d: no timecode at its first audio sector, the directory's is kept\n", segment);

    float mb = (float)entry->SizeLBA * 0.000512f;
    dprintf("TC=%08X UB=%08X sizeLBA=%3.3fMB", (uint32_t)entry->TimeCode, entry->UserBits, mb);
    if (entry->SampleRate) {
        float seconds = (float)(entry->SizeChunks * entry->SamplesPerChunk / entry->SampleRate);
        if (seconds < 60)
            dprintf(" duration: %d seconds\n", (int)seconds);
        else
            dprintf(" duration: %3.1f minutes\n", seconds / 60);
    }
    if (gfolder) {
        gfolder->RingNextLBA =
            ULK_CeilToNextDirSectorLBA(ULK_WrapAudLBA((int64_t)entry->BeginLBA + (int64_t)entry->SizeLBA));
        gfolder->LastSeg = (uint16_t)segment;
    }
    iprintf("Recovered segment #%d (%3.3fMB)\n", segment, mb);
    return segment;
}

// Where a segment outside the ring is put so that the ring stays usable.
static void RingPanic(GENERIC_DIR* entry)
{
    brkpt(2, "FNDE panic");
    int64_t middle = RingStart() + (RingStart() + RingSize()) / 2;
    entry->BeginLBA = ULK_CeilToNextDirSectorLBA((uint32_t)middle);
    if (gfolder)
        gfolder->RingNextLBA = (int64_t)entry->BeginLBA;
}

static void SetFolderCounts(GENERIC_FOLDER* f, int32_t count)
{
    f->DirCount = (int16_t)count;
    f->LastSeg = (uint16_t)count;
    f->SegCount = (int16_t)count;
    f->DirCount2 = (uint16_t)count;
}

int32_t ForceRecoverSegment(int32_t i, int32_t folderNum, uint32_t* lba)
{
    KIV_ASSERT(lba);
    KIV_ASSERT(dir);
    if (folderNum < 0 || folderNum >= MAX_FOLDERS || i < 0 || i >= (uint16_t)disk.RAW_SEGMENT_COUNT)
        return -1;
    gfolder = &folder[folderNum];
    dir[i].Used = ULK_USED_OPEN;
    int16_t r = ULK_RecoverOpenSegment((int16_t)i, &dir[i], lba);
    if (r < 1)
        return -1;
    dprintf(" Recovered ULK Segment # %d\n", r);
    if (InRing(dir[i].BeginLBA))
        return i;
    RingPanic(&dir[i]);
    return -9;
}

int16_t ULK_FindNewestDirEntry(int16_t folderNum)
{
    KIV_ASSERT(dir);
    if (folderNum < 0 || folderNum >= MAX_FOLDERS)
        return -2;
    gfolder = &folder[folderNum];
    const int32_t e = disk.RingEntryCount;
    int32_t newest = gfolder->LastSeg;
    if (newest == 0) {
        gfolder->RingNextLBA = RingStart();
        if (!cmdFlags.recover)
            return 0;
    }
    if (newest > e) {
        brkpt(0, "FNDE Folder Invalid");
        return -2;
    }
    gdir = &dir[newest];
    uint32_t lba = (uint32_t)gdir->BeginLBA;
    dprintf("FNDE=%d", newest);

    if (cmdFlags.recover) {
        int32_t limit = cmdFlags.recover > 1 ? cmdFlags.recover : e - 1;
        if (limit > e)
            limit = e;
        gfolder->FirstSeg = (int16_t)(e - 1);
        for (int32_t i = 1; i < limit; i++) {
            int32_t r = ForceRecoverSegment(i, folderNum, &lba);
            if (r < 0) {
                SetFolderCounts(gfolder, newest);
                return (int16_t)newest;
            }
            newest = r;
            gdir = &dir[newest];
            if (newest < gfolder->FirstSeg)
                gfolder->FirstSeg = (int16_t)newest;
        }
        SetFolderCounts(gfolder, newest);
    }

    if (ULK_ReadDirEntryFromDisk((int16_t)newest, gdir) < 0)
        brkpt(0, "FNDE DIR Still Invalid");
    if (gdir->Used != ULK_USED_CLOSED) {
        if (gdir->Used != ULK_USED_OPEN) {
            brkpt(0, "FNDE DIRU invalid");
            return -4;
        }
        lba = (uint32_t)gdir->BeginLBA;
        int16_t r = ULK_RecoverOpenSegment((int16_t)newest, gdir, &lba);
        if (r < 1)
            iprintf("*** ERROR %d: Failed to Recover Segment %d ***\n", r, gdir->SegIndex);
        else
            dprintf(" Recovered Open ULK Segment # %d\n", r);
    }
    if (InRing(gdir->BeginLBA)) {
        gfolder->LastSeg = (uint16_t)newest;
        return (int16_t)newest;
    }
    RingPanic(gdir);
    gfolder->LastSeg = (uint16_t)newest;
    return -9;
}

// ---------------------------------------------------------------------------------------
// Overwritten segments.

// Moves the start of a segment whose beginning the ring has overwritten to the directory
// sector of its first surviving cluster. False when nothing of it survives.
static bool TrimSegmentFront(GENERIC_DIR* e, uint64_t overwritten)
{
    // The overwritten part may itself be longer than the ring (a recording that went round
    // past its own start): the cut counts it whole, not modulo the ring.
    const uint32_t from = ULK_WrapAudLBA((int64_t)e->BeginLBA + (int64_t)(overwritten % (uint64_t)RingSize()));
    const uint32_t b = ULK_CeilToNextDirSectorLBA(from);
    const uint64_t cut = overwritten + RingDistance(from, b);
    if (cut >= e->SizeLBA)
        return false;
    uint64_t cutChunks = AudioSectors(cut) * e->ChunksPerSector;
    uint32_t tc = 0, ub = 0;
    if (ULK_GetTCLBA(&tc, &ub, b, DirSectorBuf) == 1) {
        e->TimeCode = tc;
        e->UserBits = ub;
    } else {
        iprintf("Segment %d: no timecode readable at LBA %u, counted on from its start\n", e->SegIndex, (unsigned)b);
        e->TimeCode = TimecodeAdd64(e->TimeCode, cutChunks * e->SamplesPerChunk, e->SampleRate);
    }
    e->BeginLBA = b;
    e->SizeLBA -= cut;
    e->SizeChunks = e->SizeChunks > cutChunks ? e->SizeChunks - cutChunks : AudioSectors(e->SizeLBA) * e->ChunksPerSector;
    return true;
}

static uint64_t ClusterCeil(uint64_t sectors)
{
    return (sectors + ULK_CLUSTER_SECTORS - 1) / ULK_CLUSTER_SECTORS * ULK_CLUSTER_SECTORS;
}

// Sectors from an entry's start to where the next recording starts. The ring distance
// alone is short by whole rings when the entry is longer than that distance: it went round
// past its own start (or filled the ring to the next one's start), and then everything
// recorded after it overwrites part of it.
static uint64_t EntrySpace(const GENERIC_DIR* c, uint64_t nextBegin)
{
    const uint64_t z = (uint64_t)RingSize();
    uint64_t step = RingDistance(c->BeginLBA, nextBegin);
    if (c->SizeLBA > step)
        step += (c->SizeLBA - step + z - 1) / z * z;
    return step;
}

int16_t ULK_RemoveOldSegments(int16_t folderNum)
{
    KIV_ASSERT(dir);
    if (folderNum < 0 || folderNum >= MAX_FOLDERS)
        return -1;
    GENERIC_FOLDER* fo = &folder[folderNum];
    const int32_t e = disk.RingEntryCount;
    const int32_t newest = fo->LastSeg;
    if (newest > e)
        return -1;
    const uint64_t z = (uint64_t)RingSize();
    if (newest == 0 || z == 0)
        return 0;

    // Ring space the newest recording took: from its start to where the next one starts.
    const GENERIC_DIR* nw = &dir[newest];
    uint64_t taken = z;
    if (nw->SizeLBA < z) {
        uint32_t end = ULK_WrapAudLBA((int64_t)nw->BeginLBA + (int64_t)nw->SizeLBA);
        taken = RingDistance(nw->BeginLBA, InRing(end) ? ULK_CeilToNextDirSectorLBA(end) : end);
        if (taken == 0 && nw->SizeLBA > 0)
            taken = z;
    }

    // Walk back from the newest. `span` runs from the start of the entry looked at to the
    // start of the newest: everything recorded after it, but for the newest's own space.
    int32_t kept = 0, oldest = newest, cur = newest, newer = newest;
    int32_t trimmed = 0;
    uint64_t trimBy = 0;
    uint64_t span = 0;
    bool goneRound = false;
    // A newest recording longer than the ring has overwritten its own start: it keeps its
    // last ring's worth, from the cluster after its newest one.
    if (nw->SizeLBA > z) {
        goneRound = true;
        trimmed = newest;
        trimBy = ClusterCeil(nw->SizeLBA) - z;
    }
    for (int32_t k = 0; k < e; k++) {
        GENERIC_DIR* c = &dir[cur];
        if (c->Used == 0)
            break;
        if (cur != newest) {
            uint64_t step = EntrySpace(c, dir[newer].BeginLBA);
            span += step;
            if (taken >= z || step == 0) {
                goneRound = true;
                break;
            }
            if (span + taken > z) {
                goneRound = true;
                uint64_t over = span + taken - z;
                if (over >= c->SizeLBA)
                    break;
                trimmed = cur;
                trimBy = over;
            }
        }
        c->Used |= ULK_RING_MARK;
        kept++;
        oldest = cur;
        newer = cur;
        if (trimmed)
            break;
        cur = cur > 1 ? cur - 1 : e;
        if (k == e - 1)
            goneRound = true;
    }
    if (!goneRound)
        return 0;

    if (trimmed && !TrimSegmentFront(&dir[trimmed], trimBy)) {
        dir[trimmed].Used &= (uint16_t)~ULK_RING_MARK;
        kept--;
        oldest = trimmed == e ? 1 : trimmed + 1;
    }
    int16_t removed = 0;
    for (int32_t i = 1; i <= e; i++) {
        if (dir[i].Used != 0 && !(dir[i].Used & ULK_RING_MARK))
            removed++;
        dir[i].Used &= ULK_RING_MARK;
    }
    // Survivors numbered 1.. from the oldest, in recording order, also when they run past
    // the last entry.
    if (oldest != 1) {
        std::rotate(dir + 1, dir + oldest, dir + e + 1);
        fo->FirstSeg = 1;
        SetFolderCounts(fo, kept);
    }
    return removed;
}
