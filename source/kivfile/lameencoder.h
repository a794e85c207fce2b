// The engine's MP3 encoder: one LameEncoder per MP3 output file, over the LAME encoder
// library, which is loaded at run time and bound function by function.
//   Windows: "lame_enc.dll" from the program's folder (or the user's desktop), through the
//            DLL's own be* interface (lameencoder_win.cpp).
//   POSIX (the macOS converter's engine): libmp3lame from the application bundle, through
//            the library's own interface (source/mac/lameencoder_posix.cpp).
// Calling order: ID3Tags (optional; give it before Open), Open, Write any number of times,
// Close, destroy. Every failure is reported through the engine's print functions and comes
// back as a negative result; callers look at nothing else.
#ifndef KIV_LAMEENCODER_H
#define KIV_LAMEENCODER_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The most bytes LAME can produce for one call of n samples per channel (its own
// worst-case rule). The output buffer is grown to this before every call: the converters
// hand over up to 32768 samples at a time, far beyond the size the encoder first asks for.
inline int64_t LameWorstCaseBytes(int32_t samplesPerChannel)
{
    return ((int64_t)samplesPerChannel * 5 + 3) / 4 + 7200;
}

// Grows buffer (of size bytes) to LameWorstCaseBytes(samplesPerChannel) when it is smaller.
// 0, or -1 when the memory cannot be had (buffer and size stay as they were).
inline int32_t LameReserveBuffer(uint8_t*& buffer, uint32_t& size, int32_t samplesPerChannel)
{
    int64_t need = LameWorstCaseBytes(samplesPerChannel);
    if (need <= (int64_t)size)
        return 0;
    uint8_t* bigger = need <= INT32_MAX ? (uint8_t*)realloc(buffer, (size_t)need) : NULL;
    if (!bigger)
        return -1;
    buffer = bigger;
    size = (uint32_t)need;
    return 0;
}

#ifndef _WIN32
struct LAME_API;  // the bound library functions (lameencoder_posix.cpp)
#endif

class LameEncoder {
public:
    LameEncoder();
    // Ends a stream that is still open and closes the file (what was written stays).
    ~LameEncoder();
    LameEncoder(const LameEncoder&) = delete;
    LameEncoder& operator=(const LameEncoder&) = delete;

    // Creates the file and starts the encoder: stereo (interleaved input) when stereo is
    // not 0, else mono. 0, or -1 with nothing left open.
    int32_t Open(const char* path, int32_t sampleRate, int32_t stereo);
    // count samples per channel, interleaved left, right when stereo. Not negative on
    // success (Windows: count; POSIX: 0), -1 on failure.
    int32_t Write(const int16_t* samples, int32_t count);
    // Flushes the encoder and finishes the file. 0, or -1 when the end of the audio could
    // not be written (the file is closed either way).
    int32_t Close();
    // Title, artist and album of the ID3 tag; all three must be given.
    void ID3Tags(const char* title, const char* artist, const char* album);

private:
#ifdef _WIN32
    int32_t EncodeChunk(const int16_t* samples, uint32_t total);
    void EndStream();
    void Reset();

    FILE* pFileOut;
    char* pFileName;
    unsigned long inputSamples;   // reported by the DLL, not used further
    uint32_t mp3BufferSize;
    void* stream;
    unsigned long lastError;
    uint8_t* mp3Buffer;
    int32_t channels;
    char id3Title[31];
    char id3Album[31];
    char id3Artist[31];
#else
    int32_t InitEncoder(int32_t sampleRate, int32_t channelCount);
    void ShowInfo();
    int32_t WriteOut(int32_t bytes);
    void Reset();

    uint8_t* mp3Buffer;
    FILE* pFileOut;
    uint32_t mp3BufferSize;
    const LAME_API* lame;
    void* gf;
    char* id3Title;
    char* id3Artist;
    char* id3Album;
#endif
};

#ifdef _WIN32
// Loads and binds "lame_enc.dll" once per process; the DLL handle, or null (reported).
void* LameLoad();
#else
// Loads and binds the bundle's libmp3lame once per process; the bound table, or null
// (reported). A failed load leaves nothing loaded, so the next Open tries again.
const LAME_API* LameLoad();
void LameUnload();
#endif

#endif
