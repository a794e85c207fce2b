// The POSIX (macOS) back end of LameEncoder: libmp3lame, loaded from the application bundle
// and driven through the library's own interface. Every encoding parameter but the input
// rate and the channel count keeps the library's default.
#include "lameencoder.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "diag.h"
#include "kivplatform.h"
#include "macshims.h"

// Where the bundle carries the library.
static const char* const kLameLibrary = "Contents/Frameworks/libmp3lame64bit.dylib";
// Size of the output buffer at Open; Write grows it for larger blocks.
static const int32_t kMp3BufferStart = 8192;

// The shape of the library's error, debug and message callbacks; InitEncoder hands ivprintf to all
// three through it.
typedef void (*LAME_REPORT_FN)(const char* format, va_list args);

// The library's functions as this code calls them; the encoder handle is opaque here.
struct LAME_API {
    const char* (*get_lame_version)();
    void* (*lame_init)();
    int (*lame_close)(void* gf);
    int (*lame_set_in_samplerate)(void* gf, int rate);
    int (*lame_get_num_channels)(const void* gf);
    int (*lame_set_num_channels)(void* gf, int channels);
    void (*id3tag_init)(void* gf);
    void (*id3tag_set_title)(void* gf, const char* text);
    void (*id3tag_set_artist)(void* gf, const char* text);
    void (*id3tag_set_album)(void* gf, const char* text);
    int (*lame_init_params)(void* gf);
    // Takes separate left and right sample arrays; Write uses it only for one channel and passes
    // the same array as both.
    int (*lame_encode_buffer)(void* gf, const short* left, const short* right, int samples,
                              unsigned char* out, int outSize);
    // Takes interleaved samples and a count per channel; its buffer is not const, so Write casts
    // the const away.
    int (*lame_encode_buffer_interleaved)(void* gf, short* pcm, int samples, unsigned char* out,
                                          int outSize);
    int (*lame_encode_buffer_long2)(void* gf, const long* left, const long* right, int samples,
                                    unsigned char* out, int outSize);
    // Writes the frames the encoder still holds into out; Close calls it once before closing the
    // file.
    int (*lame_encode_flush)(void* gf, unsigned char* out, int outSize);
    void (*lame_mp3_tags_fid)(void* gf, FILE* file);
    void (*lame_print_config)(const void* gf);
    void (*lame_print_internals)(const void* gf);
    int (*lame_set_errorf)(void* gf, LAME_REPORT_FN fn);
    int (*lame_set_debugf)(void* gf, LAME_REPORT_FN fn);
    int (*lame_set_msgf)(void* gf, LAME_REPORT_FN fn);
    int (*lame_get_out_samplerate)(const void* gf);
    int (*lame_get_brate)(const void* gf);
    int (*lame_get_force_ms)(const void* gf);
    int (*lame_get_mode)(const void* gf);
    int (*lame_get_version)(const void* gf);
    float (*lame_get_compression_ratio)(const void* gf);
    int (*lame_get_quality)(const void* gf);
};

// One table for the whole process, filled slot by slot by LameLoad; callers get a pointer to it
// only after every slot has been bound.
static LAME_API Lame;
// The dlopen handle; once LameLoad has returned, it is non-null only when every slot of Lame is
// bound, because a failed bind unloads again.
static void* gHandle = NULL;

// Channel-mode names by the library's forced mid/side flag and its mode.
static const char* const mode_names[2][4] = {
    {"stereo", "j-stereo", "dual-ch", "single-ch"},
    {"stereo", "force-ms", "dual-ch", "single-ch"},
};

// Clears any pending dlerror first, so the check after dlsym sees only this lookup. A symbol that
// resolves to null also counts as missing, and the slot is then left as it was.
template <typename FN>
static bool Bind(const char* name, FN& slot)
{
    dlerror();
    void* address = dlsym(gHandle, name);
    if (dlerror() != NULL || !address)
        return false;
    slot = reinterpret_cast<FN>(address);
    return true;
}

// Does nothing when nothing is loaded. A failed dlclose is only reported; the handle is dropped
// anyway, so the next LameLoad opens the library again.
void LameUnload()
{
    if (!gHandle)
        return;
    if (dlclose(gHandle) != 0) {
        const char* why = dlerror();
        iprintf("%s\n", why ? why : "");
    }
    gHandle = NULL;
}

// Loads and binds on the first call, and returns the same table at once on later calls. RTLD_NOW
// resolves the library's own references at open, so a missing dependency fails here rather than in
// the middle of an encode. If either the bundle path or the join fails, gHandle stays null and the
// "Unable to find" report follows.
const LAME_API* LameLoad()
{
    if (gHandle)
        return &Lame;

    char bundle[KIV_PATH_MAX];
    char path[KIV_PATH_MAX];
    if (MacBundlePath(bundle, (int32_t)sizeof bundle) == 0 &&
        KivPathJoin(path, (int)sizeof path, bundle, kLameLibrary) == 0) {
        dprintf("Lame library: %s\n", path);
        gHandle = dlopen(path, RTLD_NOW);
    }
    if (!gHandle) {
        eprintf("Unable to find the Lame MP3 Encoder");
        return NULL;
    }

    // The && chain stops at the first missing symbol, so the report that follows covers any one of
    // them.
    bool bound = Bind("get_lame_version", Lame.get_lame_version) &&
                 Bind("lame_init", Lame.lame_init) &&
                 Bind("lame_close", Lame.lame_close) &&
                 Bind("lame_set_in_samplerate", Lame.lame_set_in_samplerate) &&
                 Bind("lame_get_num_channels", Lame.lame_get_num_channels) &&
                 Bind("lame_set_num_channels", Lame.lame_set_num_channels) &&
                 Bind("id3tag_init", Lame.id3tag_init) &&
                 Bind("id3tag_set_title", Lame.id3tag_set_title) &&
                 Bind("id3tag_set_artist", Lame.id3tag_set_artist) &&
                 Bind("id3tag_set_album", Lame.id3tag_set_album) &&
                 Bind("lame_init_params", Lame.lame_init_params) &&
                 Bind("lame_encode_buffer", Lame.lame_encode_buffer) &&
                 Bind("lame_encode_buffer_interleaved", Lame.lame_encode_buffer_interleaved) &&
                 Bind("lame_encode_buffer_long2", Lame.lame_encode_buffer_long2) &&
                 Bind("lame_encode_flush", Lame.lame_encode_flush) &&
                 Bind("lame_mp3_tags_fid", Lame.lame_mp3_tags_fid) &&
                 Bind("lame_print_config", Lame.lame_print_config) &&
                 Bind("lame_print_internals", Lame.lame_print_internals) &&
                 Bind("lame_set_errorf", Lame.lame_set_errorf) &&
                 Bind("lame_set_debugf", Lame.lame_set_debugf) &&
                 Bind("lame_set_msgf", Lame.lame_set_msgf) &&
                 Bind("lame_get_out_samplerate", Lame.lame_get_out_samplerate) &&
                 Bind("lame_get_brate", Lame.lame_get_brate) &&
                 Bind("lame_get_force_ms", Lame.lame_get_force_ms) &&
                 Bind("lame_get_mode", Lame.lame_get_mode) &&
                 Bind("lame_get_version", Lame.lame_get_version) &&
                 Bind("lame_get_compression_ratio", Lame.lame_get_compression_ratio) &&
                 Bind("lame_get_quality", Lame.lame_get_quality);
    if (!bound) {
        eprintf("Failed to load Lame MP3 Encoder");
        LameUnload();
        return NULL;
    }
    iprintf("MP3 Encoder Lame Version %s\n", Lame.get_lame_version());
    return &Lame;
}

// The tag texts live across Open and Close, so tags set once apply to every later Open.
LameEncoder::LameEncoder()
    : mp3Buffer(NULL), pFileOut(NULL), mp3BufferSize(0), lame(NULL), gf(NULL), id3Title(NULL),
      id3Artist(NULL), id3Album(NULL)
{
}

// Reset closes the file and the encoder without a flush, so only Close writes the encoder's last
// frames.
LameEncoder::~LameEncoder()
{
    Reset();
    free(id3Title);
    free(id3Artist);
    free(id3Album);
}

// Back to the state after construction, but for the tag texts: a failed Open leaves nothing
// half-made behind, and the destructor ends whatever is still open.
void LameEncoder::Reset()
{
    if (pFileOut)
        fclose(pFileOut);
    pFileOut = NULL;
    // The encoder is closed through the loaded table, so gf is released only when lame is set;
    // lame itself stays set for the next Open.
    if (lame && gf)
        lame->lame_close(gf);
    gf = NULL;
    free(mp3Buffer);
    mp3Buffer = NULL;
    mp3BufferSize = 0;
}

// Takes copies, so the caller's strings need not outlive the call; earlier texts are freed first.
// A failed strdup leaves that tag null, and InitEncoder then skips it. The tags reach a file only
// at the next Open.
void LameEncoder::ID3Tags(const char* title, const char* artist, const char* album)
{
    KIV_ASSERT(title);
    KIV_ASSERT(artist);
    KIV_ASSERT(album);
    free(id3Title);
    free(id3Artist);
    free(id3Album);
    id3Title = strdup(title);
    id3Artist = strdup(artist);
    id3Album = strdup(album);
    if (!id3Title || !id3Artist || !id3Album)
        iprintf("Out of memory (ID3 tags)");
}

// The steps run in this order: load the library, create the file, set up the encoder, then
// allocate the buffer. Every failure after the file exists goes through Reset, which closes the
// file but leaves it on disk. The asserts require that no encoder and no file are open.
int32_t LameEncoder::Open(const char* path, int32_t sampleRate, int32_t stereo)
{
    KIV_ASSERT(path);
    lame = LameLoad();
    if (!lame)
        return -1;
    KIV_ASSERT(!gf);
    KIV_ASSERT(!pFileOut);

    // "w+b" creates the file or truncates an existing one.
    pFileOut = fopen(path, "w+b");
    if (!pFileOut) {
        int err = errno;
        eprintf("Failed to create file %s\n%s", path, strerror(err));
        return -1;
    }
    // Any nonzero stereo gives 2 channels.
    if (InitEncoder(sampleRate, stereo ? 2 : 1) < 0) {
        eprintf("Failed to initialize encoder\n");
        Reset();
        return -1;
    }
    mp3Buffer = (uint8_t*)malloc(kMp3BufferStart);
    if (!mp3Buffer) {
        eprintf("Out of memory");
        Reset();
        return -1;
    }
    mp3BufferSize = kMp3BufferStart;
    return 0;
}

// The callbacks are set first, so messages from the calls that follow reach ivprintf. Tags, rate
// and channel count must all be set before lame_init_params fixes the parameters. On failure this
// method closes gf itself and returns -1; on success it returns 0.
int32_t LameEncoder::InitEncoder(int32_t sampleRate, int32_t channelCount)
{
    gf = lame->lame_init();
    if (!gf)
        return -1;
    lame->lame_set_errorf(gf, ivprintf);
    lame->lame_set_debugf(gf, ivprintf);
    lame->lame_set_msgf(gf, ivprintf);

    lame->id3tag_init(gf);
    if (id3Title)
        lame->id3tag_set_title(gf, id3Title);
    if (id3Artist)
        lame->id3tag_set_artist(gf, id3Artist);
    if (id3Album)
        lame->id3tag_set_album(gf, id3Album);

    lame->lame_set_in_samplerate(gf, sampleRate);
    lame->lame_set_num_channels(gf, channelCount);

    if (lame->lame_init_params(gf) < 0) {
        dprintf("Failed to set encoder paramaters\n");
        lame->lame_close(gf);
        gf = NULL;
        return -1;
    }
    ShowInfo();
    return 0;
}

// Prints what the library chose. The output rate is shown in kHz, e.g. 44100 becomes "44.1". The
// ratio is rounded to one decimal: 7.36 gives 73.6 + 0.5 = 74.1, then 74, then "7.4x". A version
// of 1 prints MPEG-1 and 0 prints MPEG-2, with ".5" added when the output rate is below 16000,
// e.g. 11025 gives "MPEG-2.5".
void LameEncoder::ShowInfo()
{
    int outRate = lame->lame_get_out_samplerate(gf);
    iprintf("Encoding as %g kHz ", outRate * 0.001);
    iprintf("%3d kbps", lame->lame_get_brate(gf));

    // The library's values index a fixed table: keep them inside it.
    int forceMs = lame->lame_get_force_ms(gf) ? 1 : 0;
    int mode = lame->lame_get_mode(gf);
    const char* modeName = (mode >= 0 && mode < 4) ? mode_names[forceMs][mode] : "";
    double ratio = lame->lame_get_compression_ratio(gf);
    iprintf(" %s MPEG-%u%s Layer III (%s%gx) quality %i\n", modeName,
            (unsigned)(2 - lame->lame_get_version(gf)), outRate <= 15999 ? ".5" : "", "",
            0.1 * (int)(ratio * 10 + 0.5), lame->lame_get_quality(gf));
}

// The one report used both for a short fwrite and for a failed fclose.
static void ReportWriteError()
{
    eprintf("Error writing mp3 output");
    brkpt(1, "could not write to output file (disk may be full)");
}

// A count of 0, which the encoder returns while no whole frame is ready, writes nothing and
// succeeds. A short fwrite fails the call.
int32_t LameEncoder::WriteOut(int32_t bytes)
{
    if (bytes > 0 && fwrite(mp3Buffer, 1, (size_t)bytes, pFileOut) != (size_t)bytes) {
        ReportWriteError();
        return -1;
    }
    return 0;
}

// count is samples per channel; for two channels, samples holds 2 × count interleaved values. The
// call fails with -1 when Open has not succeeded, when the file is already closed, or when count
// is negative.
int32_t LameEncoder::Write(const int16_t* samples, int32_t count)
{
    KIV_ASSERT(samples);
    if (!gf || !pFileOut || count < 0)
        return -1;
    // Makes room in mp3Buffer for count samples before encoding, since the library writes no more
    // than mp3BufferSize bytes.
    if (LameReserveBuffer(mp3Buffer, mp3BufferSize, count) < 0) {
        eprintf("MP3 buffer is not big enough");
        return -1;
    }

    int r;
    // The channel count is read back from the encoder, not stored, so it always matches what
    // InitEncoder set.
    if (lame->lame_get_num_channels(gf) == 1)
        r = lame->lame_encode_buffer(gf, samples, samples, count, mp3Buffer, (int)mp3BufferSize);
    else
        r = lame->lame_encode_buffer_interleaved(gf, const_cast<int16_t*>(samples), count,
                                                 mp3Buffer, (int)mp3BufferSize);
    // -1 from the library means the output did not fit the buffer; other negative values are
    // reported as internal errors.
    if (r == -1) {
        eprintf("MP3 buffer is not big enough");
        return -1;
    }
    if (r < 0) {
        eprintf("MP3 internal error: error code=%i", r);
        return -1;
    }
    return WriteOut(r);
}

// fclose runs even after a failed flush or write, and result keeps the failure. The encoder and
// the buffer stay until Reset, which the destructor runs.
int32_t LameEncoder::Close()
{
    if (!pFileOut || !gf)
        return -1;

    int32_t result = 0;
    int r = lame->lame_encode_flush(gf, mp3Buffer, (int)mp3BufferSize);
    if (r == -1) {
        eprintf("MP3 buffer is not big enough");
        result = -1;
    } else if (r < 0) {
        eprintf("MP3 internal error:  error code=%i", r);
        result = -1;
    } else if (WriteOut(r) < 0) {
        result = -1;
    }
    // Buffered bytes reach the disk only here: a full disk often shows first at the close.
    if (fclose(pFileOut) != 0 && result == 0) {
        ReportWriteError();
        result = -1;
    }
    // Cleared so that later Write and Close calls fail rather than use a closed file.
    pFileOut = NULL;
    return result;
}
