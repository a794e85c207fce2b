/*
 * Sets up converter runs over a test ring and reads back what they wrote. UlkConvertSetup resets
 * the command flags and the mirror configuration, and UlkConvertTest::Build lays a tone segment
 * into a ring, writes it as wrapper files and makes it the engine's source, in that order, before
 * a conversion. Afterwards UlkReadWav parses the output, and UlkWavChannel, UlkToneFrequency and
 * UlkToneRms measure it. UlkDecodeSegment and UlkPcmBytes give the reference samples and bytes
 * straight from the engine's decoder, borrowing the global DECstream and putting it back.
 */
#include "ulkconvcheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bytes.h"
#include "kivmain.h"
#include "progress.h"
#include "scratch.h"
#include "ulkcodec.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

static uint32_t Le32(const uint8_t* p)
{
    // Little-endian assembly: bytes 01 02 00 00 give 0x0201 = 513.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

ULK_WAV UlkReadWav(const std::string& path)
{
    ULK_WAV w;
    const std::vector<uint8_t> f = ReadBinaryFile(path);
    // The 12-byte RIFF header holds "RIFF", the size and "WAVE", so shorter files can't pass.
    if (f.size() < 12 || memcmp(f.data(), "RIFF", 4) != 0 || memcmp(f.data() + 8, "WAVE", 4) != 0)
        return w;
    // The RIFF size counts everything after its first 8 bytes, so any truncation or trailing bytes
    // fail. The 64-bit sum keeps a size of 0xFFFFFFFF from wrapping.
    if ((uint64_t)Le32(f.data() + 4) + 8 != f.size())
        return w;
    bool fmt = false, bext = false, data = false;
    size_t pos = 12;
    // Each chunk is a 4-byte id, a 4-byte little-endian body size and the body. A chunk whose body
    // runs past the end leaves ok false.
    while (pos + 8 <= f.size()) {
        const uint8_t* c = f.data() + pos;
        const uint32_t size = Le32(c + 4);
        if (pos + 8 + size > f.size())
            return w;
        // Body offsets 2, 4 and 14 hold channels, sample rate and bits per sample.
        if (memcmp(c, "fmt ", 4) == 0 && size >= 16) {
            fmt = true;
            w.channels = c[10] | c[11] << 8;
            w.rate = (int)Le32(c + 12);
            w.bits = c[22] | c[23] << 8;
        } else if (memcmp(c, "bext", 4) == 0 && size >= 346) {
            bext = true;
            // The 64-bit time reference sits as low and high words at body offsets 338 and 342,
            // hence the 346-byte minimum.
            w.timeReference = (uint64_t)Le32(c + 8 + 338) | (uint64_t)Le32(c + 8 + 342) << 32;
        } else if (memcmp(c, "iXML", 4) == 0) {
            w.ixml.assign((const char*)c + 8, size);
            // Strips the space padding; an all-space chunk gives npos + 1 = 0 and so an empty
            // string.
            w.ixml.erase(w.ixml.find_last_not_of(' ') + 1);
        } else if (memcmp(c, "data", 4) == 0) {
            data = true;
            // A repeated chunk of any kind overwrites the earlier one.
            w.data.assign(c + 8, c + 8 + size);
        }
        // Odd-sized bodies carry one pad byte: a 5-byte body advances 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    // The walk must end exactly at the file's end, with no leftover partial chunk header.
    w.ok = fmt && bext && data && pos == f.size();
    return w;
}

void UlkConvertSetup(int type, int bits, int rate, const std::string& startTc,
                     const std::string& endTc)
{
    CommandFlagsReset();
    snprintf(cmdFlags.outputFolder, sizeof cmdFlags.outputFolder, "%s", ScratchDir("out").c_str());
    snprintf(cmdFlags.startTimecode, sizeof cmdFlags.startTimecode, "%s", startTc.c_str());
    snprintf(cmdFlags.endTimecode, sizeof cmdFlags.endTimecode, "%s", endTc.c_str());
    // Zeroing first leaves every field not set here at 0.
    memset(&mcfg, 0, sizeof mcfg);
    mcfg.type = type;
    mcfg.bits = bits;
    mcfg.rate = rate;
    // Sets each byte of trackEnable to 1, so all tracks are enabled.
    memset(mcfg.trackEnable, 1, sizeof mcfg.trackEnable);
    ProgressStart(1 << 30, "B");
}

void UlkDecodeSegment(const ULK_RING& ring, const ULK_RING_SEGMENT& seg, uint32_t first, uint32_t count,
                      std::vector<int32_t>* left, std::vector<int32_t>* right)
{
    left->clear();
    right->clear();
    // The engine's decoder state is saved, switched to the segment's format, and restored with its
    // codecs re-initialised at the end, so the converter under test sees it as before.
    STREAM saved = DECstream;
    DECstream.formatCode = (uint16_t)seg.format;
    InitCodecs(&DECstream);
    int32_t l[ULK_MAX_SECTOR_SAMPLES], r[ULK_MAX_SECTOR_SAMPLES];
    // i counts sectors from the segment's start and stops at sizeLBA, even if first + count goes
    // beyond.
    for (uint32_t i = first; i < first + count && i < seg.sizeLBA; i++) {
        // The offset wraps around the ring.
        const uint32_t off = (seg.begin + i) % ring.size;
        // Every 512th ring offset is a directory sector: it is skipped but still counted in first
        // and count.
        if (off % ULK_RING_CLUSTER == 0)
            continue;
        const int n = ULK_DecodeSector(l, r, &ring.sectors[(size_t)off * 512], seg.format, ring.bigEndian);
        left->insert(left->end(), l, l + n);
        right->insert(right->end(), r, r + n);
    }
    DECstream = saved;
    InitCodecs(&DECstream);
}

std::vector<uint8_t> UlkPcmBytes(const std::vector<int32_t>& left, const std::vector<int32_t>* right, int bits)
{
    std::vector<uint8_t> out;
    auto put = [&](int32_t v) {
        if (bits == 16) {
            // Samples are on the 24-bit scale, so 16-bit drops the low byte before clamping:
            // 4000000 >> 8 = 15625.
            v = std::max(-32768, std::min(32767, v >> 8));
            out.push_back((uint8_t)v);
            out.push_back((uint8_t)(v >> 8));
        } else {
            v = std::max(-8388608, std::min(8388607, v));
            out.push_back((uint8_t)v);
            out.push_back((uint8_t)(v >> 8));
            out.push_back((uint8_t)(v >> 16));
        }
    };
    // Interleaves left then right per frame; right must hold at least left.size() samples.
    for (size_t i = 0; i < left.size(); i++) {
        put(left[i]);
        if (right)
            put((*right)[i]);
    }
    return out;
}

std::vector<int32_t> UlkWavChannel(const ULK_WAV& w, int channel)
{
    std::vector<int32_t> out;
    const int b = w.bits / 8, frame = b * w.channels;
    // Depths under 16 bits or zero channels give no samples.
    if (b < 2 || frame <= 0)
        return out;
    for (size_t at = (size_t)(channel * b); at + (size_t)b <= w.data.size(); at += (size_t)frame) {
        const uint8_t* p = &w.data[at];
        // The bytes go to the top of a 32-bit word and the arithmetic shift by 8 sign-extends to
        // the 24-bit scale. For example, 16-bit bytes 09 3D give 0x3D090000 >> 8 = 4000000.
        uint32_t v = b == 2 ? ((uint32_t)p[0] << 16 | (uint32_t)p[1] << 24)
                            : ((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24);
        out.push_back((int32_t)v >> 8);
    }
    return out;
}

double UlkToneFrequency(const std::vector<int32_t>& s, size_t from, size_t to, int rate)
{
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = from + 1; i < to && i < s.size(); i++)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    // Rising crossings are counted, and the cycles between the first and last are divided by the
    // samples they span. A 1000 Hz tone at 32000 Hz crosses every 32 samples, so 11 crossings over
    // 320 samples give 10 × 32000 / 320 = 1000. Fewer than two crossings give 0.
    return crossings > 1 ? (double)(crossings - 1) * rate / (double)(last - first) : 0.0;
}

double UlkToneRms(const std::vector<int32_t>& s, size_t from, size_t to)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < s.size(); i++, n++)
        sum += (double)s[i] * s[i];
    // The range is clipped to the samples held, and an empty range gives 0.
    return n ? std::sqrt(sum / (double)n) : 0.0;
}

std::vector<std::string> UlkOutputFiles(const std::string& name)
{
    std::vector<std::string> files;
    const std::string dir = JoinPath(cmdFlags.outputFolder, name);
#ifdef _WIN32
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back(fd.cFileName);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
#else
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(e->d_name);
        closedir(d);
    }
#endif
    // Sorted so that results don't depend on the directory's enumeration order.
    std::sort(files.begin(), files.end());
    return files;
}

void UlkConvertTest::Build(int format, uint32_t sizeLBA, int bigEndian, double rightFreq)
{
    ring = ULK_RING();
    ring.bigEndian = bigEndian;
    seg = ULK_RING_SEGMENT();
    seg.format = format;
    seg.sizeLBA = sizeLBA;
    seg.segIndex = 7;
    // 10:20:30 as samples since midnight at 32000 Hz.
    seg.timecode = (uint32_t)((10 * 3600 + 20 * 60 + 30) * 32000);
    seg.userBits = 0x12051900;
    // Exactly the PCM that the segment's audio sectors hold, which UlkRingPlace needs at least.
    const size_t n = (size_t)UlkRingAudioSectors(sizeLBA) * UlkRingSectorSamples(format);
    seg.left = UlkRingTone(1000.0, 4000000.0, n);
    // Only format 2 has a second channel.
    if (format == 2)
        seg.right = UlkRingTone(rightFreq, 2000000.0, n);
    UlkRingPlace(&ring, seg);
    card = ScratchDir("card");
    // With the default 4096-sector ring, the files are 700, 333, 1201 and the remaining 1862
    // sectors, so clusters straddle file boundaries.
    UlkRingUse(ring, card, {700, 333, 1201});
    entry = UlkRingEntry(ring, seg);
    memset(folder, 0, sizeof folder);
    // folder[1] carries the name that Out uses as the output sub-folder.
    snprintf(folder[1].Name, sizeof folder[1].Name, "BOOM2");
}

std::string UlkConvertTest::Out(const std::string& leaf) const
{
    return JoinPath(JoinPath(cmdFlags.outputFolder, "BOOM2"), leaf);
}
