/*
 * Keeps the table of disk slots, each holding folders whose entry arrays come from the tracking
 * allocator. A slot is in use exactly when its path is not empty. For a front end, every used
 * entry of every valid slot is shown as one flat segment list, numbered by slot, folder, then
 * entry. The flat list is an index of positions that is rebuilt on the next count or lookup after
 * DiskTableChanged marks it stale. On that list sit text properties read and set by key, the
 * selection flag, start and end time codes and a duration text. PrintSegInfo lists entries from
 * the global dir and disk pair.
 */
#include "disk.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "diag.h"
#include "timecode.h"

DISK AllDisks[MAX_DISKS];

GENERIC_DISKINFO disk;
GENERIC_FOLDER folder[MAX_FOLDERS];
// The entry array that PrintSegInfo reads, indexed by segment number and bounded by
// disk.RAW_SEGMENT_COUNT.
GENERIC_DIR* dir = NULL;

// ---------------------------------------------------------------------------------------
// The segment list index.
//
// A front end reads every property of every segment at each refresh, each call by flat
// index; walking the table from the start every time made a refresh of 12,500 segments
// take seconds. The positions of the walk are kept here and rebuilt after any change to
// what the walk depends on (slots, folders' entries and DirCount, entries' Used).

struct SEG_POS {
    // The positions are stored as 16-bit numbers.
    int16_t slot;
    int16_t folder;
    int16_t entry;
};

// In flat order: slot ascending, then folder, then entry number.
static std::vector<SEG_POS> gSegPos;
static bool gSegPosValid = false;

// Only marks the index stale. Anyone who changes slots, a folder's entries or DirCount, or an
// entry's Used must call this, or lookups go on using the old positions.
void DiskTableChanged()
{
    gSegPosValid = false;
}

// The last entry number of a folder that the walk may read: DirCount, but never past
// the entries the folder's array holds.
static int FolderLastEntry(const DISK* d, const FOLDER* f)
{
    if (!f->entries)
        return 0;
    int held = f->entryCount;
    if (held <= 0) {
        held = d->info.RAW_SEGMENT_COUNT;
        if (held < 0 || held > MAX_DIR_ENTRIES)
            held = held < 0 ? 0 : MAX_DIR_ENTRIES;
    }
    int last = f->folder.DirCount;
    if (last > held - 1)
        last = held - 1;
    return last < 0 ? 0 : last;
}

// Only the first LISTED_FOLDERS folders of each valid slot are listed. Entries whose Used is 0 are
// left out.
static void BuildSegmentIndex()
{
    gSegPos.clear();
    for (int s = 0; s < MAX_DISKS; s++) {
        const DISK* d = &AllDisks[s];
        if (!DiskIsValid(d))
            continue;
        for (int f = 0; f < LISTED_FOLDERS; f++) {
            const FOLDER* fo = &d->folders[f];
            const int last = FolderLastEntry(d, fo);
            for (int e = 1; e <= last; e++)
                if (fo->entries[e].Used)
                    gSegPos.push_back(SEG_POS{(int16_t)s, (int16_t)f, (int16_t)e});
        }
    }
    gSegPosValid = true;
}

static void EnsureSegmentIndex()
{
    if (!gSegPosValid)
        BuildSegmentIndex();
}

// ---------------------------------------------------------------------------------------
// Table management.

void DiskReset(DISK* d)
{
    KIV_ASSERT(d);
    for (int f = 0; f < MAX_FOLDERS; f++) {
        if (d->folders[f].entries) {
            MemFree(d->folders[f].entries);
            d->folders[f].entries = NULL;
        }
    }
    memset(d, 0, sizeof *d);
    DiskTableChanged();
}

void DiskResetAll()
{
    for (int s = 0; s < MAX_DISKS; s++)
        DiskReset(&AllDisks[s]);
}

int DiskIsValid(const DISK* d)
{
    return d && d->path[0] != '\0';
}

// Returns the first valid slot whose path matches. Failing that, and only when allowFree is set,
// it returns the first free slot; with no free slot it returns NULL.
DISK* DiskGetByPath(const char* path, int allowFree)
{
    KIV_ASSERT(path);
    DISK* firstFree = NULL;
    for (int s = 0; s < MAX_DISKS; s++) {
        DISK* d = &AllDisks[s];
        // A free slot is never an existing entry, not even for an empty path.
        if (!DiskIsValid(d)) {
            if (!firstFree)
                firstFree = d;
            continue;
        }
        if (strcmp(d->path, path) == 0) {
            dprintf("FOUND EXISTING ENTRY\n");
            return d;
        }
    }
    return allowFree ? firstFree : NULL;
}

// The path must fit with its terminator. If the path is already in the table, that same slot is
// returned, and it is reset, so its folders' arrays are freed first.
DISK* DiskAllocate(const char* path)
{
    KIV_ASSERT(path);
    // A slot is known by its path: an empty one would look free, and a cut one would
    // name another folder.
    if (!path[0] || strlen(path) >= sizeof AllDisks[0].path)
        return NULL;
    DISK* d = DiskGetByPath(path, 1);
    if (!d)
        return NULL;
    DiskReset(d);
    KivStrCopy(d->path, sizeof d->path, path);
    return d;
}

// The old array is freed and the count cleared before the arguments are checked, so a refused or
// failed call leaves the folder with no entries. The index is marked stale before the zeroed
// entries are filled in. A lookup made before they are filled rebuilds the index from entries
// whose Used is 0, so filling them afterwards needs another DiskTableChanged.
GENERIC_DIR* DiskFolderAlloc(FOLDER* f, int32_t count, int32_t spareBytes)
{
    KIV_ASSERT(f);
    if (f->entries) {
        MemFree(f->entries);
        f->entries = NULL;
    }
    f->entryCount = 0;
    DiskTableChanged();
    if (count < 1 || count > MAX_DIR_ENTRIES || spareBytes < 0 || spareBytes > 0x100000)
        return NULL;
    const int32_t size = count * (int32_t)sizeof(GENERIC_DIR) + spareBytes;
    GENERIC_DIR* entries = (GENERIC_DIR*)MemAlloc(size);
    if (!entries)
        return NULL;
    memset(entries, 0, (size_t)size);
    f->entries = entries;
    f->entryCount = count;
    return entries;
}

// Counts IsSarn in every slot, not only valid ones. A reset slot is zeroed, so it counts as not
// Sarn.
int DiskSarnCount()
{
    int n = 0;
    for (int s = 0; s < MAX_DISKS; s++)
        if (AllDisks[s].info.IsSarn)
            n++;
    return n;
}

// ---------------------------------------------------------------------------------------
// The segment list.

int DiskSegmentCount()
{
    EnsureSegmentIndex();
    return (int)gSegPos.size();
}

// An index out of range, or negative, gives NULL, with each requested output set to NULL or 0.
// Every output pointer is optional.
GENERIC_DIR* DiskSegmentByIndex(int index, DISK** d, FOLDER** f, int* folderNum, int* segNum)
{
    EnsureSegmentIndex();
    if (index >= 0 && (size_t)index < gSegPos.size()) {
        const SEG_POS pos = gSegPos[(size_t)index];
        DISK* dk = &AllDisks[pos.slot];
        FOLDER* fo = &dk->folders[pos.folder];
        if (d)
            *d = dk;
        if (f)
            *f = fo;
        if (folderNum)
            *folderNum = pos.folder;
        if (segNum)
            *segNum = pos.entry;
        return &fo->entries[pos.entry];
    }
    if (d)
        *d = NULL;
    if (f)
        *f = NULL;
    if (folderNum)
        *folderNum = 0;
    if (segNum)
        *segNum = 0;
    return NULL;
}

// Only the selection bit changes; the other flags are kept.
static void SetSelected(GENERIC_DIR* entry, int select)
{
    if (select)
        entry->Flags |= DIR_FLAG_SELECTED;
    else
        entry->Flags &= (uint16_t)~DIR_FLAG_SELECTED;
}

// The count is taken once, before the loop.
void DiskSegmentSelectDeselectAll(int select)
{
    const int n = DiskSegmentCount();
    for (int i = 0; i < n; i++)
        SetSelected(DiskSegmentByIndex(i, NULL, NULL, NULL, NULL), select);
}

void DiskSegmentSelectAll()
{
    DiskSegmentSelectDeselectAll(1);
}

void DiskSegmentUnselectAll()
{
    DiskSegmentSelectDeselectAll(0);
}

// An index out of range also gives 0, the same answer as folder 0.
int DiskSegmentFolderNum(int index)
{
    int folderNum = 0;
    DiskSegmentByIndex(index, NULL, NULL, &folderNum, NULL);
    return folderNum;
}

void DiskSegmentShowAll()
{
    const int n = DiskSegmentCount();
    for (int i = 0; i < n; i++) {
        const GENERIC_DIR* entry = DiskSegmentByIndex(i, NULL, NULL, NULL, NULL);
        dprintf("DiskSegmentShowAll[%d] %p %d\n", i, (const void*)entry,
                (entry->Flags & DIR_FLAG_SELECTED) ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------------------
// Properties.

char* SegmentStartTimecode(const DISK* d, const GENERIC_DIR* entry, char* buf)
{
    KIV_ASSERT(d);
    KIV_ASSERT(entry);
    KIV_ASSERT(buf);
    GetTimeCodeString(buf, (int64_t)entry->TimeCode, (int32_t)entry->SampleRate,
                      entry->FrameRateIndex);
    return buf;
}

// The end, in samples, is the start plus SizeChunks times SamplesPerChunk. Example: start 48000
// with 10 chunks of 4800 gives 96000.
char* SegmentEndTimecode(const DISK* d, const GENERIC_DIR* entry, char* buf)
{
    KIV_ASSERT(d);
    KIV_ASSERT(entry);
    KIV_ASSERT(buf);
    const uint64_t end = entry->TimeCode + entry->SizeChunks * entry->SamplesPerChunk;
    GetTimeCodeString(buf, (int64_t)end, (int32_t)entry->SampleRate, entry->FrameRateIndex);
    return buf;
}

// "0.8m", "10m", "2.0h"; "" when the entry's rate and chunk size give no duration.
static void FormatDuration(char* out, int size, const GENERIC_DIR* entry)
{
    out[0] = '\0';
    if (entry->SamplesPerChunk == 0 || entry->SampleRate < entry->SamplesPerChunk)
        return;
    const uint64_t chunksPerSecond = entry->SampleRate / entry->SamplesPerChunk;
    const float seconds = (float)(entry->SizeChunks / chunksPerSecond);
    if (seconds < 90.0f)
        snprintf(out, size, "%.1fm", seconds / 60.0f);
    else if (seconds < 5400.0f)
        snprintf(out, size, "%dm", (int)(seconds / 60.0f));
    else
        snprintf(out, size, "%.1fh", seconds / 3600.0f);
}

// Reads the integer at the start of a text as atoi does, without its overflow.
static int LeadingNumberIsNonZero(const char* text)
{
    while (isspace((unsigned char)*text))
        text++;
    if (*text == '+' || *text == '-')
        text++;
    for (; *text >= '0' && *text <= '9'; text++)
        if (*text != '0')
            return 1;
    return 0;
}

// The text lives in one static buffer that the next call overwrites. A bad index, or an entry
// whose Magic does not match, gives "". The first letter chooses the property, except that "Se"
// reads the selection flag and any other word starting with S reads the start time code.
const char* DiskSegmentProperty(int index, const char* property)
{
    static char text[2048];
    KIV_ASSERT(property);
    text[0] = '\0';
    DISK* d = NULL;
    FOLDER* f = NULL;
    const GENERIC_DIR* entry = DiskSegmentByIndex(index, &d, &f, NULL, NULL);
    if (!entry || entry->Magic != DIR_MAGIC)
        return text;
    KIV_ASSERT(d);
    KIV_ASSERT(f);
    switch (property[0]) {
    case 'D':
        FormatDuration(text, sizeof text, entry);
        break;
    case 'E':
        SegmentEndTimecode(d, entry, text);
        break;
    case 'F':
        // The precision limits the printing to the array's size, because the name need not end
        // with a terminator.
        snprintf(text, sizeof text, "%.*s", (int)sizeof f->folder.Name, f->folder.Name);
        break;
    case 'L':
        snprintf(text, sizeof text, "%s", d->path);
        break;
    case 'N':
        snprintf(text, sizeof text, "Segment %d", entry->SegIndex);
        break;
    case 'S':
        if (property[1] == 'e')
            snprintf(text, sizeof text, "%s", (entry->Flags & DIR_FLAG_SELECTED) ? "1" : "0");
        else
            SegmentStartTimecode(d, entry, text);
        break;
    case 'T':
        snprintf(text, sizeof text, "%.*s", (int)sizeof entry->TransmitterName,
                 entry->TransmitterName);
        break;
    default:
        snprintf(text, sizeof text, "property '%s' not defined", property);
        break;
    }
    return text;
}

// Only a property starting with "Se" is acted on; any other property and any bad index are ignored
// without a word.
void DiskSegmentPropertySet(int index, const char* property, const char* value)
{
    KIV_ASSERT(property);
    KIV_ASSERT(value);
    GENERIC_DIR* entry = DiskSegmentByIndex(index, NULL, NULL, NULL, NULL);
    if (!entry || property[0] != 'S' || property[1] != 'e')
        return;
    SetSelected(entry, LeadingNumberIsNonZero(value));
}

// ---------------------------------------------------------------------------------------
// Listing.

void PrintSegInfo(int seg)
{
    // The listing asks for the segment numbers a folder record claims; the working
    // entries hold only RAW_SEGMENT_COUNT of them.
    if (!dir || seg < 0 || seg >= (uint16_t)disk.RAW_SEGMENT_COUNT || seg >= MAX_DIR_ENTRIES)
        return;
    const GENERIC_DIR* e = &dir[seg];
    const int64_t samples = (int64_t)e->SizeChunks * disk.SamplesPerChunk;
    const int32_t rate = (int32_t)e->SampleRate;
    char start[TIMECODE_TEXT_MAX], end[TIMECODE_TEXT_MAX], length[TIMECODE_TEXT_MAX];
    GetTimeCodeString(start, (int64_t)e->TimeCode, rate, e->FrameRateIndex);
    GetTimeCodeString(end, (int64_t)e->TimeCode + samples, rate, e->FrameRateIndex);
    GetTimeCodeString(length, samples, rate, e->FrameRateIndex);

    dprintf("==== seg %d ====\n", seg);
    dprintf("Used        = %d\n", e->Used);
    dprintf("ChannelCount= %d\n", e->ChannelCount);
    dprintf("ChMask      = $%04X\n", e->ChMask);
    dprintf("BeginLBA    = $%09X\n", (uint32_t)e->BeginLBA);
    dprintf("SizeSamples = %" KIV_LLD "\n", (long long)samples);
    dprintf("SizeChunks  = %" KIV_LLD "\n", (long long)e->SizeChunks);
    dprintf("TimeCode    = <%s> $%09" KIV_LLX "\n", start, (unsigned long long)e->TimeCode);
    dprintf("(Ending TC) = <%s> $%09" KIV_LLX " ", end,
            (unsigned long long)(e->TimeCode + (uint64_t)samples));
    dprintf("(Length = %s)\n", length);
    dprintf("UserBits    = $%08X\n", e->UserBits);
    // Date holds the year from bit 16 up, the month in bits 8..15 and the day in bits 0..7.
    dprintf("Date        = %d/%d/%d (month/day/Year)\n", (int)((e->Date >> 8) & 0xFF),
            (int)(e->Date & 0xFF), (int)(e->Date >> 16));
    dprintf("Time        = %d:%d:%d:%d \n", (int)(e->Time >> 24), (int)((e->Time >> 16) & 0xFF),
            (int)((e->Time >> 8) & 0xFF), (int)(e->Time & 0xFF));
    dprintf("Scene = %.*s \n", (int)sizeof e->Scene, e->Scene);
    dprintf("Take  = %.*s \n", (int)sizeof e->Take, e->Take);
    dprintf("Note  = %.*s \n", (int)sizeof e->Note, e->Note);
    dprintf("TimeCode    = <%s> $%09" KIV_LLX "\n", start, (unsigned long long)e->TimeCode);
}

// Strips a leading "./" or ".\" by overwriting it with spaces and then deleting the leading
// spaces. Any spaces that follow go as well, so "./ x" becomes "x". A path shorter than 3, such as
// "./", is left alone.
void RemoveDumbPreLeaf(char* path)
{
    if (!path || strlen(path) < 3)
        return;
    if (path[0] == '.' && (path[1] == '/' || path[1] == '\\')) {
        path[0] = ' ';
        path[1] = ' ';
        DeleteLeadingSpaces(path);
    }
}
