/*
 * Builds a transmitter card in memory and writes it out as files. UlkCardPlan places each
 * recording on cluster boundaries in the audio ring, wrapping at its end. UlkCardRing fills the
 * ring from that plan with directory and coded audio sectors, so later recordings overwrite
 * earlier ones. UlkCardKdir lays out the disk information, the folder records and two directory
 * copies. UlkCardWrite writes "KDIR.KKK" and then slices the ring across wrapper files.
 * UlkCardRing and UlkCardKdir each call UlkCardPlan on the same spec, so the two images agree.
 */
#include "ulkcard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fieldwriter.h"
#include "scratch.h"
#include "ulk_test_encoder.h"

namespace {

const double kPi = 3.14159265358979323846;

uint32_t SectorsFor(uint32_t audioSectors)
{
    // Adds one directory sector for each cluster's 511 audio sectors. Example: 100 audio sectors
    // take 101 in all, 511 take 512, and 512 take 514.
    return audioSectors + (audioSectors + ULK_CARD_CLUSTER - 2) / (ULK_CARD_CLUSTER - 1);
}

int EntryOf(const ULK_CARD_SPEC& card, size_t i)
{
    const ULK_CARD_RECORDING& r = card.recordings[i];
    if (r.entry)
        return r.entry;
    int e = card.ringEntryCount ? card.ringEntryCount : 1;
    // Without an explicit entry, entries cycle 1..E starting at firstEntry: with E 30, recording 0
    // gets 1, recording 29 gets 30 and recording 30 gets 1 again. An E of 0 counts as 1, which
    // avoids a modulo by zero.
    return (int)((card.firstEntry - 1 + (int)i) % e) + 1;
}

int ToneCycles(const ULK_CARD_SPEC& card, size_t i)
{
    int k = card.recordings[i].toneCycles;
    return k ? k : 3 + (int)i;
}

// One coded audio sector of the recording's tone, without its play header: the tone's
// period divides a sector, so once the encoder has settled every sector codes alike.
std::vector<uint8_t> CodedSector(const ULK_CARD_SPEC& card, size_t i)
{
    const ULK_CARD_RECORDING& r = card.recordings[i];
    // Example: format 0 has 23 x 16 = 368 samples per audio sector.
    const int perSector = UlkCardChunksPerSector(r.format) * 16;
    const int k = ToneCycles(card, i);
    // Three sectors are coded and only the third is kept, so the filter history is already full of
    // the tone rather than of zeros.
    std::vector<int32_t> left((size_t)perSector * 3), right(left.size());
    for (size_t n = 0; n < left.size(); n++) {
        double ph = 2.0 * kPi * (double)k * (double)n / perSector;
        left[n] = (int32_t)std::lround(2.0e6 * sin(ph));
        right[n] = (int32_t)std::lround(1.0e6 * sin(2.0 * ph));
    }
    std::vector<uint8_t> coded = UlkTestEncodeSectors(r.format, left, right, card.bigEndian ? 1 : 0);
    // The copy still starts with the encoder's own header word and timecode; UlkCardRing writes
    // over those six bytes for each sector.
    return std::vector<uint8_t>(coded.begin() + 2 * ULK_CARD_SECTOR, coded.begin() + 3 * ULK_CARD_SECTOR);
}

uint32_t DirAreaLBA(const ULK_CARD_SPEC& card)
{
    // Example with the defaults: 120 + 4 = 124.
    return card.folderAreaLBA + card.folderSizeTerm;
}

uint32_t CopyStride(const ULK_CARD_SPEC& card)
{
    // Example with the defaults: 4 + 40 x 1 = 44, so copy 1's folder records sit at LBA 164.
    return card.folderSizeTerm + (uint32_t)card.rawSegmentCount * card.dirStrideTerm;
}

void FolderSector(const ULK_CARD_SPEC& card, int record, int lastSeg, int dirCount, uint32_t ringNext,
                  uint8_t* out)
{
    memset(out, 0, ULK_CARD_SECTOR);
    FIELD_WRITER w{out, card.bigEndian};
    // Record 0 is not the one that leads to the directory: its values differ everywhere.
    const bool main = record == 1;
    w.U16(0, main ? 0x4655 : 0x4654);
    w.U16(2, 0x0203);
    w.U16(4, 1);
    w.U16(6, 0x0607);
    // Only record 1 points to the directory area and carries the ring position and the counts;
    // record 0 gets constant values in their place.
    w.U32(8, main ? DirAreaLBA(card) : 0x0BADBAD0);
    w.U32(12, 0x12121212);
    w.U32(16, 0x16161616);
    w.U32(20, 0x20202020);
    w.U32(24, main ? ringNext : 0x24242424);
    w.U16(28, main ? 1 : 0x2828);
    w.U16(30, main ? (uint32_t)lastSeg : 0x3030);
    w.U16(32, main ? (uint32_t)dirCount : 0x3232);
    w.U16(34, main ? (uint32_t)dirCount : 0x3434);
    w.U16(36, 0x3637);
    w.U16(38, 0x3839);
    w.U32(40, 0x40404040);
    w.U32(44, 0x44444444);
    w.U32(48, 0x48484848);
    w.U32(52, 0x52525252);
    w.U32(56, 0x56565656);
    w.U32(60, 0x60606060);
    w.U16(64, 0x6465);
    w.U16(66, 0x6667);
    w.Text(68, 16, main ? card.folderName : "NOTTHISONE");
}

}  // namespace

int UlkCardChunksPerSector(int format)
{
    return UlkTestFramesPerSector(format);
}

std::vector<ULK_CARD_PLACED> UlkCardPlan(const ULK_CARD_SPEC& card)
{
    std::vector<ULK_CARD_PLACED> out;
    // z is the ring size in sectors (defaults: 6 x 512 = 3072). When there are no ring clusters, z
    // is 0, the modulo uses 1, and every position is 0.
    const uint64_t z = (uint64_t)card.ringClusters * ULK_CARD_CLUSTER;
    uint64_t pos = ((uint64_t)card.firstCluster * ULK_CARD_CLUSTER) % (z ? z : 1);
    for (size_t i = 0; i < card.recordings.size(); i++) {
        const ULK_CARD_RECORDING& r = card.recordings[i];
        ULK_CARD_PLACED p;
        p.entry = EntryOf(card, i);
        p.segIndex = r.segIndex ? r.segIndex : (int)i + 1;
        p.fileId = r.fileId ? r.fileId : 0x5000 + (uint32_t)i;
        p.beginLBA = card.audStartLBA + (uint32_t)pos;
        p.sizeLBA = SectorsFor(r.audioSectors);
        p.chunksPerSector = (uint32_t)UlkCardChunksPerSector(r.format);
        p.sizeChunks = (uint64_t)r.audioSectors * p.chunksPerSector;
        // Recordings start on cluster boundaries. Example with the defaults: 100 audio sectors
        // begin at 7000 and take 101 sectors, which is one cluster, so the next recording starts
        // at 7512.
        uint64_t clusters = (p.sizeLBA + ULK_CARD_CLUSTER - 1) / ULK_CARD_CLUSTER;
        // Positions wrap modulo z, so a recording that passes the end of the ring continues at
        // audStartLBA.
        pos = (pos + clusters * ULK_CARD_CLUSTER) % (z ? z : 1);
        p.nextLBA = card.audStartLBA + (uint32_t)pos;
        out.push_back(p);
    }
    return out;
}

uint32_t UlkCardSectorTimecode(const ULK_CARD_RECORDING& r, const ULK_CARD_PLACED& p, uint64_t index)
{
    // Each sector adds chunksPerSector x samplesPerChunk samples, and the sum wraps after one day
    // at 32000 Hz. Example: format 0 with 16 samples per chunk puts sector 2 at 736 samples past
    // timeCode.
    return (uint32_t)(((uint64_t)r.timeCode + index * p.chunksPerSector * r.samplesPerChunk) % ULK_CARD_DAY);
}

double UlkCardToneHz(const ULK_CARD_SPEC& card, size_t recording)
{
    const int perSector = UlkCardChunksPerSector(card.recordings[recording].format) * 16;
    // Example: format 0 with 3 cycles gives 32000 x 3 / 368, about 260.87 Hz.
    return (double)ULK_CARD_RATE * ToneCycles(card, recording) / perSector;
}

void UlkCardDiskInfoSector(const ULK_CARD_SPEC& card, uint8_t out[ULK_CARD_SECTOR])
{
    memset(out, 0, ULK_CARD_SECTOR);
    FIELD_WRITER w{out, card.bigEndian};
    w.U16(0, 0x8899);
    w.U16(2, 0x0203);
    w.U16(4, 0x0405);
    w.U16(6, 0x0607);
    w.U16(8, 0x0809);
    w.U16(10, 0x1011);
    w.U16(12, 0x1213);
    w.U16(14, 16);
    w.U32(16, card.capacityLBA);
    w.U32(20, card.dirFileLBA);
    w.U32(24, 0x24242424);
    w.U32(28, card.folderAreaLBA);
    w.U32(32, 0x32323232);
    w.U32(36, card.audStartLBA);
    w.U32(40, (uint64_t)card.ringClusters * ULK_CARD_CLUSTER);
    w.U16(44, 0x4445);
    w.U16(46, 0x4647);
    w.U32(48, 0x48484848);
    w.U32(52, 0x52525252);
    w.U32(56, 0x56565656);
    w.U16(60, 0x6061);
    w.U16(62, 1);
    w.U16(64, 0x6465);
    w.U16(66, card.dirStrideTerm);
    w.U16(68, card.rawSegmentCount);
    w.U16(70, card.ringEntryCount);
    w.U16(72, 0x7273);
    w.U16(74, 0x7475);
    w.U16(76, 0x7677);
    w.U16(78, card.folderSizeTerm);
    w.U16(80, (uint16_t)card.cutK);
    w.U16(82, 0x8283);
    w.U32(84, 0x84848484);
    w.U32(88, 0x88888888);
    w.U32(92, 0x92929292);
}

void UlkCardDirSector(const ULK_CARD_SPEC& card, const ULK_CARD_RECORDING& r, const ULK_CARD_PLACED& p,
                      uint16_t used, uint32_t sizeLBA, uint32_t sizeChunks, uint8_t out[ULK_CARD_SECTOR])
{
    memset(out, 0, ULK_CARD_SECTOR);
    FIELD_WRITER w{out, card.bigEndian};
    w.U16(0, 0xBCDE);
    w.U16(2, 0x0203);
    w.U16(4, 0x0405);
    w.U16(6, used);
    w.U16(8, (uint32_t)p.segIndex);
    w.U16(10, r.fileType);
    w.U16(12, 0x12);
    w.U16(14, r.channelCount);
    w.U16(16, r.frameRateIndex);
    // These two bytes are stored directly, so they are the same in both byte orders.
    out[18] = 0x18;
    out[19] = 0x19;
    w.U32(20, r.sampleRate);
    w.U32(24, r.chMask);
    w.U16(28, 0x2829);
    w.U16(30, 0x3031);
    w.U32(32, r.timeCode);
    w.U32(36, r.userBits);
    w.U32(40, p.beginLBA);
    w.U32(44, sizeLBA);
    w.U32(48, sizeChunks);
    w.U16(52, r.samplesPerChunk);
    w.U16(54, r.flags);
    w.U16(56, 0x5657);
    w.U16(58, 0x5859);
    w.U32(60, r.date);
    w.U32(64, r.time);
    w.U16(68, r.channelNumber);
    w.U16(70, 0x7071);
    w.U32(72, p.fileId);
    w.U32(76, 0x76767676);
    w.U16(80, p.chunksPerSector);
    // Chunks of audio in one cluster. Example: format 0 gives 23 x 511 = 11753.
    w.U16(82, p.chunksPerSector * (ULK_CARD_CLUSTER - 1));
    w.U32(84, 0x84848484);
    w.U16(88, 0x8889);
    w.U16(90, 0x9091);
    w.U16(92, 0x9293);
    w.U16(94, 0x9495);
    w.Text(100, 16, r.scene);
    w.Text(116, 8, r.take);
    w.Text(124, 32, r.note);
    w.Text(156, 8, r.tape);
    w.Text(164, 32, r.text164);
    w.Text(196, 16, r.transmitterName);
}

std::vector<uint8_t> UlkCardRing(const ULK_CARD_SPEC& card)
{
    const uint64_t z = (uint64_t)card.ringClusters * ULK_CARD_CLUSTER;
    // The whole ring starts zeroed, so sectors that no recording touches stay zero.
    std::vector<uint8_t> ring(z * ULK_CARD_SECTOR, 0);
    std::vector<ULK_CARD_PLACED> plan = UlkCardPlan(card);
    for (size_t i = 0; i < card.recordings.size() && z; i++) {
        const ULK_CARD_RECORDING& r = card.recordings[i];
        const ULK_CARD_PLACED& p = plan[i];
        std::vector<uint8_t> coded = CodedSector(card, i);
        uint64_t audio = 0;
        for (uint32_t j = 0; j < p.sizeLBA; j++) {
            // The recording's LBA is turned into a ring offset that wraps modulo z.
            uint8_t* s = &ring[((p.beginLBA - card.audStartLBA + (uint64_t)j) % z) * ULK_CARD_SECTOR];
            // Sector j = 0, 512, 1024, ... of a recording is a directory sector marked open (123).
            // It gives the size so far: j sectors, and the chunks of the audio written before it.
            // Example: at j = 512 with format 0, that is 511 x 23 = 11753 chunks.
            if (j % ULK_CARD_CLUSTER == 0) {
                UlkCardDirSector(card, r, p, 123, j, (uint32_t)(audio * p.chunksPerSector), s);
                continue;
            }
            memcpy(s, coded.data(), ULK_CARD_SECTOR);
            FIELD_WRITER w{s, card.bigEndian};
            // These writes replace the encoder's header and timecode in the copied sector; audio
            // counts audio sectors only, which is what the timecode and the directory chunk counts
            // need.
            w.U16(0, 0x5000u | (uint32_t)r.format << 8);
            w.U32(2, UlkCardSectorTimecode(r, p, audio));
            audio++;
        }
    }
    // Patches are applied after all recordings, so they win. A patch whose sector would run past
    // the ring's end is skipped, and a short patch replaces only its own bytes.
    for (const auto& patch : card.ringPatches) {
        uint64_t at = (uint64_t)(patch.first - card.audStartLBA) * ULK_CARD_SECTOR;
        if (at + ULK_CARD_SECTOR <= ring.size())
            memcpy(&ring[at], patch.second.data(), std::min((size_t)ULK_CARD_SECTOR, patch.second.size()));
    }
    return ring;
}

std::vector<uint8_t> UlkCardKdir(const ULK_CARD_SPEC& card)
{
    const uint32_t stride = CopyStride(card);
    // The image runs from dirFileLBA to the end of copy 1. With the defaults that is 120 + 88 -
    // 100 = 108 sectors.
    const uint32_t sectors = card.folderAreaLBA + 2 * stride - card.dirFileLBA;
    std::vector<uint8_t> kdir((size_t)sectors * ULK_CARD_SECTOR, 0);
    auto at = [&](uint64_t lba) { return &kdir[(size_t)(lba - card.dirFileLBA) * ULK_CARD_SECTOR]; };
    UlkCardDiskInfoSector(card, at(card.dirFileLBA));

    std::vector<ULK_CARD_PLACED> plan = UlkCardPlan(card);
    // The directory holds each entry's last recording: closed with its whole size, or open
    // as it was written at the start.
    std::vector<int> last(card.rawSegmentCount, -1);
    // A later recording on the same entry replaces the earlier index, so each entry keeps its
    // newest recording. Entry numbers index the table as they are, and any outside
    // 0..rawSegmentCount - 1 are left out.
    for (size_t i = 0; i < plan.size(); i++)
        if (plan[i].entry >= 0 && plan[i].entry < card.rawSegmentCount)
            last[(size_t)plan[i].entry] = (int)i;
    int used = 0;
    for (int e : last)
        used += e >= 0;
    int newest = plan.empty() ? 0 : plan.back().entry;
    // ringNext is where the next recording would start. When the newest recording is still open,
    // that is its own begin, because it will be rewritten from there.
    uint32_t ringNext = plan.empty() ? card.audStartLBA
                        : card.recordings.back().open ? plan.back().beginLBA
                                                      : plan.back().nextLBA;
    if (card.lastSegOverride >= 0)
        newest = card.lastSegOverride;
    for (uint32_t copy = 0; copy < 2; copy++) {
        const uint32_t shift = copy * stride;
        // lastSegOverride has already replaced newest for both copies; copy0LastSeg changes copy 0
        // alone.
        int lastSeg = copy == 0 && card.copy0LastSeg >= 0 ? card.copy0LastSeg : newest;
        FolderSector(card, 0, lastSeg, used, ringNext, at(card.folderAreaLBA + shift));
        FolderSector(card, 1, lastSeg, used, ringNext, at(card.folderAreaLBA + shift + 1));
        for (int e = 0; e < card.rawSegmentCount; e++) {
            if (last[(size_t)e] < 0)
                continue;
            const size_t i = (size_t)last[(size_t)e];
            const ULK_CARD_RECORDING& r = card.recordings[i];
            // Entry e's directory sector in this copy is at the directory area + shift + e x
            // dirStrideTerm.
            uint8_t* s = at(DirAreaLBA(card) + shift + (uint32_t)e * card.dirStrideTerm);
            if (r.open)
                UlkCardDirSector(card, r, plan[i], 123, 0, 0, s);
            else
                UlkCardDirSector(card, r, plan[i], 1, plan[i].sizeLBA, (uint32_t)plan[i].sizeChunks, s);
        }
    }
    return kdir;
}

bool UlkCardWrite(const std::string& folder, const ULK_CARD_SPEC& card)
{
    // "KDIR.KKK" is written first, and a failure returns before any wrapper file is written.
    std::vector<uint8_t> kdir = UlkCardKdir(card);
    if (!WriteBinaryFile(JoinPath(folder, "KDIR.KKK"), kdir.data(), kdir.size()))
        return false;
    std::vector<uint8_t> ring = UlkCardRing(card);
    const uint64_t ringSectors = ring.size() / ULK_CARD_SECTOR;
    std::vector<uint32_t> sizes = card.wrapperBytes;
    if (sizes.empty()) {
        // The default sizes cycle through six sector counts with odd extra bytes until the ring is
        // covered. Example: 3072 ring sectors take 700 + 1111 + 523 + 1600, so 4 files.
        static const uint32_t kSectors[] = {700, 1111, 523, 1600, 333, 2049};
        static const uint32_t kExtra[] = {100, 0, 511, 7, 0, 300};
        uint64_t covered = 0;
        for (int n = 0; covered < ringSectors; n++) {
            uint32_t s = kSectors[n % 6];
            sizes.push_back(s * ULK_CARD_SECTOR + kExtra[n % 6]);
            covered += s;
        }
    }
    uint64_t first = 0;
    for (size_t n = 0; n < sizes.size(); n++) {
        const uint64_t whole = sizes[n] / ULK_CARD_SECTOR;
        // The bytes start as 0xEE, so each file's partial last sector keeps that value. Whole
        // sectors past the end of the ring are zeroed below.
        std::vector<uint8_t> bytes(sizes[n], 0xEE);
        for (uint64_t s = 0; s < whole; s++) {
            uint8_t* dst = &bytes[s * ULK_CARD_SECTOR];
            if (first + s < ringSectors)
                memcpy(dst, &ring[(first + s) * ULK_CARD_SECTOR], ULK_CARD_SECTOR);
            else
                memset(dst, 0, ULK_CARD_SECTOR);
        }
        char name[32];
        snprintf(name, sizeof name, "KBLK%04d.KIV", (int)n);
        if (!WriteBinaryFile(JoinPath(folder, name), bytes.data(), bytes.size()))
            return false;
        // Only whole sectors use up ring data, so the next file goes on from the sector after the
        // last whole one, and a partial tail never holds ring bytes.
        first += whole;
    }
    return true;
}
