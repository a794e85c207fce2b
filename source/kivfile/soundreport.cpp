/*
 * Writes one CSV sound report per folder. OpenSoundReportFile creates the file and its header row
 * with 24 track columns, AppendSoundReportFile adds one row per segment, and CloseSoundReportFile
 * flushes and closes it. All three share the open srfile, its path and a failure flag. The first
 * write error of a report is printed once, and Close returns -1 for that report.
 */
#include "soundreport.h"

#include <cstring>

#include "diag.h"
#include "kivplatform.h"
#include "sarn.h"
#include "timecode.h"

FILE* srfile = NULL;

static char gReportPath[KIV_PATH_MAX] = "";
static int gReportFailed = 0;

// Folder names come from a 32-byte folder record.
#define REPORT_NAME_MAX 32

// Reports the first write error of the open report, once.
static int ReportChecked(int ok)
{
    // The message prints only on the first failure since the last open. Later failures still
    // return -1 but stay silent.
    if (!ok && !gReportFailed) {
        gReportFailed = 1;
        eprintf("could not write to %s", gReportPath);
    }
    return ok ? 0 : -1;
}

// One cell and its comma. A text that holds a separator, a quote or a line break is quoted,
// with its quotes doubled.
static int WriteCell(FILE* f, const char* text, size_t width)
{
    // Width bounds the read, so fixed-size card fields without a terminator are handled. For
    // example, a"b becomes "a""b",.
    const size_t n = strnlen(text, width);
    int quote = 0;
    for (size_t i = 0; i < n; i++)
        quote |= text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n';
    if (!quote)
        return fprintf(f, "%.*s,", (int)n, text) >= 0;
    int ok = fputc('"', f) != EOF;
    for (size_t i = 0; i < n && ok; i++) {
        if (text[i] == '"')
            ok = fputc('"', f) != EOF;
        ok = ok && fputc(text[i], f) != EOF;
    }
    return ok && fputs("\",", f) >= 0;
}

int32_t OpenSoundReportFile(const char* outputFolder, const char* folderName)
{
    KIV_ASSERT(outputFolder && folderName);
    char name[REPORT_NAME_MAX + 1];
    // The folder name is cut to 32 characters before it is used in both the path and the header.
    snprintf(name, sizeof name, "%.*s", REPORT_NAME_MAX, folderName);
    const int n = snprintf(gReportPath, sizeof gReportPath, "%s/%s/SoundReport_%s.csv", outputFolder, name, name);
    // A path that does not fit is reported, and -1 is returned before any file is opened or
    // closed.
    if (n < 0 || n >= (int)sizeof gReportPath) {
        eprintf("could not open %s/%s/SoundReport_%s.csv for writing", outputFolder, name, name);
        gReportPath[0] = '\0';
        return -1;
    }
    if (srfile)
        CloseSoundReportFile();
    // The "w+" mode replaces any earlier report in that folder.
    srfile = fopen(gReportPath, "w+");
    if (!srfile) {
        eprintf("could not open %s for writing", gReportPath);
        return -1;
    }
    gReportFailed = 0;
    int ok = fprintf(srfile, "Sound Report created by Kivconvert      FolderName = %s\n", name) >= 0;
    ok = ok && fputs("FileID    ,FileName  ,Tracks    ,FrameRate ,TimeCode  ,UserBits  ,Duration  ,"
                     "SampleRate,Scene     ,Take      ,Note      ,",
                     srfile) >= 0;
    for (int t = 1; t <= 24 && ok; t++)
        ok = fprintf(srfile, "Track%d,", t) >= 0;
    ok = ok && fputc('\n', srfile) != EOF;
    // Once the file is open, 0 is returned even if the header write failed. That failure is
    // remembered, so Close returns -1.
    ReportChecked(ok);
    return 0;
}

int32_t AppendSoundReportFile(const char* folderName, int32_t unused, const GENERIC_DIR* segment, int32_t outRate)
{
    (void)unused;
    // With no report open, rows are skipped without an error.
    if (!srfile)
        return 0;
    KIV_ASSERT(folderName && segment);
    const GENERIC_DIR* e = segment;
    char text[TIMECODE_TEXT_MAX + REPORT_NAME_MAX];
    int ok = fprintf(srfile, "%d,", e->SegIndex) >= 0;
    snprintf(text, sizeof text, "%.*s%03d.WAV", REPORT_NAME_MAX, folderName, e->SegIndex);
    ok = ok && WriteCell(srfile, text, sizeof text);
    ok = ok && fprintf(srfile, "%d,", e->ChannelCount) >= 0;
    GetFrameRateString(text, e->FrameRateIndex);
    ok = ok && fprintf(srfile, "%s,", text) >= 0;
    GetTimeCodeString(text, (int64_t)e->TimeCode, (int32_t)e->SampleRate, e->FrameRateIndex, ':');
    ok = ok && fprintf(srfile, "%s,", text) >= 0;
    ok = ok && fprintf(srfile, "\"%08X\",", e->UserBits) >= 0;
    const uint64_t samples = (uint64_t)e->SamplesPerChunk * e->SizeChunks;
    // Whole seconds, shown in minutes to one decimal. For example, 5,760,000 samples at 48000 Hz
    // give 120 s, written as "2.0m". A zero sample rate gives 0.
    const uint64_t seconds = e->SampleRate ? samples / e->SampleRate : 0;
    ok = ok && fprintf(srfile, "\"%1.1fm\",", (double)seconds / 60.0) >= 0;
    ok = ok && fprintf(srfile, "%d,", outRate) >= 0;
    ok = ok && WriteCell(srfile, e->Scene, sizeof e->Scene);
    ok = ok && WriteCell(srfile, e->Take, sizeof e->Take);
    ok = ok && WriteCell(srfile, e->Note, sizeof e->Note);
    for (int32_t t = 0; t < 24 && ok; t++) {
        char name[2 * sizeof e->TrackName[0]] = "";
        // Tracks not set in ChMask still get an empty cell, so every row keeps 24 track columns.
        if (e->ChMask >> t & 1)
            GetChName(name, t, e);
        ok = WriteCell(srfile, name, sizeof e->TrackName[0]);
    }
    ok = ok && fputc('\n', srfile) != EOF;
    return ReportChecked(ok);
}

int32_t CloseSoundReportFile()
{
    // Returns 0 with nothing open. Otherwise it returns -1 if the flush, the close or any earlier
    // write of this report failed. srfile is cleared in every case.
    if (!srfile)
        return 0;
    int ok = fflush(srfile) == 0 && !ferror(srfile);
    if (fclose(srfile) != 0)
        ok = 0;
    srfile = NULL;
    return ReportChecked(ok) == 0 && !gReportFailed ? 0 : -1;
}
