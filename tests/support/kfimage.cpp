/*
 * Builds a raw disk image file from a KFI_DISK, along with the audio that reading it should yield.
 * DiskInfo, FolderBlock and DirSector make the stored records. Store turns their little-endian
 * numeric fields into the disk's layout by reversing each field listed in the tables, exchanging
 * byte pairs, or both. KFI_WriteImage sizes the file to the volume and writes every record and
 * every 64 KB cluster of every segment at its LBA through IMAGE, which maps LBAs to file offsets
 * from volumeStart. KFI_Sample gives each sample a value from its segment, track and index;
 * KFI_Cluster stores these values, and KFI_ExpectedAudio and KFI_ExpectedAudioLost predict them in
 * output order.
 */
#include "kfimage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

typedef std::vector<uint8_t> BYTES;

// Little-endian store helpers; Put16BE stores the high byte first.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> 8 * i);
}

void Put64(uint8_t* p, uint64_t v)
{
    Put32(p, (uint32_t)v);
    Put32(p + 4, (uint32_t)(v >> 32));
}

void Put16BE(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

// Exchanges the two bytes of every 16-bit word; an odd last byte stays in place.
void ExchangePairs(uint8_t* p, size_t n)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        std::swap(p[i], p[i + 1]);
}

struct FIELD {
    int at, width;
};

// Numeric fields of each record, from the layout tables.
const FIELD kDiskInfo[] = {{0, 2},  {2, 2},  {4, 2},  {12, 4}, {16, 4}, {20, 4}, {24, 4},
                           {28, 4}, {32, 4}, {36, 2}, {38, 2}, {40, 2}, {44, 4}, {48, 4},
                           {52, 4}, {56, 4}, {60, 4}, {64, 4}, {68, 4}, {72, 4}};
const FIELD kDirEntry[] = {{0, 2},  {2, 2},  {12, 4}, {16, 8}, {24, 4}, {28, 4},
                           {32, 8}, {40, 8}, {48, 8}, {56, 4}, {60, 4}, {64, 4}};
const FIELD kAudio[] = {{0, 2},  {4, 2},  {8, 8},  {16, 4}, {20, 2}, {24, 2}, {26, 2},
                        {28, 4}, {32, 4}, {40, 8}, {48, 4}, {52, 4}, {56, 4}, {60, 4}};

// A little-endian record in the disk's byte order.
template <size_t N>
void Store(uint8_t* rec, size_t size, const FIELD (&fields)[N], KFI_LAYOUT layout)
{
    // Reversal works field by field from the table, so only the numeric fields turn big-endian;
    // the pair exchange then runs over the whole record, texts included. Under KFI_BOTH a 2-byte
    // field 0x1234, stored 34 12, becomes 12 34 and then 34 12 again.
    if (layout == KFI_REVERSED || layout == KFI_BOTH)
        for (const FIELD& f : fields)
            std::reverse(rec + f.at, rec + f.at + f.width);
    if (layout == KFI_PAIRS || layout == KFI_BOTH)
        ExchangePairs(rec, size);
}

struct IMAGE {
    std::fstream f;
    const KFI_DISK* disk;
    bool Write(uint32_t lba, const uint8_t* data, size_t n)
    {
        // LBAs before the volume start have no place in the image and fail the write.
        if (lba < disk->volumeStart)
            return false;
        // Image byte 0 is LBA volumeStart; e.g. LBA volumeStart + 3 starts at byte 1536.
        f.seekp((std::streamoff)(lba - disk->volumeStart) * 512);
        f.write((const char*)data, (std::streamsize)n);
        return (bool)f;
    }
};

uint64_t FolderBase(int folder)
{
    // Each folder owns a range of 2^23 sectors, folder 1 starting at LBA 0; folder 3 begins at
    // 16777216.
    return (uint64_t)(folder - 1) << 23;
}

BYTES FolderBlock(const KFI_FOLDER& fo)
{
    // 16384 bytes: a header in the first 128 bytes, then up to 127 entry slots of 128 bytes.
    BYTES b(16384, 0);
    Put16BE(&b[0], 0x4321);
    Put16BE(&b[2], fo.version);
    // A negative totalSegs stands for the number of entries given.
    Put16BE(&b[8], (uint32_t)(fo.totalSegs >= 0 ? fo.totalSegs : (int)fo.entries.size()));
    for (int i = 0; i < 4 && i < (int)fo.name.size(); i++)
        b[38 + (i ^ 1)] = (uint8_t)fo.name[i];
    // Entries past 127 are dropped; entry i sits in slot i + 1.
    for (size_t i = 0; i < fo.entries.size() && i < 127; i++) {
        const KFI_FOLDER_ENTRY& e = fo.entries[i];
        uint8_t* s = &b[128 * (i + 1)];
        // The entry mixes little- and big-endian 16-bit fields. The time's upper half goes to
        // offset 0 and its lower half to 24; the date's halves go to 28 and 30.
        Put16(s + 0, e.time >> 16);
        Put16BE(s + 2, (uint32_t)e.channels);
        Put16(s + 4, 1);
        Put16BE(s + 6, e.chMask);
        // The rate is stored halved, so 48000 becomes 24000.
        Put16BE(s + 10, e.rate / 2);
        Put16(s + 12, e.timeCode >> 16);
        Put16(s + 14, e.timeCode & 0xFFFF);
        Put16(s + 16, e.userBits >> 16);
        Put16(s + 18, e.userBits & 0xFFFF);
        Put16BE(s + 20, e.firstCluster);
        Put16BE(s + 22, e.clusters);
        Put16(s + 24, e.time & 0xFFFF);
        Put16(s + 28, e.date >> 16);
        Put16(s + 30, e.date & 0xFFFF);
    }
    // The block's big-endian 16-bit words are summed while the checksum word at 126 is still zero.
    // Storing 0x10000 minus that sum makes the sum over the whole block 0 modulo 65536; a sum of
    // 0x1234 stores 0xEDCC.
    uint16_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 2)
        sum = (uint16_t)(sum + (b[i] << 8 | b[i + 1]));
    Put16BE(&b[126], (uint16_t)(0x10000 - sum));
    return b;
}

BYTES DirSector(const KFI_FOLDER_ENTRY& e, KFI_LAYOUT layout)
{
    BYTES s(512, 0);
    // Only the magic, used flag, channel count, texts and, on a native disk, the marker are set;
    // other fields stay zero.
    Put16(&s[0], 0xBCDE);
    s[4] = 1;
    s[7] = (uint8_t)e.channels;
    auto text = [&](int at, int width, const std::string& t) {
        memcpy(&s[at], t.data(), std::min((size_t)width, t.size()));
    };
    text(100, 16, e.scene);
    text(116, 8, e.take);
    text(124, 32, e.note);
    if (layout == KFI_NATIVE)
        Put32(&s[508], 0x11223344);
    Store(s.data(), s.size(), kDirEntry, layout);
    return s;
}

BYTES DiskInfo(const KFI_DISK& d)
{
    BYTES s(512, 0);
    Put16(&s[0], 0x6677);
    s[6] = 1;
    s[10] = ' ';
    Put32(&s[12], d.capacity);
    Put32(&s[16], d.diskInfoLBA);
    Put32(&s[32], d.firstAudioLBA);
    Put32(&s[60], 1);
    if (d.layout == KFI_NATIVE)
        Put32(&s[236], 0x11223344);
    Store(s.data(), s.size(), kDiskInfo, d.layout);
    // probeAs rewrites just the word at 60 (value 1) as a disk of that layout would store it,
    // leaving the rest of the record in d.layout.
    if (d.probeAs >= 0) {
        uint8_t probe[512] = {0};
        Put32(probe + 60, 1);
        Store(probe, sizeof probe, kDiskInfo, (KFI_LAYOUT)d.probeAs);
        memcpy(&s[60], probe + 60, 4);
    }
    return s;
}

} // namespace

int KFI_BlocksPerCluster(int channels)
{
    // Counts the chunks of 32 three-byte samples per track that fit behind the 128-byte header: 2
    // channels give 65408 / 192 = 340. Outside 1..24 channels the count is 0.
    return channels >= 1 && channels <= 24 ? (65536 - 128) / (96 * channels) : 0;
}

uint32_t KFI_SamplesPerCluster(int channels)
{
    // e.g. 340 × 32 = 10880 samples per cluster at 2 channels.
    return (uint32_t)KFI_BlocksPerCluster(channels) * 32;
}

void KFI_Linear(KFI_SEGMENT* s, uint32_t lba, int n)
{
    // Replaces the chain with n clusters back to back, each KFI_CLUSTER_SECTORS after the previous
    // one.
    s->lbas.clear();
    for (int k = 0; k < n; k++)
        s->lbas.push_back(lba + (uint32_t)k * KFI_CLUSTER_SECTORS);
}

uint32_t KFI_Sample(int segNum, int track, uint64_t index)
{
    // Mixes segment, track and index with fixed multipliers and shifts, so the value depends on
    // all three; only the low 24 bits are kept.
    uint64_t x = (uint64_t)segNum * 0x9E3779B97F4A7C15ull ^ (uint64_t)(track + 1) * 0xC2B2AE3D27D4EB4Full ^ index;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return (uint32_t)x & 0xFFFFFF;
}

BYTES KFI_Cluster(const KFI_SEGMENT& s, KFI_LAYOUT layout, int k)
{
    BYTES c(KFI_CLUSTER, 0);
    const int ch = s.channels;
    const int blocks = KFI_BlocksPerCluster(ch);
    // The header's sample number counts from firstSample. An override for cluster k replaces it,
    // and when there are several, the last one counts.
    uint64_t sampleNum = s.firstSample + (uint64_t)k * KFI_SamplesPerCluster(ch);
    for (const auto& o : s.sampleNumOverride)
        if (o.first == k)
            sampleNum = o.second;
    // The next cluster in the chain, or, for the last one, the sector just after it.
    uint32_t next = k + 1 < (int)s.lbas.size() ? s.lbas[k + 1] : s.lbas[k] + KFI_CLUSTER_SECTORS;
    for (const auto& o : s.nextOverride)
        if (o.first == k)
            next = o.second;
    // Only a marked cluster (native layout, not unmarked) gets file type 10, the marker and
    // interleaved little-endian samples; every other cluster gets type 1 and per-track big-endian
    // samples.
    const bool marked = layout == KFI_NATIVE && !s.unmarked;
    uint8_t* h = c.data();
    Put16(h + 0, 0x6677);
    h[2] = s.version;
    h[3] = marked ? 10 : 1;
    Put16(h + 4, s.segNum);
    Put64(h + 8, sampleNum);
    Put32(h + 16, s.rate);
    Put16(h + 20, (uint32_t)blocks);
    h[22] = (uint8_t)ch;
    Put16(h + 26, 96);
    Put32(h + 28, 128);
    Put32(h + 32, s.lbas[k]);
    Put64(h + 40, s.timeCode);
    Put32(h + 48, s.chMask);
    Put32(h + 52, next);
    Put32(h + 56, s.fileID);
    Put32(h + 60, s.userBits);
    memcpy(h + 64, s.folderName.data(), std::min<size_t>(16, s.folderName.size()));
    if (marked)
        Put32(h + 88, 0x11223344);
    // Header fields are converted before any damage is applied, so damage bytes are stored as
    // given, whatever the layout.
    Store(h, 128, kAudio, layout);
    for (const auto& o : s.damage) {
        if (o.first != k)
            continue;
        if (o.second == KFI_MAGIC_ZEROED)
            h[0] = h[1] = 0;
        // 0xFF bytes in place of segNum.
        if (o.second == KFI_SEGNUM_BROKEN)
            h[4] = h[5] = 0xFF;
        if (o.second == KFI_HEADER_GARBAGE) {
            // Seeded from the cluster index, so each damaged header's noise repeats from run to
            // run.
            uint32_t x = 0x9E3779B9u ^ (uint32_t)k;
            for (int i = 0; i < 128; i++) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                h[i] = (uint8_t)(x >> 11);
            }
            // Noise, not by chance a header: its first byte is no tag.
            if (h[0] == 'f' || h[0] == 'w')
                h[0] = 0;
        }
    }

    // The recorded tracks in mask order; the samples of the segment continue from cluster
    // to cluster in chain order.
    std::vector<int> tracks;
    // Track numbers from the mask's low 24 bits, in rising order.
    for (int t = 0; t < 24; t++)
        if (s.chMask >> t & 1)
            tracks.push_back(t);
    // Sample indices start at 0 for cluster 0 and run on in chain order, independent of
    // firstSample: cluster 1 of a 2-channel segment starts at index 10880.
    const uint64_t base = (uint64_t)k * KFI_SamplesPerCluster(ch);
    for (int blk = 0; blk < blocks; blk++) {
        // Each chunk is ch × 96 bytes: 32 samples of 3 bytes for every track.
        uint8_t* block = c.data() + 128 + blk * ch * 96;
        for (int slot = 0; slot < ch; slot++) {
            // Slots beyond the mask's tracks get the values of track 31, which no recorded track
            // has.
            const int track = slot < (int)tracks.size() ? tracks[slot] : 31;
            for (int j = 0; j < 32; j++) {
                const uint32_t v = KFI_Sample(s.segNum, track, base + (uint64_t)blk * 32 + (uint64_t)j);
                if (marked) {
                    // Frame j holds the samples of all tracks side by side, low byte first.
                    uint8_t* p = block + j * 3 * ch + 3 * slot;
                    p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16);
                } else {
                    // Each track's 32 samples lie together, high byte first. Marked data is never
                    // pair-exchanged below, since marked implies the native layout.
                    uint8_t* p = block + 96 * slot + 3 * j;
                    p[0] = (uint8_t)(v >> 16), p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)v;
                }
            }
            // The recorder writes its big-endian samples through a bus that exchanges the
            // bytes of every word; a big-endian disk keeps them as they are.
            if (layout == KFI_PAIRS || layout == KFI_BOTH || (layout == KFI_NATIVE && !marked))
                ExchangePairs(block + 96 * slot, 96);
        }
    }
    return c;
}

bool KFI_WriteImage(const std::string& path, const KFI_DISK& d)
{
    {
        // Creates or empties the file; the stream closes at the end of the block, before
        // resize_file.
        std::ofstream create(path, std::ios::binary | std::ios::trunc);
        if (!create)
            return false;
    }
    std::error_code ec;
    // The image spans LBAs volumeStart up to capacity, 512 bytes each; parts never written read as
    // zeros.
    std::filesystem::resize_file(path, (uint64_t)(d.capacity - d.volumeStart) * 512, ec);
    if (ec)
        return false;
    IMAGE img;
    img.disk = &d;
    img.f.open(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!img.f)
        return false;
    // ok stays false after the first failed write, and && then skips every later write.
    bool ok = true;
    const BYTES info = DiskInfo(d);
    ok = ok && img.Write(d.diskInfoLBA, info.data(), info.size());
    for (const KFI_FOLDER& fo : d.folders) {
        const uint64_t base = FolderBase(fo.number);
        BYTES block = FolderBlock(fo);
        BYTES bad = block;
        // Copy 0 can carry one flipped byte, so its word sum no longer comes to zero; copy 1 is
        // always written intact.
        bad[200] ^= 0x5A;
        // Two copies of the folder block, at base + 2048 and base + 2304.
        ok = ok && img.Write((uint32_t)(base + 2048), (fo.badCopy0 ? bad : block).data(), block.size());
        ok = ok && img.Write((uint32_t)(base + 2304), block.data(), block.size());
        for (size_t i = 0; i < fo.entries.size(); i++) {
            const BYTES s = DirSector(fo.entries[i], d.layout);
            // Entry i goes to sector base + 1073 + i.
            ok = ok && img.Write((uint32_t)(base + 1072 + i + 1), s.data(), s.size());
        }
    }
    for (const KFI_SEGMENT& s : d.segments)
        for (size_t k = 0; k < s.lbas.size(); k++) {
            // Clusters are written in chain order, at the LBAs of the chain.
            const BYTES c = KFI_Cluster(s, d.layout, (int)k);
            ok = ok && img.Write(s.lbas[k], c.data(), c.size());
        }
    img.f.close();
    // Also catches a failure that shows only when the file is closed.
    return ok && !img.f.fail();
}

std::vector<uint8_t> KFI_ExpectedAudio(const KFI_SEGMENT& s, uint32_t trackMask, int track, int bits)
{
    std::vector<int> tracks;
    for (int t = 0; t < 24; t++)
        if ((s.chMask & trackMask) >> t & 1 && (track < 0 || t == track))
            tracks.push_back(t);
    // Whole clusters' worth of samples; nothing limits the count to a segment length.
    const uint64_t samples = (uint64_t)s.lbas.size() * KFI_SamplesPerCluster(s.channels);
    const int b = bits / 8;
    BYTES out;
    out.reserve(samples * tracks.size() * (size_t)b);
    for (uint64_t i = 0; i < samples; i++)
        for (int t : tracks) {
            const uint32_t v = KFI_Sample(s.segNum, t, i);
            // 24 bits keeps all three bytes, least significant first; any other bits value writes
            // the upper two.
            if (b == 3)
                out.push_back((uint8_t)v);
            out.push_back((uint8_t)(v >> 8));
            out.push_back((uint8_t)(v >> 16));
        }
    return out;
}

std::vector<uint8_t> KFI_ExpectedAudioLost(const KFI_SEGMENT& s, KFI_LAYOUT layout,
                                           const std::vector<KFI_SECTOR>& lost, uint32_t trackMask, int track,
                                           int bits, uint64_t* silent)
{
    BYTES out = KFI_ExpectedAudio(s, trackMask, track, bits);
    // Where the cluster holds each sample, as KFI_Cluster stores it.
    std::vector<int> recorded, written;
    // recorded is the slot order of KFI_Cluster; written is the subset that appears in the output,
    // in the same order.
    for (int t = 0; t < 24; t++)
        if (s.chMask >> t & 1) {
            recorded.push_back(t);
            if (trackMask >> t & 1 && (track < 0 || t == track))
                written.push_back(t);
        }
    const int ch = s.channels, b = bits / 8;
    const bool marked = layout == KFI_NATIVE && !s.unmarked;
    // The same store choices as KFI_Cluster, so the offsets computed here match the cluster's
    // bytes.
    const bool pairs = layout == KFI_PAIRS || layout == KFI_BOTH || (layout == KFI_NATIVE && !marked);
    // count covers every stored sample that touches a lost sector, whether or not its track is in
    // the output.
    uint64_t count = 0;
    for (const KFI_SECTOR& l : lost)
        for (int blk = 0; blk < KFI_BlocksPerCluster(ch); blk++)
            for (int slot = 0; slot < ch && slot < (int)recorded.size(); slot++)
                for (int j = 0; j < 32; j++) {
                    // Byte offset of the sample within the cluster, before any pair exchange.
                    const size_t p = 128 + (size_t)(blk * ch * 96) +
                                     (size_t)(marked ? j * 3 * ch + 3 * slot : 96 * slot + 3 * j);
                    // A sample is lost when any of its three bytes falls in the lost sector; with
                    // pair exchange, the byte at offset x is looked up at x ^ 1.
                    bool hit = false;
                    for (size_t i = 0; i < 3; i++)
                        hit = hit || (int)((pairs ? (p + i) ^ 1 : p + i) / 512) == l.sector;
                    if (!hit)
                        continue;
                    count++;
                    // Samples of tracks left out of the output count as silent but change nothing
                    // in it.
                    const auto at = std::find(written.begin(), written.end(), recorded[(size_t)slot]);
                    if (at == written.end())
                        continue;
                    // The output position is the frame index times the written track count, plus
                    // the track's place, times the bytes per sample. With 2 written tracks and 3
                    // bytes, index 10 of the second track gives (10 × 2 + 1) × 3 = 63.
                    const uint64_t index = (uint64_t)l.cluster * KFI_SamplesPerCluster(ch) + (uint64_t)blk * 32 + j;
                    const size_t where = (size_t)(index * written.size() + (size_t)(at - written.begin())) * (size_t)b;
                    // The whole sample reads as zero.
                    std::fill(out.begin() + (std::ptrdiff_t)where, out.begin() + (std::ptrdiff_t)(where + b), 0);
                }
    // silent may be null.
    if (silent)
        *silent = count;
    return out;
}
