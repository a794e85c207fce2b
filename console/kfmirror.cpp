#include "kfmirror.h"

#include <cstdlib>
#include <cstring>

#include "kfbytes.h"
#include "kfheader.h"
#include "kfrevision.h"
#include "kfsettings.h"
#include "kfunpack.h"

uint32_t gNonLinearLBAcount = 0;
int gOutputFailures = 0;

namespace {

uint8_t* gFifo = NULL;
KF_AUDHDR gSavedHeader; // the last header whose magic read true, across segments

struct MIRROR {
    int poly;
    int b;                      // bytes per sample
    int d;                      // enabled tracks
    uint8_t enabled[KF_TRACKS]; // track takes part
    uint32_t writePos;
    uint32_t readPos;
    KF_HANDLE file[KF_TRACKS]; // poly: file[0]
    char path[KF_TRACKS][600];
    uint8_t failed[KF_TRACKS];   // a write to the file failed
    int files;
    int track[KF_TRACKS]; // the track of each file (-1 poly)
};

uint8_t* Lane(int track)
{
    return gFifo + (size_t)track * KF_RING_BYTES;
}

// Copies n bytes into a ring at pos, continuing at its start past its end.
void RingPut(uint8_t* ring, uint32_t pos, const uint8_t* src, uint32_t n)
{
    const uint32_t first = n < KF_RING_BYTES - pos ? n : KF_RING_BYTES - pos;
    memcpy(ring + pos, src, first);
    memcpy(ring, src + first, n - first);
}

// Takes the enabled tracks of one cluster's blocks into the ring (poly: interleaved sample
// frames; mono: one lane per track). Returns the bytes added (poly) or added to each lane.
int Demux(const uint8_t* cluster, const KF_AUDHDR* h, MIRROR* m, int segNum, const KF_DIRENTRY* e)
{
    int doubtful = 0;
    if (h->MagicNumber != KF_MAGIC_DISK || h->SegNum != segNum || (m->poly && h->SampleRate >= 192001)) {
        MarkError();
        doubtful = 1;
    }
    const int c = e->ChannelCount;
    const int blocks = BlocksPerCluster(c);
    if (CountBits24(e->ChMask) != c || h->AudHdrVersion < 5 || c < m->d)
        MarkError();
    const int b = m->b;
    const int interleaved = h->FileType == 10;
    int slotOf[KF_TRACKS], sourceOf[KF_TRACKS], n = 0, h_ = 0;
    for (int t = 0; t < KF_TRACKS; t++) {
        if (!(e->ChMask >> t & 1))
            continue;
        if (m->enabled[t] && h_ < c) {
            slotOf[n] = t;
            sourceOf[n++] = h_;
        }
        h_++;
    }
    // Tracks the cluster lacks (never, once the mask is repaired) are silence.
    static const uint8_t kSilence[KF_PLANAR_TRACK_BYTES] = {0};
    const uint8_t* tracks[KF_TRACKS];
    for (int i = n; i < m->d; i++)
        tracks[i] = kSilence;
    uint32_t v[KF_TRACKS][KF_BLOCK_SAMPLES];
    for (int i = n; i < m->d; i++)
        memset(v[i], 0, sizeof v[i]);
    const KF_PLANAR_FN planar = KF_PlanarFrames();
    uint8_t stage[KF_TRACKS * KF_BLOCK_SAMPLES * 3];
    const uint8_t* block = cluster + KF_AUDIO_HEADER_BYTES;
    const uint32_t trackBytes = (uint32_t)(KF_BLOCK_SAMPLES * b);
    const uint32_t step = trackBytes * (uint32_t)(m->poly ? m->d : 1);
    for (int k = 0; k < blocks; k++, block += c * KF_PLANAR_TRACK_BYTES) {
        // Straight into the ring unless the block's samples reach past its end.
        const int direct = m->writePos + step <= KF_RING_BYTES;
        for (int i = 0; i < n; i++) {
            if (interleaved)
                KF_UnpackFrames(block + 3 * sourceOf[i], 3 * c, v[i]);
            else
                tracks[i] = block + KF_PLANAR_TRACK_BYTES * sourceOf[i];
        }
        for (int i = 0; i < (m->poly ? 1 : n); i++) {
            uint8_t* ring = m->poly ? gFifo : Lane(slotOf[i]);
            uint8_t* out = direct ? ring + m->writePos : stage;
            const int count = m->poly ? m->d : 1;
            if (interleaved)
                KF_PutFrames(v + i, count, b, out);
            else
                planar(tracks + i, count, b, out);
            if (!direct)
                RingPut(ring, m->writePos, stage, step);
        }
        m->writePos = (m->writePos + step) % KF_RING_BYTES;
    }
    if (h->ByteSkip > 5000 || doubtful || (!m->poly && h->ChannelCount != c))
        MarkError();
    return blocks * 32 * b * (m->poly ? m->d : 1);
}

// A cluster whose 64 KB read failed or came back short, put together sector by sector, and
// which of its sectors could not be read.
uint8_t gPieced[KF_CLUSTER_BYTES];
uint8_t gLost[KF_CLUSTER_SECTORS];

// Right after such a read of the cluster at lba: keeps the whole sectors it brought and reads
// each of the others on its own. A sector that does not come whole is lost: zeros in
// gPieced, marked in gLost. Returns the number lost.
int ReadClusterBySector(uint32_t lba)
{
    const uint32_t brought = ReadSectorsBytes() / KF_SECTOR;
    memcpy(gPieced, gSectorBuf, (size_t)brought * KF_SECTOR);
    int lost = 0;
    for (uint32_t i = 0; i < KF_CLUSTER_SECTORS; i++) {
        uint8_t* sector = gPieced + (size_t)i * KF_SECTOR;
        gLost[i] = 0;
        if (i < brought)
            continue;
        // A cluster at the very end of the LBA range must not wrap round to its start.
        if ((uint64_t)lba + i > 0xFFFFFFFFu || ReadSectorsTo(sector, lba + i, 1) != 1) {
            memset(sector, 0, KF_SECTOR);
            gLost[i] = 1;
            lost++;
        }
    }
    return lost;
}

// Bytes of each sample within the smallest run of whole samples of a layout: planar groups of
// 12 bytes give 4 samples (the packers' byte order), interleaved samples are 3 bytes each.
const uint8_t kPlanarSampleBytes[4][3] = {{3, 0, 1}, {4, 5, 2}, {9, 6, 7}, {10, 11, 8}};
const uint8_t kInterleavedSampleBytes[1][3] = {{0, 1, 2}};

// Makes every sample of the pieced cluster that has a byte in a lost sector silence: all of
// its bytes become zeros, which the unpackers turn into a zero sample at either depth. A
// sample across a sector boundary goes with its lost part; its readable bytes alone would
// give a wrong value. Runs on the bytes as the unpackers take them (after any pair swap,
// which never moves a byte into another sector).
void SilenceLostSamples(const KF_AUDHDR* h, int channels)
{
    const int interleaved = h->FileType == 10;
    const uint32_t unit = interleaved ? 3 : 12;
    const int perUnit = interleaved ? 1 : 4;
    const uint8_t(*bytes)[3] = interleaved ? kInterleavedSampleBytes : kPlanarSampleBytes;
    const uint32_t audioEnd =
        KF_AUDIO_HEADER_BYTES + (uint32_t)(BlocksPerCluster(channels) * channels * KF_PLANAR_TRACK_BYTES);
    for (uint32_t s = 0; s < KF_CLUSTER_SECTORS; s++) {
        if (!gLost[s])
            continue;
        const uint32_t from = s * KF_SECTOR > KF_AUDIO_HEADER_BYTES ? s * KF_SECTOR : KF_AUDIO_HEADER_BYTES;
        const uint32_t to = (s + 1) * KF_SECTOR < audioEnd ? (s + 1) * KF_SECTOR : audioEnd;
        if (from >= to)
            continue;
        // The units that reach into the sector, at most one on either side across its edges.
        for (uint32_t u = (from - KF_AUDIO_HEADER_BYTES) / unit; u <= (to - 1 - KF_AUDIO_HEADER_BYTES) / unit; u++) {
            uint8_t* at = gPieced + KF_AUDIO_HEADER_BYTES + u * unit;
            for (int k = 0; k < perUnit; k++) {
                int hit = 0;
                for (int j = 0; j < 3; j++)
                    hit |= gLost[(at - gPieced + bytes[k][j]) / KF_SECTOR];
                if (hit)
                    for (int j = 0; j < 3; j++)
                        at[bytes[k][j]] = 0;
            }
        }
    }
}

// Writes n bytes of the ring (poly) or of every lane from the read position. 1, or 0 after
// the failure's log line.
int WriteFromRing(MIRROR* m, uint32_t n, int last)
{
    for (int f = 0; f < m->files; f++) {
        const uint8_t* ring = m->poly ? gFifo : Lane(m->track[f]);
        const uint32_t first = n < KF_RING_BYTES - m->readPos ? n : KF_RING_BYTES - m->readPos;
        const int64_t a = MDCIO_Write(m->file[f], ring + m->readPos, first);
        const int64_t z = first < n ? MDCIO_Write(m->file[f], ring, n - first) : 0;
        if (a != (int64_t)first || z != (int64_t)(n - first)) {
            if (last && !m->poly)
                LogMessage("MIRROR: write failed: <%s>(%d)\n", m->path[f], m->track[f] + 1);
            else
                LogMessage("MIRROR: write failed: <%s>\n", m->path[f]);
            m->failed[f] = 1;
            return 0;
        }
    }
    m->readPos = (m->readPos + n) % KF_RING_BYTES;
    return 1;
}

// Closes the files and makes each a whole Broadcast Wave file of what it holds on disk (a
// failed write or close may have put more or less there than was handed over); a file
// without its whole header goes. A file that could not be written, closed or completed
// counts as an output failure of the run. 1, or 0 when one failed.
int CloseAll(MIRROR* m)
{
    int ok = 1;
    const uint32_t frameBytes = (uint32_t)(m->b * (m->poly ? m->d : 1));
    for (int f = 0; f < m->files; f++) {
        int failed = m->failed[f];
        if (CloseFile(m->file[f]) != 1) {
            LogMessage("MIRROR: could not close file\n");
            failed = 1;
        }
        const int64_t kept = KF_FinishFile(m->path[f], frameBytes);
        if (kept == KF_SHORT_FILE) {
            if (!FILE_Delete(m->path[f])) {
                LogMessage("MIRROR: could not remove <%s>, which holds no header\n", m->path[f]);
                failed = 1;
            }
            ok = 0;
        } else if (kept < 0) {
            LogMessage("MIRROR: could not complete the sizes of <%s>\n", m->path[f]);
            failed = 1;
        }
        if (failed) {
            gOutputFailures++;
            ok = 0;
        }
    }
    m->files = 0;
    return ok;
}

} // namespace

void MakeWavName(char* text, size_t size, int segNum, int folder, const char* prefix, int track)
{
    const char* dir = folder >= 1 && folder <= KF_MAX_FOLDERS + 1 ? gFolders[folder].Name : "";
    if (track < 0)
        snprintf(text, size, "%s/%s%03d.wav", dir, gRev->polyNameTwice ? dir : prefix, segNum);
    else
        snprintf(text, size, "%s/%s%03d_%d.wav", dir, dir, segNum, track + 1);
}

int MirrorOneSegment(int segNum, int folder, int bits, KF_DIRENTRY* e)
{
    const int c = e->ChannelCount;
    if (c < 1 || c > KF_TRACKS) {
        LogMessage("MIRROR: segment %d has %d channels (1 to %d can be mirrored); skipped\n", segNum, c, KF_TRACKS);
        return -1;
    }
    // The earlier revisions stop the run at a cancelled segment; the later segments get no
    // files at all rather than files that hold only a header.
    if (!gRun.running) {
        LogMessage("MIRROR: the run was stopped; segment %d is not mirrored\n", segNum);
        return -1;
    }
    if (!gFifo) {
        gFifo = (uint8_t*)malloc(KF_FIFO_BYTES);
        if (!gFifo) {
            ErrorMessage("pMirrorFifoBeg malloc failed\n");
            KF_Exit(1);
        }
    }
    static MIRROR m;
    memset(&m, 0, sizeof m);
    m.poly = gRun.poly;
    m.b = bits / 8;

    // The first cluster's header settles the track mask before the file set is fixed.
    KF_AUDHDR first;
    memset(&first, 0, sizeof first);
    if (e->BeginLBA <= 0xFFFFFFFFu && ReadSectors((uint32_t)e->BeginLBA, 1) == 1)
        KF_ReadAudHdr(gSectorBuf, &first);
    const int firstGood = first.MagicNumber == KF_MAGIC_DISK;
    if (CountBits24(e->ChMask) != c || (firstGood && first.AudHdrVersion < 5)) {
        e->ChMask = KF_LowMask(c);
        MarkError();
    }
    for (int t = 0; t < KF_TRACKS; t++) {
        m.enabled[t] = t < gRun.tracks && gRun.trackEnable[t] && (e->ChMask >> t & 1);
        m.d += m.enabled[t];
    }
    if (m.d == 0)
        return 1;

    gSrcLBA = (uint32_t)e->BeginLBA;
    const uint64_t lastLBA = e->BeginLBA + e->SizeBytes / KF_SECTOR;
    const uint64_t clusters = e->SizeBytes / KF_CLUSTER_BYTES;

    char prefix[40];
    if (gRun.namePrefix) {
        char name[17];
        snprintf(name, sizeof name, "%s", firstGood ? first.FolderName : "");
        MakeNameSafe(name);
        snprintf(prefix, sizeof prefix, "%s_", name);
    } else {
        snprintf(prefix, sizeof prefix, "F%03d_", folder);
    }

    KF_HEADER_SWITCHES sw;
    memcpy(sw.trackEnable, m.enabled, sizeof sw.trackEnable);
    sw.stamp48k = gRun.stamp48k;
    sw.pullUp = gRun.pullUp;
    sw.pullDown = gRun.pullDown;
    const char* tape = folder >= 1 && folder <= KF_MAX_FOLDERS + 1 ? gFolders[folder].Name : "";
    // A file that cannot be created ends the run. The segment's files are all created before
    // any is written, so that the ones created before it, which hold nothing, can go.
    for (int t = m.poly ? -1 : 0; t < KF_TRACKS; t++) {
        if (t >= 0 && !m.enabled[t])
            continue;
        const int f = m.files;
        m.track[f] = t;
        MakeWavName(m.path[f], sizeof m.path[f], segNum, folder, prefix, t);
        m.file[f] = FILE_Create(m.path[f]);
        if (m.file[f] == KF_BAD_HANDLE) {
            const int error = VOL_LastError();
            CloseAll(&m);
            IO_CreateFailed(m.path[f], error);
        }
        m.files++;
        LogMessage(m.poly ? "%s " : "%s", m.path[f]);
        if (m.poly)
            break;
    }
    // Each file gets its header at once: whatever ends the segment, no file is left without.
    int digits = 0, refused = 0, unreadable = 0, lostSectors = 0, failed = 0;
    for (int f = 0; f < m.files && !failed; f++) {
        uint8_t* header = m.poly ? gFifo : Lane(m.track[f]);
        KF_MakeBWFheader(header, tape, segNum, bits, m.track[f], e, &sw);
        if (MDCIO_Write(m.file[f], header, KF_HEADER_BYTES) != KF_HEADER_BYTES) {
            LogMessage("MIRROR: write failed: <%s>\n", m.path[f]);
            m.failed[f] = 1;
            failed = 1;
        }
    }
    const uint64_t expected = m.poly ? (uint64_t)m.b * m.d * e->SizeSamples + KF_HEADER_BYTES
                                     : (uint64_t)m.d * (KF_HEADER_BYTES + (uint64_t)m.b * e->SizeSamples);
    const uint64_t step = expected / 100;
    uint64_t total = (uint64_t)KF_HEADER_BYTES * (uint64_t)m.files, passings = 0;

    for (uint64_t k = 0; k < clusters && !failed; k++) {
        const int r = ReadSectors(gSrcLBA, KF_CLUSTER_SECTORS);
        // A cluster whose read failed or came short is read again sector by sector: a bad
        // sector costs only the samples it holds, never the audio of the one before; one
        // whose header sector is lost is read under the saved header. A refused cluster is
        // silence. Only refusals (reads that cannot lead anywhere) count towards the cancel:
        // a disk with bad sectors is mirrored to its end.
        uint8_t* cluster = gSectorBuf;
        int pieced = 0;
        if (r != 1) {
            unreadable++;
            ErrorMessage("X");
        }
        if (r < 0) {
            refused++;
            lostSectors += KF_CLUSTER_SECTORS;
            memset(gSectorBuf, 0, KF_CLUSTER_BYTES);
            KF_Wr32(gSectorBuf, 0x99999999u);
        } else if (r == 0) {
            const int lost = ReadClusterBySector(gSrcLBA);
            lostSectors += lost;
            cluster = gPieced;
            pieced = lost > 0;
        }
        KF_AUDHDR h;
        KF_ReadAudHdr(cluster, &h);
        // Only the marker says the recorder wrote the cluster's samples interleaved; an
        // unmarked header keeps its own file type.
        if (h.Form == KF_FORM_NATIVE && h.Marker == KF_MARKER)
            h.FileType = 10;
        if (h.NextLBA != gSrcLBA + KF_CLUSTER_SECTORS)
            gNonLinearLBAcount++;
        uint32_t next = gSrcLBA + KF_CLUSTER_SECTORS;
        if (h.MagicNumber == KF_MAGIC_DISK) {
            if (!gRun.linear)
                next = h.NextLBA;
        } else if (gSavedHeader.MagicNumber == KF_MAGIC_DISK) {
            h = gSavedHeader;
            h.NextLBA = next;
        } else if (!gRun.linear) {
            LogMessage("Uncorrectable NextLBA found at srcLBA=0x%08X  \n", gSrcLBA);
        }
        if (h.MagicNumber == KF_MAGIC_DISK)
            gSavedHeader = h;
        if (h.Form == KF_FORM_REVERSED)
            SwapBytePairs(cluster + KF_AUDIO_HEADER_BYTES, KF_CLUSTER_BYTES - KF_AUDIO_HEADER_BYTES);
        if (pieced)
            SilenceLostSamples(&h, c);
        const int added = Demux(cluster, &h, &m, segNum, e);
        gSrcLBA = next;
        if (added < 1) {
            LogMessage("MIRROR: Kiv2BWFP returned %d\n", added);
            failed = 1;
            break;
        }
        // Whole 32 KB pieces go out in one write each time; a cancel, which nothing during
        // the writing can change, comes after the first piece as it would piece by piece.
        uint32_t pieces = RingDistance(KF_RING_BYTES, m.writePos, m.readPos) / KF_WRITE_PIECE;
        const int cancel = !gRun.running || refused > 3;
        if (cancel && pieces > 1)
            pieces = 1;
        if (pieces) {
            if (!WriteFromRing(&m, pieces * KF_WRITE_PIECE, 0)) {
                failed = 1;
                break;
            }
            for (uint32_t p = 0; p < pieces; p++) {
                total += (uint64_t)KF_WRITE_PIECE * (uint64_t)m.files;
                if (total > step * passings) {
                    passings++;
                    if (total > 10 * step * (uint64_t)digits && digits < 10)
                        LogMessage("%d", digits++);
                }
            }
            if (cancel) {
                char name[600];
                MakeWavName(name, sizeof name, segNum, folder, prefix, -1);
                LogMessage("MIRROR: cancelling file(s) <%s>\n", name);
                CloseAll(&m);
                if (gRev->cancelStopsRun)
                    gRun.running = 0;
                return -1;
            }
        }
    }
    if (!failed) {
        if ((uint64_t)gSrcLBA != lastLBA) {
            LogMessage("   ==== srcLBA mismatch LastLBAtoMirror  ====\n");
            LogMessage("srcLBA     =%08X\n", gSrcLBA);
            LogMessage("LastLBAtoMirror=%08X\n", (uint32_t)lastLBA);
            MarkError();
        }
        const uint32_t rest = RingDistance(KF_RING_BYTES, m.writePos, m.readPos);
        if (rest && WriteFromRing(&m, rest, 1))
            total += (uint64_t)rest * (uint64_t)m.files;
        else if (rest)
            failed = 1;
        if (total != expected)
            MarkError();
    }
    if (!CloseAll(&m))
        failed = 1;
    LogMessage(" %1.1fMB ", (double)total / 1e6);
    if (unreadable)
        LogMessage("(%d of %d clusters could not be read whole; %d sectors could not be read: silence in their "
                   "place) ",
                   unreadable, (int)clusters, lostSectors);
    LogMessage("\n");
    return failed ? -1 : 1;
}

int MirrorDirEntry(int folder, int n)
{
    if (n < 0 || n >= KF_DIR_SECTORS)
        return -1;
    KF_DIRENTRY e = gDir[n];
    const int r = MirrorOneSegment(n, folder, gRun.bits16 ? 16 : 24, &e);
    if (gRun.linear) {
        LogMessage(" gNonLinearLBAcount=%d\n", (int)gNonLinearLBAcount);
        gNonLinearLBAcount = 0;
    }
    return r;
}
