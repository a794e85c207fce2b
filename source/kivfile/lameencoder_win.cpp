// The Windows back end of LameEncoder: LAME through its DLL interface "lame_enc.dll",
// loaded from the program's folder (the normal library search) or the user's desktop.
#include "lameencoder.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bytes.h"
#include "diag.h"

// The configuration record beInitStream takes, in its LAME form: byte offsets of the fields
// this code sets. Every other byte stays 0.
enum {
    CFG_FORM = 0,              // 256: the LAME form of the record
    CFG_STRUCT_VERSION = 4,
    CFG_STRUCT_SIZE = 8,
    CFG_IN_RATE = 12,
    CFG_OUT_RATE = 16,         // 0: the encoder decides
    CFG_MODE = 20,
    CFG_BITRATE = 24,          // kbit/s
    CFG_MPEG_VERSION = 36,
    CFG_ORIGINAL = 60,
    CFG_WRITE_VBR_HEADER = 64,
    CFG_NO_RESERVOIR = 84,
};
static const uint32_t kConfigFormLame = 256;
static const uint32_t kConfigVersion = 1;
static const uint32_t kConfigSize = 331;
// DLLs built without packing copy or clear the record at its padded size: room for that.
static const int kConfigBuffer = 336;
static const uint32_t kModeJointStereo = 1;
static const uint32_t kModeMono = 3;
static const uint32_t kMpeg1 = 1;

// The version record beVersion fills: its first bytes, with room for the whole record.
enum {
    VER_DLL_MAJOR = 0,
    VER_DLL_MINOR = 1,
    VER_MAJOR = 2,
    VER_MINOR = 3,
    VER_DAY = 4,
    VER_MONTH = 5,
    VER_YEAR = 6,  // 16 bit
};
static const int kVersionBuffer = 512;

// The ID3 version 1 tag appended to the file.
enum {
    ID3_SIZE = 128,
    ID3_TITLE = 3,
    ID3_ARTIST = 33,
    ID3_ALBUM = 63,
    ID3_TEXT = 30,
    ID3_GENRE = 127,
};

typedef DWORD (*BE_INIT_STREAM)(uint8_t* config, DWORD* samples, DWORD* bufferSize, void** stream);
typedef DWORD (*BE_ENCODE_CHUNK)(void* stream, DWORD samples, short* pcm, uint8_t* out,
                                 DWORD* produced);
typedef DWORD (*BE_DEINIT_STREAM)(void* stream, uint8_t* out, DWORD* produced);
typedef DWORD (*BE_CLOSE_STREAM)(void* stream);
typedef void (*BE_VERSION)(uint8_t* version);
typedef DWORD (*BE_WRITE_VBR_HEADER)(const char* path);
typedef DWORD (*BE_WRITE_INFO_TAG)(void* stream, const char* path);

static HMODULE gLameDll = NULL;
static BE_INIT_STREAM beInitStream;
static BE_ENCODE_CHUNK beEncodeChunk;
static BE_DEINIT_STREAM beDeinitStream;
static BE_CLOSE_STREAM beCloseStream;
static BE_VERSION beVersion;
static BE_WRITE_VBR_HEADER beWriteVBRHeader;
static BE_WRITE_INFO_TAG beWriteInfoTag;

template <typename FN>
static FN Bind(const char* name)
{
    return reinterpret_cast<FN>(reinterpret_cast<void*>(GetProcAddress(gLameDll, name)));
}

void* LameLoad()
{
    if (gLameDll)
        return gLameDll;

    gLameDll = LoadLibraryA("lame_enc.dll");
    if (!gLameDll) {
        char path[512];
        DWORD n = ExpandEnvironmentStringsA("%USERPROFILE%\\Desktop\\lame_enc.dll", path, sizeof path);
        if (n > 0 && n <= sizeof path)
            gLameDll = LoadLibraryA(path);
    }
    if (!gLameDll) {
        eprintf("Unable to find the Lame MP3 Encoder (lame_enc.dll)");
        return NULL;
    }

    beInitStream = Bind<BE_INIT_STREAM>("beInitStream");
    beEncodeChunk = Bind<BE_ENCODE_CHUNK>("beEncodeChunk");
    beDeinitStream = Bind<BE_DEINIT_STREAM>("beDeinitStream");
    beCloseStream = Bind<BE_CLOSE_STREAM>("beCloseStream");
    beVersion = Bind<BE_VERSION>("beVersion");
    beWriteVBRHeader = Bind<BE_WRITE_VBR_HEADER>("beWriteVBRHeader");
    beWriteInfoTag = Bind<BE_WRITE_INFO_TAG>("beWriteInfoTag");
    if (!beInitStream || !beEncodeChunk || !beDeinitStream || !beCloseStream || !beVersion ||
        !beWriteVBRHeader) {
        eprintf("Failed to load Lame MP3 Encoder");
        FreeLibrary(gLameDll);
        gLameDll = NULL;
        return NULL;
    }

    uint8_t version[kVersionBuffer];
    memset(version, 0, sizeof version);
    beVersion(version);
    iprintf("MP3 Encoder Lame Version %u.%02u\nDLL version %u.%02u (%u/%u/%u)\n",
            version[VER_MAJOR], version[VER_MINOR], version[VER_DLL_MAJOR],
            version[VER_DLL_MINOR], version[VER_DAY], version[VER_MONTH],
            rdU16(version + VER_YEAR));
    return gLameDll;
}

LameEncoder::LameEncoder()
    : pFileOut(NULL), pFileName(NULL), inputSamples(0), mp3BufferSize(0), stream(NULL),
      lastError(0), mp3Buffer(NULL), channels(1)
{
    memset(id3Title, 0, sizeof id3Title);
    memset(id3Album, 0, sizeof id3Album);
    memset(id3Artist, 0, sizeof id3Artist);
}

LameEncoder::~LameEncoder()
{
    Reset();
}

// Ends the encoder stream once; a stream is never touched again after its end.
void LameEncoder::EndStream()
{
    if (stream)
        beCloseStream(stream);
    stream = NULL;
}

// Back to the state after construction, but for the tag texts: a failed Open leaves nothing
// half-made behind, and the destructor ends whatever is still open.
void LameEncoder::Reset()
{
    EndStream();
    if (pFileOut)
        fclose(pFileOut);
    pFileOut = NULL;
    free(pFileName);
    pFileName = NULL;
    free(mp3Buffer);
    mp3Buffer = NULL;
    mp3BufferSize = 0;
}

static void CopyTagText(char* field, const char* text)
{
    size_t n = strlen(text);
    if (n > ID3_TEXT)
        n = ID3_TEXT;
    memset(field, 0, ID3_TEXT + 1);
    memcpy(field, text, n);
}

void LameEncoder::ID3Tags(const char* title, const char* artist, const char* album)
{
    KIV_ASSERT(title);
    KIV_ASSERT(artist);
    KIV_ASSERT(album);
    CopyTagText(id3Title, title);
    CopyTagText(id3Artist, artist);
    CopyTagText(id3Album, album);
}

int32_t LameEncoder::Open(const char* path, int32_t sampleRate, int32_t stereo)
{
    KIV_ASSERT(path);
    if (!LameLoad())
        return -1;
    channels = stereo ? 2 : 1;
    KIV_ASSERT(!pFileOut);
    KIV_ASSERT(!pFileName);

    pFileOut = fopen(path, "w+b");
    if (!pFileOut) {
        int err = errno;
        eprintf("Failed to create file %s\n%s", path, strerror(err));
        return -1;
    }
    size_t length = strlen(path) + 1;
    pFileName = (char*)malloc(length);
    if (!pFileName) {
        eprintf("Out of memory!");
        Reset();
        return -1;
    }
    memcpy(pFileName, path, length);

    uint8_t config[kConfigBuffer];
    memset(config, 0, sizeof config);
    wr4(config + CFG_FORM, kConfigFormLame);
    wr4(config + CFG_STRUCT_VERSION, kConfigVersion);
    wr4(config + CFG_STRUCT_SIZE, kConfigSize);
    wr4(config + CFG_IN_RATE, (uint32_t)sampleRate);
    wr4(config + CFG_OUT_RATE, 0);
    wr4(config + CFG_MODE, channels == 2 ? kModeJointStereo : kModeMono);
    wr4(config + CFG_BITRATE, channels == 2 ? 128 : 64);
    wr4(config + CFG_MPEG_VERSION, kMpeg1);
    wr4(config + CFG_ORIGINAL, 1);
    wr4(config + CFG_WRITE_VBR_HEADER, 1);
    wr4(config + CFG_NO_RESERVOIR, 1);

    DWORD samples = 0;
    DWORD bufferSize = 0;
    stream = NULL;
    lastError = beInitStream(config, &samples, &bufferSize, &stream);
    inputSamples = samples;
    if (lastError != 0) {
        iprintf("Error opening encoding stream (%lu)", lastError);
        Reset();
        return -1;
    }
    mp3Buffer = (uint8_t*)malloc(bufferSize ? bufferSize : 1);
    if (!mp3Buffer) {
        iprintf("Out of memory");
        Reset();
        return -1;
    }
    mp3BufferSize = bufferSize;
    return 0;
}

// One beEncodeChunk of total samples (all channels), its output written at once.
int32_t LameEncoder::EncodeChunk(const int16_t* samples, uint32_t total)
{
    DWORD produced = 0;
    // The DLL passes no output size to the encoder: the buffer must already hold the worst
    // case of this chunk.
    if (LameReserveBuffer(mp3Buffer, mp3BufferSize, (int32_t)(total / (uint32_t)channels)) < 0) {
        eprintf("Out of memory");
        return -1;
    }
    lastError = beEncodeChunk(stream, total, const_cast<short*>(samples), mp3Buffer, &produced);
    if (lastError != 0) {
        EndStream();
        eprintf("Failed to encode chunk (error code %lu)", lastError);
        return -1;
    }
    if (produced > 0 && fwrite(mp3Buffer, 1, produced, pFileOut) != produced) {
        int err = errno;
        eprintf("Failed to write to file\n%s", strerror(err));
        return -1;
    }
    return 0;
}

// Mono chunks of exactly 2304 samples are taken by the DLL for the stereo frame size of its
// oldest callers and only half of them encoded; such a chunk goes in as two halves.
static const uint32_t kDllHalvedMonoChunk = 2304;

int32_t LameEncoder::Write(const int16_t* samples, int32_t count)
{
    KIV_ASSERT(samples);
    if (!stream || !pFileOut || count < 0)
        return -1;
    uint32_t total = (uint32_t)count * (uint32_t)channels;
    if (channels == 1 && total == kDllHalvedMonoChunk) {
        uint32_t half = kDllHalvedMonoChunk / 2;
        if (EncodeChunk(samples, half) < 0 || EncodeChunk(samples + half, half) < 0)
            return -1;
    } else if (EncodeChunk(samples, total) < 0) {
        return -1;
    }
    return count;
}

int32_t LameEncoder::Close()
{
    if (!stream || !pFileOut) {
        // Never opened, or the stream already ended on a failed Write: the file is not
        // complete.
        Reset();
        return -1;
    }

    DWORD produced = 0;
    lastError = beDeinitStream(stream, mp3Buffer, &produced);
    if (lastError != 0) {
        EndStream();
        iprintf("Failed to close MP3 stream (%lu)", lastError);
        Reset();
        return -1;
    }
    int32_t result = 0;
    int err = 0;
    if (produced > 0 && fwrite(mp3Buffer, 1, produced, pFileOut) != produced) {
        result = -1;
        err = errno;
    }
    // Buffered bytes reach the disk only here: a full disk often shows first at the close.
    if (fclose(pFileOut) != 0 && result == 0) {
        result = -1;
        err = errno;
    }
    pFileOut = NULL;
    if (result < 0)
        iprintf("MP3 file write error\n%s", strerror(err));

    // Ending the stream and writing the encoder's VBR/Info header belong together: the DLL
    // keeps the encoder for that header until it is written.
    void* ended = stream;
    EndStream();
    if (beWriteInfoTag)
        beWriteInfoTag(ended, pFileName);
    else
        beWriteVBRHeader(pFileName);
    if (result < 0) {
        Reset();
        return -1;
    }

    if (!id3Title[0] && !id3Artist[0] && !id3Album[0]) {
        Reset();
        return 0;
    }
    pFileOut = fopen(pFileName, "a+b");
    if (!pFileOut) {
        iprintf("Failed to open MP3 file to write ID3 tags");
        Reset();
        return 0;
    }
    uint8_t tag[ID3_SIZE];
    memset(tag, 0, sizeof tag);
    memcpy(tag, "TAG", 3);
    memcpy(tag + ID3_TITLE, id3Title, ID3_TEXT);
    memcpy(tag + ID3_ARTIST, id3Artist, ID3_TEXT);
    memcpy(tag + ID3_ALBUM, id3Album, ID3_TEXT);
    tag[ID3_GENRE] = 255;
    bool written = fwrite(tag, 1, sizeof tag, pFileOut) == sizeof tag;
    int tagErr = errno;
    if (fclose(pFileOut) != 0 && written) {
        written = false;
        tagErr = errno;
    }
    pFileOut = NULL;
    if (!written)
        iprintf("Failed to write ID3 tags\n(%s)", strerror(tagErr));
    Reset();
    return 0;
}
