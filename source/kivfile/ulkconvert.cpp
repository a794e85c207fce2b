#include "ulkconvert.h"

#include <cstring>

#include "bwfheader.h"
#include "bytes.h"
#include "converters.h"
#include "diag.h"
#include "input.h"
#include "kivmain.h"
#include "lameencoder.h"
#include "progress.h"
#include "sarnmirror.h"
#include "soundreport.h"
#include "srate.h"
#include "timecode.h"
#include "ulk.h"
#include "ulkcodec.h"
#include "vectorpath.h"

#if KIV_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

int32_t PrevSrate = -1;
int32_t matindex = 1;
int32_t gPrintBatteryInfo = 0;

// Process-lifetime buffers, made at the first conversion: the sector and output buffer
// (the placeholder header too), the decoded samples at 32000 Hz and those at the output
// rate, and the WAV file's stream buffer.
static uint8_t* buf8k = NULL;
static int32_t* SampleBuf1LEFT = NULL;
static int32_t* SampleBuf1RITE = NULL;
static int32_t* SampleBuf2LEFT = NULL;
static int32_t* SampleBuf2RITE = NULL;
// The stream buffer of the open WAV file (one at a time).
static char* WavWriteBuffer = NULL;

// The window's open end: far beyond any day of samples.
#define ULK_WINDOW_END ((int64_t)200000 * 86400)
// A start timecode inside the segment starts the output this many samples later.
#define ULK_WINDOW_LEAD 384
// Bytes of the output file's stream buffer.
#define ULK_WAV_WRITE_BUFFER (64 * 1024)
// Segments that keep this few sectors after the window's cuts are not converted.
#define ULK_MIN_SECTORS 10

// ---- Sample writers ----

static inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void Int32TOWAV16(uint8_t* out, const int32_t* in, int32_t strideBytes, int32_t count)
{
    for (int32_t i = 0; i < count; i++, out += strideBytes) {
        const int32_t v = Clamp(in[i] >> 8, -32768, 32767);
        out[0] = (uint8_t)v;
        out[1] = (uint8_t)(v >> 8);
    }
}

void Int32TOWAV24(uint8_t* out, const int32_t* in, int32_t strideBytes, int32_t count)
{
    for (int32_t i = 0; i < count; i++, out += strideBytes) {
        const int32_t v = Clamp(in[i], -8388608, 8388607);
        out[0] = (uint8_t)v;
        out[1] = (uint8_t)(v >> 8);
        out[2] = (uint8_t)(v >> 16);
    }
}

#if KIV_HAVE_AVX2_PATH
// Four frames per step: the eight values interleaved, held at the 24-bit limits, and their
// low three bytes (x86 is little-endian) packed into 24 bytes. Each 16-byte store reaches
// four bytes past its twelve, which the next step writes again: the steps stop while more
// than four frames remain, and the last ones go the portable way.
__attribute__((target("avx2"))) static int32_t PairWide(uint8_t* out, const int32_t* left, const int32_t* right,
                                                        int32_t count)
{
    const __m128i lo = _mm_set1_epi32(-8388608), hi = _mm_set1_epi32(8388607);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int32_t i = 0;
    for (; i + 4 < count; i += 4, out += 24) {
        const __m128i l = _mm_loadu_si128((const __m128i*)(const void*)(left + i));
        const __m128i r = _mm_loadu_si128((const __m128i*)(const void*)(right + i));
        const __m128i first = _mm_min_epi32(_mm_max_epi32(_mm_unpacklo_epi32(l, r), lo), hi);
        const __m128i second = _mm_min_epi32(_mm_max_epi32(_mm_unpackhi_epi32(l, r), lo), hi);
        _mm_storeu_si128((__m128i*)(void*)out, _mm_shuffle_epi8(first, pack));
        _mm_storeu_si128((__m128i*)(void*)(out + 12), _mm_shuffle_epi8(second, pack));
    }
    return i;
}
#endif

void Int32TOWAV24Pair(uint8_t* out, const int32_t* left, const int32_t* right, int32_t count)
{
    int32_t done = 0;
#if KIV_HAVE_AVX2_PATH
    if (KivVectorPath() == KIV_VECTOR_AVX2)
        done = PairWide(out, left, right, count);
#endif
    Int32TOWAV24(out + 6 * done, left + done, 6, count - done);
    Int32TOWAV24(out + 6 * done + 3, right + done, 6, count - done);
}

void Int32TOInt16(uint8_t* out, const int32_t* in, int32_t strideBytes, int32_t count)
{
    for (int32_t i = 0; i < count; i++, out += strideBytes) {
        const int16_t v = (int16_t)Clamp(in[i] >> 8, -32768, 32767);
        memcpy(out, &v, sizeof v);
    }
}

void Int32TOInt16Mix(int16_t* out, const int32_t* left, const int32_t* right, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        out[i] = (int16_t)Clamp((left[i] >> 9) + (right[i] >> 9), -32768, 32767);
}

// ---- Small companions ----

void ULK_CleanupMirrorCodecs()
{
}

void TSK_sleep(int32_t milliseconds)
{
    (void)milliseconds;
}

int32_t ULK_Kiv2PCM(int32_t* left, int32_t* right, const uint8_t* sector)
{
    KIV_ASSERT(left && right && sector);
    ULK_AUDHDR hdr;
    const int32_t valid = ULK_ReadPlayHeader(&hdr, sector);
    if (valid > 0 && hdr.Format >= 7)
        dprintf("Audio Decode Error 0x%04X\n", (unsigned)hdr.HeaderWord);
    return ULK_DecodeSector(left, right, sector, valid > 0 ? (int32_t)hdr.Format : -1, gEndianSwap);
}

int32_t ULK_MakeFname(char* path, int32_t size, const char* outputFolder, int32_t folderNum, int32_t segment,
                      uint32_t timecode, uint32_t userBits, int32_t rate, int32_t frameRateIndex,
                      const char* transmitterName, int32_t mp3)
{
    KIV_ASSERT(path && outputFolder && transmitterName);
    (void)folderNum;
    char name[sizeof ((GENERIC_DIR*)0)->TransmitterName + 1];
    snprintf(name, sizeof name, "%.*s", (int)sizeof ((GENERIC_DIR*)0)->TransmitterName, transmitterName);
    MakeFileNameSafe(name);
    char tc[TIMECODE_TEXT_MAX];
    GetTimeCodeString(tc, (int64_t)TimecodeAdd64(timecode, 0, (uint32_t)rate), rate, frameRateIndex, 0);
    tc[6] = '\0';
    const int n = snprintf(path, (size_t)size, "%s/%s/%08X_%s_%s_%03d.%s", outputFolder, name, (unsigned)userBits,
                           tc, name, (int)segment, mp3 ? "MP3" : "WAV");
    if (n < 0 || n >= size) {
        path[0] = '\0';
        return -1;
    }
    return 0;
}

int32_t ULK_MP3SetID3Tags(LameEncoder& encoder, const GENERIC_DIR* entry)
{
    // The tags of both families are the same texts.
    return SARN_MP3SetID3Tags(encoder, entry);
}

int32_t CloseULK_WAVfile(FILE* file, uint8_t* buffer, int32_t folderNum, int32_t segment, int32_t bits,
                         uint64_t samples, int32_t rate, int64_t skip, GENERIC_DIR* entry, uint32_t timecode)
{
    KIV_ASSERT(file && buffer && entry);
    (void)rate;
    const uint64_t keptTimeCode = entry->TimeCode;
    const uint32_t keptRate = entry->SampleRate;
    const uint32_t inRate = keptRate ? keptRate : 32000;
    entry->TimeCode = ((uint64_t)timecode + (uint64_t)skip) * (uint64_t)mcfg.rate / inRate;
    entry->SampleRate = (uint32_t)mcfg.rate;
    ULK_MakeBWFheader(buffer, folderNum, segment, bits, -1, samples, entry);
    entry->TimeCode = keptTimeCode;
    entry->SampleRate = keptRate;

    const uint64_t dataBytes = samples * (uint64_t)(bits / 8) * entry->ChannelCount;
    // The header first: on a full disk the pad byte may not fit, the header always does.
    bool ok = KivSeek64(file, 0, SEEK_SET) == 0 && fwrite(buffer, 1, ULK_BWF_HEADER_SIZE, file) == ULK_BWF_HEADER_SIZE;
    if (ok && (dataBytes & 1)) {
        static const uint8_t zero = 0;
        ok = KivSeek64(file, (int64_t)ULK_BWF_HEADER_SIZE + (int64_t)dataBytes, SEEK_SET) == 0 &&
             fwrite(&zero, 1, 1, file) == 1;
    }
    if (fclose(file) != 0)
        ok = false;
    if (!ok) {
        eprintf("could not finish the WAV file of segment %d (disk may be full)", (int)segment);
        return -1;
    }
    return 1;
}

// ---- The segment ----

// One segment's conversion while it runs.
struct ULK_RUN {
    GENERIC_DIR* entry;
    int32_t folderNum;
    int32_t bits;
    int32_t bytesPerSample;   // bits / 8: of the WAV samples, and what the progress counts
    int32_t channels;         // written: 2 for a two-channel stream, else 1
    int32_t mp3;
    int32_t stereoMp3;
    FILE* file;
    LameEncoder* encoder;
    char path[KIV_PATH_MAX];
    uint64_t bytesInFile;
    uint64_t samplesInFile;
    uint64_t bytesInSegment;
    int64_t progressTotal;
    uint32_t fileTimecode;    // of the current file's first sample, at 32000 Hz
    int64_t skip;             // samples between fileTimecode and the first sample written
    int32_t lostSectors;      // audio sectors that could not be read (written as silence)
};

static int AllocConverterBuffers()
{
    if (!buf8k)
        buf8k = (uint8_t*)MemAllocEx(ULK_CONVERT_BUF8K_BYTES, __FILE__, __LINE__);
    int32_t** bufs[4] = {&SampleBuf1LEFT, &SampleBuf1RITE, &SampleBuf2LEFT, &SampleBuf2RITE};
    for (int32_t** b : bufs)
        if (!*b)
            *b = (int32_t*)MemAllocEx(ULK_CONVERT_SAMPLE_BUF_BYTES, __FILE__, __LINE__);
    if (!WavWriteBuffer)
        WavWriteBuffer = (char*)MemAllocEx(ULK_WAV_WRITE_BUFFER, __FILE__, __LINE__);
    if (!WavWriteBuffer || !buf8k || !SampleBuf1LEFT || !SampleBuf1RITE || !SampleBuf2LEFT || !SampleBuf2RITE) {
        eprintf("could not allocate the transmitter converter's buffers");
        return -1;
    }
    return 0;
}

// Card values read as the card's byte order says.
static uint16_t CardU16(const uint8_t* p)
{
    return gEndianSwap ? rdU16BE(p) : rdU16(p);
}

static uint32_t RingOffset(uint32_t lba)
{
    return lba - disk.AUDstartLBA;
}

// Sectors of the ring that hold `samples` samples of the segment, by the card's ratio of
// sectors to chunks.
static int64_t CutSectors(int64_t samples, const GENERIC_DIR* entry, int64_t k, int64_t d)
{
    return ((samples / (int64_t)entry->SamplesPerChunk) * k) / d;
}

// Creates the current path and writes the placeholder of the header. 0, or -1 (reported).
static int OpenWavFile(ULK_RUN* run)
{
    run->file = fopen(run->path, "w+b");
    if (!run->file) {
        eprintf("could not open %s for writing", run->path);
        return -1;
    }
    // One sector's samples are a few kilobytes: a larger buffer saves the system a write
    // for nearly every sector. Failing that, the stream's own buffer serves.
    setvbuf(run->file, WavWriteBuffer, _IOFBF, ULK_WAV_WRITE_BUFFER);
    // An all-zero placeholder: a file cut short by an error never shows a stale header.
    memset(buf8k, 0, ULK_BWF_HEADER_SIZE);
    if (fwrite(buf8k, 1, ULK_BWF_HEADER_SIZE, run->file) != ULK_BWF_HEADER_SIZE) {
        eprintf("could not start writing to WAV file (disk may be full)");
        fclose(run->file);
        run->file = NULL;
        return -1;
    }
    run->bytesInFile = 0;
    run->samplesInFile = 0;
    return 0;
}

static int CloseWavFile(ULK_RUN* run)
{
    if (!run->file)
        return 1;
    FILE* f = run->file;
    run->file = NULL;
    return CloseULK_WAVfile(f, buf8k, run->folderNum, run->entry->SegIndex, run->bits, run->samplesInFile,
                            mcfg.rate, run->skip, run->entry, run->fileTimecode);
}

static void StartProgressItem(const ULK_RUN* run, int split)
{
    char full[KIV_PATH_MAX + 64], caption[129];
    if (split)
        snprintf(full, sizeof full, "seg%03d %s %dHz %dbit", (int)run->entry->SegIndex, run->path, (int)mcfg.rate,
                 (int)run->bits);
    else
        snprintf(full, sizeof full, "seg%03d %s %dHz", (int)run->entry->SegIndex, run->path, (int)mcfg.rate);
    KivStrCopy(caption, (int)sizeof caption, full);
    ProgressItemStart(caption, run->progressTotal);
}

// Names the next file after the timecode and user bits found at lba; fallback is the
// timecode the file starts at by the count of samples, for a cluster that cannot be read.
// 0, or -1 (reported).
static int NameFile(ULK_RUN* run, uint32_t lba, uint32_t fallback, uint32_t* timecode)
{
    uint32_t userBits = run->entry->UserBits;
    *timecode = fallback;
    ULK_GetTCLBA(timecode, &userBits, lba, buf8k);
    *timecode = (uint32_t)TimecodeAdd64(*timecode, 0, run->entry->SampleRate);
    const GENERIC_DIR* e = run->entry;
    if (ULK_MakeFname(run->path, (int32_t)sizeof run->path, cmdFlags.outputFolder, run->folderNum, e->SegIndex,
                      *timecode, userBits, (int32_t)e->SampleRate, e->FrameRateIndex, e->TransmitterName,
                      run->mp3) < 0) {
        eprintf("the output path of segment %d is too long for a file name", (int)e->SegIndex);
        return -1;
    }
    return 0;
}

// Closes the current file and opens the next one at the directory sector lba.
static int SplitFile(ULK_RUN* run, uint32_t lba)
{
    if (CloseWavFile(run) < 0)
        return -1;
    const uint64_t written = run->samplesInFile * run->entry->SampleRate / (uint64_t)mcfg.rate;
    uint32_t timecode = 0;
    if (NameFile(run, lba, (uint32_t)(run->fileTimecode + (uint64_t)run->skip + written), &timecode) < 0)
        return -1;
    run->fileTimecode = timecode;
    run->skip = 0;
    if (OpenWavFile(run) < 0)
        return -1;
    printf(" == Opened %s == \n", run->path);
    StartProgressItem(run, 1);
    return 0;
}

static void TelemetryLine(const uint8_t* dirSector)
{
    if (!DebugOutFile)
        return;
    const uint16_t batt = CardU16(dirSector + 88);
    fprintf(DebugOutFile, "BATT(%d)=%d;\t", (int)matindex, (int)(batt >> 4));
    fprintf(DebugOutFile, "c(%d)=%d;\t", (int)matindex, (int)(batt & 15));
    if (CardU16(dirSector + 4) >= 105) {
        float volts = (float)CardU16(dirSector + 98);
        if (volts > 0)
            volts /= 1000;
        fprintf(DebugOutFile, "BootSecs(%d)=%d;\t", (int)matindex, (int)CardU16(dirSector + 96));
        fprintf(DebugOutFile, "Volts(%d)=%f; \t ", (int)matindex, volts);
    }
    fprintf(DebugOutFile, "\n");
}

// The directory sector at lba: checked for its magic, telemetry. A sector that cannot be
// read only counts: it holds no audio.
static void PassDirSector(uint32_t lba)
{
    if (ReadSectors(buf8k, lba, 1) != 1 || CardU16(buf8k) != DIR_MAGIC) {
        brkpt(0, "Ulk2WAV bad DIR Mnum in stream");
    } else if (gPrintBatteryInfo) {
        TelemetryLine(buf8k);
    }
    matindex++;
}

// After a failed write: the stream's buffer cannot be trusted, so the file is closed and
// opened again, and its header states the whole frames that reached it.
static void KeepWrittenFrames(ULK_RUN* run, int32_t frameBytes)
{
    fclose(run->file);
    run->file = fopen(run->path, "r+b");
    int64_t size = -1;
    if (run->file && KivSeek64(run->file, 0, SEEK_END) == 0)
        size = KivTell64(run->file);
    if (size < ULK_BWF_HEADER_SIZE) {
        if (run->file)
            fclose(run->file);
        run->file = NULL;
        return;
    }
    run->samplesInFile = (uint64_t)(size - ULK_BWF_HEADER_SIZE) / (uint64_t)frameBytes;
    // A frame cut short goes, but for the byte that can serve as the pad behind odd data.
    const uint64_t data = run->samplesInFile * (uint64_t)frameBytes;
    const int64_t keep = ULK_BWF_HEADER_SIZE + (int64_t)(data + (data & 1));
    // The header then still states only whole frames; what could not be cut lies behind
    // the data chunk, where readers do not look, but the user is told.
    if (size > keep && KivTruncate(run->file, keep) != 0)
        eprintf("Could not cut %s to its whole frames\n", run->path);
    CloseWavFile(run);
}

// Reads, decodes, resamples and writes the audio sector at lba. 0, or -1 (reported).
static int ConvertSector(ULK_RUN* run, uint32_t lba)
{
    if (ReadSectors(buf8k, lba, 1) != 1) {
        // Silence of the sector's length keeps the timeline; the loss is reported once.
        memset(buf8k, 0, ULK_SECTOR_BYTES);
        run->lostSectors++;
    }
    const int resample = mcfg.rate != (int32_t)run->entry->SampleRate;
    int32_t* left = resample ? SampleBuf1LEFT : SampleBuf2LEFT;
    int32_t* right = resample ? SampleBuf1RITE : SampleBuf2RITE;
    // A one-channel sector in a two-channel stream leaves the right channel silent.
    if (run->channels == 2)
        memset(right, 0, sizeof(int32_t) * ULK_MAX_SECTOR_SAMPLES);
    int32_t n = ULK_Kiv2PCM(left, right, buf8k);
    if (resample) {
        const int32_t m = n;
        n = gSRC_LEFT.Process(m, SampleBuf1LEFT, SampleBuf2LEFT);
        if (n >= 0 && run->channels == 2 && gSRC_RITE.Process(m, SampleBuf1RITE, SampleBuf2RITE) != n)
            n = -1;
        if (n < 0) {
            eprintf("segment %d: the sample-rate converter failed", (int)run->entry->SegIndex);
            return -1;
        }
    }
    uint64_t counted;
    if (!run->mp3) {
        const int32_t b = run->bytesPerSample;
        const int32_t stride = b * run->channels;
        if (b == 2) {
            Int32TOWAV16(buf8k, SampleBuf2LEFT, stride, n);
            if (run->channels == 2)
                Int32TOWAV16(buf8k + 2, SampleBuf2RITE, stride, n);
        } else {
            if (run->channels == 2)
                Int32TOWAV24Pair(buf8k, SampleBuf2LEFT, SampleBuf2RITE, n);
            else
                Int32TOWAV24(buf8k, SampleBuf2LEFT, stride, n);
        }
        const size_t want = (size_t)n * (size_t)stride;
        const size_t done = fwrite(buf8k, 1, want, run->file);
        if (done != want) {
            brkpt(1, "could not write to output file (disk may be full)");
            KeepWrittenFrames(run, stride);
            return -1;
        }
        counted = want;
    } else {
        if (run->channels == 2 && !run->stereoMp3) {
            Int32TOInt16Mix((int16_t*)(void*)buf8k, SampleBuf2LEFT, SampleBuf2RITE, n);
        } else {
            const int32_t stride = run->channels == 2 ? 4 : 2;
            Int32TOInt16(buf8k, SampleBuf2LEFT, stride, n);
            if (run->channels == 2)
                Int32TOInt16(buf8k + 2, SampleBuf2RITE, stride, n);
        }
        if (run->encoder->Write((const int16_t*)(const void*)buf8k, n) < 0)
            return -1;
        counted = (uint64_t)n * (uint64_t)run->bytesPerSample * (uint64_t)run->channels;
    }
    run->bytesInSegment += counted;
    run->bytesInFile += counted;
    run->samplesInFile += (uint64_t)n;
    return 0;
}

// The sound report's line; the entry shows the window's start and length at the output
// rate when a start timecode is set, and the window's length alone when only an end
// timecode is (the segment's start is then the file's).
static void ReportSegment(const ULK_RUN* run, int64_t start, int64_t end, int64_t samples, uint32_t timecode)
{
    GENERIC_DIR* e = run->entry;
    const uint64_t keptTimeCode = e->TimeCode, keptChunks = e->SizeChunks;
    const uint32_t keptRate = e->SampleRate;
    if (start != 0) {
        const uint64_t inRate = e->SampleRate;
        e->TimeCode = TimecodeAdd64((uint64_t)timecode * (uint64_t)mcfg.rate / inRate, 0, (uint32_t)mcfg.rate);
        e->SizeChunks = (uint64_t)samples * (uint64_t)mcfg.rate / inRate / e->SamplesPerChunk;
        e->SampleRate = (uint32_t)mcfg.rate;
    } else if (end != ULK_WINDOW_END) {
        e->SizeChunks = (uint64_t)samples / e->SamplesPerChunk;
    }
    char name[sizeof folder[0].Name + 1] = "";
    if (run->folderNum >= 0 && run->folderNum < MAX_FOLDERS)
        snprintf(name, sizeof name, "%.*s", (int)sizeof folder[0].Name, folder[run->folderNum].Name);
    AppendSoundReportFile(name, mcfg.bits, e, mcfg.rate);
    e->TimeCode = keptTimeCode;
    e->SizeChunks = keptChunks;
    e->SampleRate = keptRate;
}

// Ends the segment after a failure or a stop: what was written keeps a valid header.
static int AbandonSegment(ULK_RUN* run)
{
    if (run->mp3)
        run->encoder->Close();
    else
        CloseWavFile(run);
    ProgressItemEnd();
    return -1;
}

int Ulk2WAV(int folderNum, int segment, int bits, uint64_t maxFileSize, GENERIC_DIR* entry)
{
    KIV_ASSERT(entry);
    (void)segment;
    ULK_RUN run;
    memset(&run, 0, sizeof run);
    run.entry = entry;
    run.folderNum = folderNum;
    run.bits = bits == 24 ? 24 : 16;
    run.bytesPerSample = run.bits / 8;
    run.mp3 = (mcfg.type == MIRROR_MP3 || mcfg.type == MIRROR_MP3_MONO) ? 1 : 0;
    LameEncoder encoder;
    run.encoder = &encoder;

    if (AllocConverterBuffers() < 0)
        return -1;
    if (entry->SampleRate == 0 || entry->SamplesPerChunk == 0) {
        eprintf("segment %d: the card gives no sample rate or chunk size; it cannot be converted",
                (int)entry->SegIndex);
        return 0;
    }
    if (mcfg.rate != PrevSrate) {
        if (gSRC_LEFT.Initalize(mcfg.rate) < 0 || gSRC_RITE.Initalize(mcfg.rate) < 0)
            return -1;
        PrevSrate = mcfg.rate;
    }
    // Each segment starts from silence: nothing of the segment before reaches its first
    // samples, whichever card it came from.
    gSRC_LEFT.Reset();
    gSRC_RITE.Reset();
    InitCodecs(&DECstream);

    // The timecode window.
    int64_t end = ULK_WINDOW_END, start = 0;
    if (cmdFlags.endTimecode[0])
        end = TCstrToSPM(cmdFlags.endTimecode, (int32_t)entry->SampleRate, entry->FrameRateIndex);
    if (cmdFlags.startTimecode[0])
        start = TCstrToSPM(cmdFlags.startTimecode, (int32_t)entry->SampleRate, entry->FrameRateIndex);
    int64_t samples = (int64_t)(entry->SizeChunks * entry->SamplesPerChunk);
    const int64_t segStart = (int64_t)entry->TimeCode;
    const int64_t segEnd = segStart + samples;
    if (start > segEnd || end < segStart)
        return 0;
    const int cutFront = start >= segStart, cutTail = end <= segEnd;
    const int64_t k = disk.CutK, d = entry->CutD;
    if ((cutFront || cutTail) && (k <= 0 || d <= 0)) {
        eprintf("segment %d: the card does not say how its sectors hold the audio; the timecode window "
                "cannot be applied",
                (int)entry->SegIndex);
        return 0;
    }
    uint32_t lba = (uint32_t)entry->BeginLBA;
    int64_t sectors = (int64_t)entry->SizeLBA;
    if (cutFront) {
        start += ULK_WINDOW_LEAD;
        run.skip = start - segStart;
        const int64_t skipSectors = CutSectors(run.skip, entry, k, d);
        samples -= run.skip;
        lba = ULK_WrapAudLBA((int64_t)lba + skipSectors);
        sectors -= skipSectors;
    }
    if (cutTail) {
        const int64_t tail = segEnd - end;
        samples -= tail;
        sectors -= CutSectors(tail, entry, k, d);
    }
    // A directory sector at the start is passed over and counts as visited.
    const uint32_t firstAudio = ULK_SkipClusterSector(lba);
    sectors -= (int64_t)(firstAudio - lba);
    lba = firstAudio;
    if (sectors <= ULK_MIN_SECTORS)
        return 0;

    // The first audio sector says how many channels the stream has.
    ULK_AUDHDR hdr;
    memset(&hdr, 0, sizeof hdr);
    if (ReadSectors(buf8k, lba, 1) == 1)
        ULK_ReadPlayHeader(&hdr, buf8k);
    run.channels = hdr.Format == ULK_FORMAT_ST ? 2 : 1;
    entry->ChannelCount = (uint8_t)run.channels;
    entry->ChMask = run.channels == 2 ? 3 : 1;
    run.stereoMp3 = run.mp3 && mcfg.type == MIRROR_MP3 && run.channels == 2;

    uint32_t timecode = 0;
    if (NameFile(&run, lba, (uint32_t)(segStart + run.skip), &timecode) < 0)
        return -1;
    // With a front cut the file starts at the first sector's own timecode.
    run.fileTimecode = cutFront ? timecode : (uint32_t)entry->TimeCode;
    if (cutFront)
        run.skip = 0;

    char sub[KIV_PATH_MAX], safeName[sizeof entry->TransmitterName + 1];
    snprintf(safeName, sizeof safeName, "%.*s", (int)sizeof entry->TransmitterName, entry->TransmitterName);
    MakeFileNameSafe(safeName);
    // The file's path fitted, so its folder's does too.
    if (snprintf(sub, sizeof sub, "%s/%s", cmdFlags.outputFolder, safeName) < (int)sizeof sub)
        KivMakeDir(sub);

    if (!run.mp3) {
        if (OpenWavFile(&run) < 0)
            return -1;
    } else {
        ULK_MP3SetID3Tags(encoder, entry);
        // The encoder takes the standard rate nearest to the stamped one.
        if (encoder.Open(run.path, mcfg.rate == 48048 ? 48000 : mcfg.rate, run.stereoMp3) < 0)
            return -1;
    }

    const double ratio = (double)mcfg.rate / (double)entry->SampleRate;
    run.progressTotal =
        (int64_t)((double)(samples * run.bytesPerSample * (int64_t)entry->ChannelCount) * ratio);
    StartProgressItem(&run, 0);

    uint32_t rel = RingOffset(lba);
    for (int64_t i = 0; i < sectors;) {
        if (rel % ULK_CLUSTER_SECTORS == 0) {
            if (!run.mp3 && run.bytesInFile >= maxFileSize && SplitFile(&run, lba) < 0)
                return AbandonSegment(&run);
            PassDirSector(lba);
            i++;
            lba = ULK_WrapAudLBA((int64_t)lba + 1);
            rel = RingOffset(lba);
            if (!ProgressItemPosition((int64_t)run.bytesInSegment))
                return AbandonSegment(&run);
            if (i >= sectors)
                break;
        }
        if (ConvertSector(&run, lba) < 0) {
            if (run.mp3)
                run.encoder->Close();
            ProgressItemEnd();
            return -1;
        }
        lba = ULK_WrapAudLBA((int64_t)lba + 1);
        rel = RingOffset(lba);
        i++;
    }
    if (run.lostSectors > 0)
        eprintf("segment %d: %d audio sectors could not be read and were written as silence",
                (int)entry->SegIndex, (int)run.lostSectors);
    int r = 1;
    if (run.mp3)
        r = encoder.Close() < 0 ? -3 : 1;
    else if (CloseWavFile(&run) < 0)
        r = -1;
    ProgressItemEnd();
    if (r > 0)
        ReportSegment(&run, start, end, samples, timecode);
    return r;
}
