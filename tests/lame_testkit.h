// Test tools for the MP3 encoder: a tone writer, an MPEG audio frame walker written from the
// frame header layout, a reader of the 16-bit WAV files decoders write, and a frequency
// estimate. Header only: shared by the lame_* tests of both builds.
#ifndef KIV_TEST_LAME_TESTKIT_H
#define KIV_TEST_LAME_TESTKIT_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

// Interleaved 16-bit samples of a sine per channel at half of full scale.
inline std::vector<int16_t> LameTone(int rate, int channels, const double* freq, int frames)
{
    std::vector<int16_t> pcm((size_t)frames * channels);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            pcm[(size_t)i * channels + c] =
                (int16_t)std::lround(16384.0 * std::sin(2.0 * pi * freq[c] * i / rate));
    return pcm;
}

// What a walk over the MPEG audio frames of a file found.
struct MP3_SCAN {
    int frames = 0;
    int mpegVersion = 0;      // 10 MPEG-1, 20 MPEG-2, 25 MPEG-2.5 (of the first frame)
    int layer = 0;            // 3 for Layer III
    int sampleRate = 0;
    int bitrate = 0;          // kbit/s of the first frame
    bool constantRate = true; // every frame has the first frame's bit rate
    int mode = -1;            // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool crc = false, privateBit = false, copyright = false, original = false;
    bool sameHeader = true;   // version, layer, rate, mode and flags agree in every frame
    bool id3v2 = false;
    bool id3v1 = false;       // a 128-byte "TAG" block closes the file
    bool complete = false;    // the frames fill the file exactly up to the tags
    size_t audioBytes = 0;
};

inline MP3_SCAN LameScanFrames(const std::vector<uint8_t>& f)
{
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kBitrates1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kBitrates2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    MP3_SCAN s;
    size_t pos = 0, end = f.size();
    if (end >= 10 && memcmp(f.data(), "ID3", 3) == 0) {
        s.id3v2 = true;
        pos = 10 + (((size_t)(f[6] & 0x7f) << 21) | ((size_t)(f[7] & 0x7f) << 14) |
                    ((size_t)(f[8] & 0x7f) << 7) | (size_t)(f[9] & 0x7f));
    }
    if (end >= 128 && memcmp(f.data() + end - 128, "TAG", 3) == 0) {
        s.id3v1 = true;
        end -= 128;
    }
    uint32_t firstKey = 0;
    while (pos + 4 <= end) {
        const uint8_t* h = f.data() + pos;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
            break;
        int v = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        int layer = 4 - ((h[1] >> 1) & 3);
        int bri = h[2] >> 4, sri = (h[2] >> 2) & 3;
        if (v == 1 || layer == 4 || bri == 0 || bri == 15 || sri == 3)
            break;
        int row = v == 3 ? 0 : v == 2 ? 1 : 2;
        int rate = kRates[row][sri];
        int kbps = v == 3 ? kBitrates1[bri] : kBitrates2[bri];
        size_t len = (size_t)((v == 3 ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1));
        if (layer != 3 || pos + len > end)
            break;
        uint32_t key = ((uint32_t)h[1] << 16) | ((uint32_t)(h[2] & 0x0D) << 8) | (h[3] & 0xCF);
        if (s.frames == 0) {
            firstKey = key;
            s.mpegVersion = v == 3 ? 10 : v == 2 ? 20 : 25;
            s.layer = layer;
            s.sampleRate = rate;
            s.bitrate = kbps;
            s.mode = h[3] >> 6;
            s.crc = (h[1] & 1) == 0;
            s.privateBit = (h[2] & 1) != 0;
            s.copyright = ((h[3] >> 3) & 1) != 0;
            s.original = ((h[3] >> 2) & 1) != 0;
        } else {
            if (kbps != s.bitrate)
                s.constantRate = false;
            if (key != firstKey)
                s.sameHeader = false;
        }
        s.frames++;
        pos += len;
        s.audioBytes += len;
    }
    s.complete = s.frames > 0 && pos == end;
    return s;
}

// A 16-bit PCM WAV file as decoders write it.
struct WAV_PCM16 {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

inline bool LameReadWav(const std::vector<uint8_t>& f, WAV_PCM16* out)
{
    auto u16 = [&](size_t p) { return (uint32_t)f[p] | ((uint32_t)f[p + 1] << 8); };
    auto u32 = [&](size_t p) { return u16(p) | (u16(p + 2) << 16); };
    if (f.size() < 12 || memcmp(f.data(), "RIFF", 4) != 0 || memcmp(f.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t p = 12;
    int bits = 0;
    while (p + 8 <= f.size()) {
        uint32_t size = u32(p + 4);
        size_t body = p + 8;
        if (memcmp(f.data() + p, "fmt ", 4) == 0 && body + 16 <= f.size()) {
            out->channels = (int)u16(body + 2);
            out->rate = (int)u32(body + 4);
            bits = (int)u16(body + 14);
        } else if (memcmp(f.data() + p, "data", 4) == 0) {
            size_t n = size;
            if (body + n > f.size())
                n = f.size() - body;  // streaming writers leave the size open
            if (bits != 16 || out->channels == 0)
                return false;
            out->samples.resize(n / 2);
            for (size_t i = 0; i < n / 2; i++)
                out->samples[i] = (int16_t)u16(body + 2 * i);
            return true;
        }
        p = body + size + (size & 1);
    }
    return false;
}

// Frequency of one channel from its rising zero crossings, leaving out the first and last
// tenth (encoder delay and the fade of the last frame).
inline double LameToneFrequency(const WAV_PCM16& w, int channel)
{
    size_t frames = w.Frames();
    size_t from = frames / 10, to = frames - frames / 10;
    int first = -1, last = -1, crossings = 0;
    for (size_t i = from + 1; i < to; i++) {
        int16_t a = w.samples[(i - 1) * w.channels + channel];
        int16_t b = w.samples[i * w.channels + channel];
        if (a < 0 && b >= 0) {
            if (first < 0)
                first = (int)i;
            else
                crossings++;
            last = (int)i;
        }
    }
    if (crossings == 0)
        return 0;
    return (double)crossings * w.rate / (last - first);
}

// The folder of the running program.
inline std::string LameProgramFolder()
{
#ifdef _WIN32
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    std::string s(path, n);
    size_t cut = s.find_last_of("\\/");
#else
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string s(path, n > 0 ? (size_t)n : 0);
    size_t cut = s.rfind('/');
#endif
    return cut == std::string::npos ? std::string(".") : s.substr(0, cut);
}

#endif
