/*
 * Reads and writes the user's options as "Key=value" lines and turns them into button captions.
 * Each numeric key is found through one table that gives its text, its format and the byte offset
 * of its int32_t field, so reading is a prefix match per line followed by a parse into that field.
 * A key that is absent or fails to parse leaves its field as it was. SettingsLoadDefault resets to
 * the defaults before it reads, but SettingsLoad does not. Both load and save go through
 * SettingsLoadSave, which returns 0 on success and 1 on failure.
 */
#include "settings.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag.h"

// Longest line read at once; a longer line is read (and matched) in pieces.
#ifdef _WIN32
#define SETTINGS_LINE_MAX 323
#define SETTINGS_WRITE_MODE "wt"
#define SETTINGS_READ_MODE "rt"
#else
#define SETTINGS_LINE_MAX 1087
#define SETTINGS_WRITE_MODE "w"
#define SETTINGS_READ_MODE "r"
#endif

void SettingsInit(SETTINGS* p)
{
    KIV_ASSERT(p);
    // Zeroing first gives every option not set below the value 0, and gives outpath an empty text.
    memset(p, 0, sizeof *p);
    p->tracks = SETTINGS_ALL_TRACKS;
    p->timecode = 1;
    p->bitdepth = 1;
    p->src = 1;
}

enum VALUE_FORMAT { FMT_UNSIGNED, FMT_SIGNED, FMT_HEX6 };

struct SETTINGS_KEY {
    const char* key;  // with its "="
    VALUE_FORMAT format;
    size_t offset;
};

// The numeric keys in the order they are matched on reading.
static const SETTINGS_KEY kNumericKeys[] = {
    {"MaxFileSize=", FMT_UNSIGNED, offsetof(SETTINGS, filesize)},
    {"SampleRateConversion=", FMT_UNSIGNED, offsetof(SETTINGS, src)},
    {"Timecode=", FMT_UNSIGNED, offsetof(SETTINGS, timecode)},
    {"Tracks=", FMT_HEX6, offsetof(SETTINGS, tracks)},
    {"OutputName=", FMT_UNSIGNED, offsetof(SETTINGS, outname)},
    {"OutputType=", FMT_UNSIGNED, offsetof(SETTINGS, outtype)},
    {"PolyLimit=", FMT_UNSIGNED, offsetof(SETTINGS, polylimit)},
    {"BitDepth=", FMT_UNSIGNED, offsetof(SETTINGS, bitdepth)},
    {"Force48K=", FMT_UNSIGNED, offsetof(SETTINGS, force48k)},
    {"TimecodeOffset=", FMT_SIGNED, offsetof(SETTINGS, tcoffset)},
};

// Every field named in kNumericKeys is an int32_t in SETTINGS, so one cast serves all of them.
static int32_t* FieldOf(SETTINGS* p, size_t offset)
{
    return (int32_t*)((char*)p + offset);
}

// "0x" and one to six hexadecimal digits of either case; a seventh digit is not read.
static int ParseHex6(const char* s, uint32_t* out)
{
    // Only a lowercase "0x" is accepted. That matches what SettingsWrite produces with "0x%06X".
    if (s[0] != '0' || s[1] != 'x')
        return 0;
    s += 2;
    uint32_t v = 0;
    int digits = 0;
    for (; digits < 6; digits++, s++) {
        char c = *s;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = v * 16 + (uint32_t)d;
    }
    // A bare "0x" is rejected, and the field keeps its previous value.
    if (digits == 0)
        return 0;
    *out = v;
    return 1;
}

static void ParseValue(SETTINGS* p, const SETTINGS_KEY& k, const char* value)
{
    int32_t* field = FieldOf(p, k.offset);
    switch (k.format) {
    case FMT_UNSIGNED: {
        unsigned int u;
        // The assignment happens only when sscanf converted a number, so text such as "abc" keeps
        // the old value.
        if (sscanf(value, "%u", &u) == 1)
            *field = (int32_t)u;
        break;
    }
    case FMT_SIGNED: {
        int d;
        if (sscanf(value, "%d", &d) == 1)
            *field = d;
        break;
    }
    case FMT_HEX6: {
        uint32_t x;
        if (ParseHex6(value, &x))
            *field = (int32_t)x;
        break;
    }
    }
}

static void LoadLine(SETTINGS* p, const char* line)
{
    // Every key ends in "=", so a line can match at most one key. "TimecodeOffset=" is not taken
    // as "Timecode=" because its ninth character is 'O'.
    for (const SETTINGS_KEY& k : kNumericKeys) {
        size_t n = strlen(k.key);
        if (strncmp(line, k.key, n) == 0)
            ParseValue(p, k, line + n);
    }
    static const char kPath[] = "OutputPath=";
    if (strncmp(line, kPath, sizeof kPath - 1) == 0) {
        const char* v = line + sizeof kPath - 1;
        // The path runs to the line end, and the CR or LF is not stored. A longer path is cut to
        // fit outpath, and the memset before the copy keeps it terminated.
        size_t len = strcspn(v, "\r\n");
        if (len > sizeof p->outpath - 1)
            len = sizeof p->outpath - 1;
        memset(p->outpath, 0, sizeof p->outpath);
        memcpy(p->outpath, v, len);
    }
    // Files of the 16-track version enabled "all tracks" as 0xFFFF; they mean all 24 now.
    // A file written on Windows and read elsewhere ends its lines in CR LF: the same line.
    if (strcmp(line, "Tracks=0xFFFF\n") == 0 || strcmp(line, "Tracks=0xFFFF\r\n") == 0)
        p->tracks = SETTINGS_ALL_TRACKS;
}

// Returns 1 when the file cannot be opened or when any write or the close fails, and 0 otherwise.
static int SettingsWrite(SETTINGS* p, const char* filename)
{
    FILE* f = fopen(filename, SETTINGS_WRITE_MODE);
    if (!f)
        return 1;
    fprintf(f, "MaxFileSize=%u\n", (unsigned)p->filesize);
    fprintf(f, "SampleRateConversion=%u\n", (unsigned)p->src);
    fprintf(f, "Timecode=%u\n", (unsigned)p->timecode);
    // Six hex digits are written because ParseHex6 reads at most six. For example, all tracks is
    // written as "Tracks=0xFFFFFF".
    fprintf(f, "Tracks=0x%06X\n", (unsigned)p->tracks);
    fprintf(f, "OutputName=%u\n", (unsigned)p->outname);
    fprintf(f, "OutputType=%u\n", (unsigned)p->outtype);
    fprintf(f, "PolyLimit=%u\n", (unsigned)p->polylimit);
    fprintf(f, "BitDepth=%u\n", (unsigned)p->bitdepth);
    fprintf(f, "Force48K=%u\n", (unsigned)p->force48k);
    // The precision keeps the write inside outpath even if the text fills it without a terminator.
    fprintf(f, "OutputPath=%.*s\n", (int)sizeof p->outpath, p->outpath);
    fprintf(f, "TimecodeOffset=%d\n", p->tcoffset);
    int failed = ferror(f);
    if (fclose(f) != 0)
        failed = 1;
    // A settings file that did not reach the disk must not pass for saved.
    return failed ? 1 : 0;
}

// Returns 0 once the file opens, whether or not any key matched. A file that cannot be opened
// returns 1 and changes nothing.
static int SettingsRead(SETTINGS* p, const char* filename)
{
    FILE* f = fopen(filename, SETTINGS_READ_MODE);
    if (!f)
        return 1;
#ifdef _WIN32
    dprintf("Found file <%s>. Loading settings..\n", filename);
#endif
    char line[SETTINGS_LINE_MAX + 1];
    // fgets stops at the buffer size, so a longer line reaches LoadLine as several pieces.
    while (fgets(line, sizeof line, f))
        LoadLine(p, line);
#ifdef _WIN32
    dprintf("Settings loaded.\n");
#endif
    fclose(f);
    return 0;
}

int SettingsLoadSave(SETTINGS* p, const char* filename, int save)
{
    KIV_ASSERT(p);
    KIV_ASSERT(filename);
    return save ? SettingsWrite(p, filename) : SettingsRead(p, filename);
}

int SettingsSave(SETTINGS* p, const char* filename)
{
    return SettingsLoadSave(p, filename, 1);
}

int SettingsLoad(SETTINGS* p, const char* filename)
{
    return SettingsLoadSave(p, filename, 0);
}

char* SettingsDefaultPath(char* buf, int size)
{
    char folder[KIV_PATH_MAX];
#ifdef _WIN32
    const char* appdata = getenv("APPDATA");
    // On Windows the folder comes from APPDATA. When that variable is unset or too long, no path
    // is returned.
    int ok = appdata && KivStrCopy(folder, sizeof folder, appdata) == 0;
#else
    int ok = KivPreferencesFolder(folder, sizeof folder) == 0;
#endif
    // A path that does not fit is no path: loading or saving a cut name would touch
    // some other file.
    if (!ok || KivPathJoin(buf, size, folder, "kivconvert.ini") != 0) {
        dprintf("Unable to get path to default settings\n");
        return NULL;
    }
    dprintf("Default settings path '%s'\n", buf);
    return buf;
}

void SettingsLoadSaveDefault(SETTINGS* p, int save)
{
    char path[KIV_PATH_MAX];
    // When there is no default path, nothing is loaded or saved, so the SETTINGS keeps what it
    // held.
    if (SettingsDefaultPath(path, sizeof path))
        SettingsLoadSave(p, path, save);
}

void SettingsLoadDefault(SETTINGS* p)
{
    SettingsInit(p);
    SettingsLoadSaveDefault(p, 0);
}

void SettingsSaveDefault(SETTINGS* p)
{
    SettingsLoadSaveDefault(p, 1);
}

void SettingsSetOutPath(SETTINGS* p, const char* path)
{
    KIV_ASSERT(p);
    KIV_ASSERT(path);
    // A path that does not fit is ignored and the previous outpath stays in place.
    if (strlen(path) < sizeof p->outpath) {
        memset(p->outpath, 0, sizeof p->outpath);
        KivStrCopy(p->outpath, sizeof p->outpath, path);
    }
}

// "1 - 24", "1 - 3, 5", "1, 2, 4": the enabled tracks as runs.
static void TrackRuns(uint32_t tracks, char* out, int size)
{
    // A run of two is written as two numbers with a comma and a longer run with a dash. For
    // example, bits 0, 1 and 3 give "1, 2, 4", and bits 0 to 2 plus bit 4 give "1 - 3, 5". Only
    // the low 24 bits are shown.
    out[0] = 0;
    int len = 0;
    for (int i = 0; i < 24; i++) {
        if (!(tracks & (1u << i)))
            continue;
        int last = i;
        while (last + 1 < 24 && (tracks & (1u << (last + 1))))
            last++;
        char piece[24];
        if (last == i)
            snprintf(piece, sizeof piece, "%u", (unsigned)(i + 1));
        else
            snprintf(piece, sizeof piece, "%u%s%u", (unsigned)(i + 1), last == i + 1 ? ", " : " - ",
                     (unsigned)(last + 1));
        int n = snprintf(out + len, size - len, "%s%s", len ? ", " : "", piece);
        if (n > 0)
            len = (len + n < size) ? len + n : size - 1;
        // Skips the run just written. The loop's i++ then resumes after the run.
        i = last;
    }
    if (len == 0)
        snprintf(out, size, "None");
}

char* SettingsButtonText(SETTINGS* p, int button, char* buf, int size)
{
    KIV_ASSERT(p);
    // Buttons 0 to 4 have their own captions, and any other number falls to Max File Size. For
    // example, outtype 0, polylimit 2, bitdepth 1 and force48k 1 give "BWF Poly 4ch 24-bits 48K ".
    KIV_ASSERT(button < 6);
    char value[256];
    int n = 0;
    value[0] = 0;
    const char* title = "";
    switch (button) {
    case 0: {
        title = "Output File Type";
        // Any outtype other than 1, 2 or 3 is shown as BWF Poly.
        const char* type = p->outtype == 1 ? "BWF Mono " : p->outtype == 2 ? "MP3 " : p->outtype == 3 ? "MP3 Mono" : "BWF Poly ";
        n = snprintf(value, sizeof value, "%s", type);
        if (p->outtype == 0) {
            static const char* const limits[] = {"", "2ch ", "4ch ", "6ch ", "8ch "};
            if (p->polylimit >= 1 && p->polylimit <= 4)
                n += snprintf(value + n, sizeof value - n, "%s", limits[p->polylimit]);
        }
        // The bit depth is shown only for the BWF types.
        if (p->outtype != 2 && p->outtype != 3)
            n += snprintf(value + n, sizeof value - n, "%s", p->bitdepth == 1 ? "24-bits " : "16-bits ");
        if (p->force48k == 1)
            snprintf(value + n, sizeof value - n, "48K ");
        break;
    }
    case 1: {
        title = "Timecode";
        n = snprintf(value, sizeof value, "%s", p->timecode == 1 ? "Normal" : p->timecode == 2 ? "Pulldown" : "Pullup");
        if (p->tcoffset != 0) {
            char offset[16];
            snprintf(offset, sizeof offset, ", Offset %dms", p->tcoffset);
            snprintf(value + n, sizeof value - n, "%s", offset);
        }
        break;
    }
    case 2: {
        title = "Output File Name";
        static const char* const names[] = {"Short Sarn style",    "Prefix Scene/Take", "Underscores to dashes",
                                            "Postfix Scene/Take",  "Prefix track name", "Postfix track name"};
        // Style 0 and any value outside 1 to 5 both show "Short Sarn style".
        snprintf(value, sizeof value, "%s", (p->outname >= 1 && p->outname <= 5) ? names[p->outname] : names[0]);
        break;
    }
    case 3:
        title = "Track Enable";
        TrackRuns((uint32_t)p->tracks, value, sizeof value);
        break;
    case 4:
        title = "Sample Rate Conversion";
        // Any src other than 0, 2 or 3 is shown as 48000.
        snprintf(value, sizeof value, "%s", p->src == 0 ? "32000" : p->src == 2 ? "48048" : p->src == 3 ? "44100" : "48000");
        break;
    default:
        title = "Max File Size";
        snprintf(value, sizeof value, "%s", p->filesize == 1 ? "2GB" : p->filesize == 2 ? "1GB" : p->filesize == 3 ? "600MB" : "4GB");
        break;
    }
#ifdef _WIN32
    // On Windows the title and value are padded with spaces and separated by CR LF; elsewhere a
    // single newline separates them.
    snprintf(buf, size, " %s \r\n %s", title, value);
#else
    snprintf(buf, size, "%s\n%s", title, value);
#endif
    return buf;
}
