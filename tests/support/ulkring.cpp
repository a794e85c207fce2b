/*
 * Builds a transmitter ring image for the converter tests. UlkRingPlace encodes a segment's PCM
 * with the test encoder and lays it into the ring's sectors, putting a directory sector at each
 * cluster start. UlkRingEntry gives the matching directory entry, and UlkRingUse writes the
 * sectors into wrapper files and points the engine's globals (disk, gEndianSwap,
 * gWrapperFilesPath) at them, so UlkRingPlace must run before UlkRingUse. Multi-byte fields follow
 * the ring's byte order throughout.
 */
#include "ulkring.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "input.h"
#include "scratch.h"
#include "ulk_test_encoder.h"

int UlkRingSectorSamples(int format)
{
    // Each frame holds 16 samples per channel, the SamplesPerChunk of the entry.
    return UlkTestFramesPerSector(format) * 16;
}

uint32_t UlkRingAudioSectors(uint32_t sizeLBA)
{
    // One directory sector for each started cluster: 1536 sectors give 3 clusters and 1533 audio
    // sectors, and 513 give 2 and 511. This holds when the segment starts at a cluster boundary.
    return sizeLBA - (sizeLBA + ULK_RING_CLUSTER - 1) / ULK_RING_CLUSTER;
}

static void Put16(uint8_t* p, uint32_t v, int bigEndian)
{
    p[bigEndian ? 1 : 0] = (uint8_t)v;
    p[bigEndian ? 0 : 1] = (uint8_t)(v >> 8);
}

static void Put32(uint8_t* p, uint32_t v, int bigEndian)
{
    for (int i = 0; i < 4; i++)
        p[bigEndian ? 3 - i : i] = (uint8_t)(v >> (8 * i));
}

void UlkRingPlace(ULK_RING* ring, const ULK_RING_SEGMENT& seg)
{
    // Sectors outside the segment keep their contents, which are zero on first placement.
    ring->sectors.resize((size_t)ring->size * 512);
    const uint32_t audio = UlkRingAudioSectors(seg.sizeLBA);
    const int per = UlkRingSectorSamples(seg.format);
    std::vector<int32_t> l(seg.left), r(seg.right);
    // The copies are padded with zeros or cut to exactly the audio sectors' samples that the
    // encoder is given.
    l.resize((size_t)audio * per);
    r.resize((size_t)audio * per);
    // One 512-byte coded sector per audio sector, in order, indexed by a below.
    const std::vector<uint8_t> coded = UlkTestEncodeSectors(seg.format, l, r, ring->bigEndian);
    const int q = UlkTestFramesPerSector(seg.format);
    uint32_t a = 0, cluster = 0;
    for (uint32_t i = 0; i < seg.sizeLBA; i++) {
        const uint32_t off = (seg.begin + i) % ring->size;
        uint8_t* s = &ring->sectors[(size_t)off * 512];
        memset(s, 0, 512);
        // begin must be a cluster multiple so that a directory sector leads the segment and the
        // audio count from UlkRingAudioSectors matches. User bits advance by userBitsStep per
        // cluster.
        if (off % ULK_RING_CLUSTER == 0) {
            const int be = ring->bigEndian;
            Put16(s + 0, 0xBCDE, be);
            Put16(s + 4, 100, be);
            Put16(s + 6, 1, be);
            Put16(s + 8, seg.segIndex, be);
            Put16(s + 14, seg.format == 2 ? 2 : 1, be);
            Put16(s + 16, seg.frameRateIndex, be);
            Put32(s + 20, 32000, be);
            Put32(s + 32, seg.timecode, be);
            Put32(s + 36, seg.userBits + cluster * seg.userBitsStep, be);
            Put32(s + 40, ring->start + seg.begin, be);
            Put32(s + 44, seg.sizeLBA, be);
            Put32(s + 48, audio * (uint32_t)q, be);
            Put16(s + 52, 16, be);
            Put16(s + 80, (uint32_t)q, be);
            Put16(s + 82, 511u * (uint32_t)q, be);
            memcpy(s + 196, seg.transmitterName.data(), std::min<size_t>(16, seg.transmitterName.size()));
            cluster++;
            continue;
        }
        memcpy(s, &coded[(size_t)a * 512], 512);
        // Overwrites bytes 2 to 5 of the coded sector with the timecode of its first sample: audio
        // sector 3 gets timecode + 3 × per.
        Put32(s + 2, seg.timecode + a * (uint32_t)per, ring->bigEndian);
        a++;
    }
}

GENERIC_DIR UlkRingEntry(const ULK_RING& ring, const ULK_RING_SEGMENT& seg)
{
    GENERIC_DIR e;
    memset(&e, 0, sizeof e);
    const int q = UlkTestFramesPerSector(seg.format);
    e.Magic = 0xBCDE;
    e.Used = 1;
    e.Flags = 2;
    e.SegIndex = seg.segIndex;
    e.FileType = seg.format == 2 ? 2 : 1;
    e.ChannelCount = seg.format == 2 ? 2 : 1;
    e.ChMask = seg.format == 2 ? 3 : 1;
    e.FrameRateIndex = seg.frameRateIndex;
    e.SampleRate = 32000;
    e.TimeCode = seg.timecode;
    e.UserBits = seg.userBits;
    e.BeginLBA = ring.start + seg.begin;
    e.SizeLBA = seg.sizeLBA;
    e.SamplesPerChunk = 16;
    // SizeChunks counts frames over the audio sectors only, while SizeBytes covers every sector,
    // directory sectors included. UserBits is the first cluster's value.
    e.SizeChunks = (uint64_t)UlkRingAudioSectors(seg.sizeLBA) * (uint64_t)q;
    e.SizeSamples = e.SizeChunks * 16;
    e.SizeBytes = e.SizeLBA * 512;
    e.ChannelNumber = 1;
    e.ChunksPerSector = (uint16_t)q;
    e.CutD = (uint16_t)(511 * q);
    snprintf(e.TransmitterName, sizeof e.TransmitterName, "%s", seg.transmitterName.c_str());
    snprintf(e.TrackName[0], sizeof e.TrackName[0], "%s", seg.transmitterName.c_str());
    return e;
}

void UlkRingUse(const ULK_RING& ring, const std::string& folder, const std::vector<uint32_t>& fileSectors)
{
    uint32_t at = 0;
    for (size_t n = 0; at < ring.size; n++) {
        // Sizes are taken from the list and clamped to the sectors left. After the list runs out,
        // one file takes the rest, and the loop ends once the ring is covered.
        uint32_t count = n < fileSectors.size() ? fileSectors[n] : ring.size - at;
        if (count > ring.size - at)
            count = ring.size - at;
        char name[32];
        snprintf(name, sizeof name, "KBLK%04d.KIV", (int)n);
        WriteBinaryFile(JoinPath(folder, name), &ring.sectors[(size_t)at * 512], (size_t)count * 512);
        at += count;
    }
    // Wrapper files already open are closed before the globals below name the new folder.
    CloseWrapperFiles();
    memset(&disk, 0, sizeof disk);
    disk.Magic = 0x8899;
    disk.AUDstartLBA = ring.start;
    disk.AUDsizeLBA = ring.size;
    disk.SectorSize = 512;
    disk.CutK = 512;
    // The engine's readers take their byte order from the ring.
    gEndianSwap = ring.bigEndian;
    gIsSarn24Disk = 0;
    snprintf(gWrapperFilesPath, sizeof gWrapperFilesPath, "%s", folder.c_str());
}

std::vector<int32_t> UlkRingTone(double freq, double peak, size_t samples)
{
    std::vector<int32_t> v(samples);
    for (size_t i = 0; i < samples; i++)
        v[i] = (int32_t)std::lround(peak * std::sin(2.0 * 3.14159265358979323846 * freq * (double)i / 32000.0));
    return v;
}
