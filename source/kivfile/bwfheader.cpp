#include "bwfheader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "input.h"
#include "sarn.h"
#include "timecode.h"

namespace {

// Offsets shared by both forms.
const int32_t kOffDescription = 20;
const int32_t kDescriptionSize = 256;
const int32_t kOffOriginator = 276;
static_assert(kOffDescription + kDescriptionSize == kOffOriginator, "the description field ends where the originator begins");
const int32_t kOffOriginationDate = 340;
const int32_t kOffTimeReference = 358;
const int32_t kOffCodingHistory = 622;
const int32_t kCodingHistorySize = 256;
const int32_t kOffFmt = 878;
const int32_t kOffKfil = 902;
// Poly track lines of the recorder description start only below this offset.
const int32_t kTrackLineLimit = 252;

const int32_t kTextMax = 33;      // the longest card text (32) and its terminator
const int32_t kSafeTextMax = 100; // card text bytes StoreSafeIXMLstring takes
// Escaped text: at most 6 bytes ("&quot;") per input byte.
const int32_t kEscapedMax = 6 * kSafeTextMax + 1;

struct BWF_FORM {
    int32_t size;
    int32_t kfilSize;
    int32_t ixmlOffset;  // of the "iXML" id
    int32_t ixmlSize;
    const char* program; // in the originator, the coding history and iXML
};

const BWF_FORM kSarnForm = {SARN_BWF_HEADER_SIZE, 512, 1422, 4706, "KivConvert"};
const BWF_FORM kUlkForm = {ULK_BWF_HEADER_SIZE, 1130, 2040, 2040, "KIVFILE"};

// What both forms compute before writing.
struct BWF_LAYOUT {
    int32_t bits;
    int32_t bytesPerSample;
    int32_t channels;
    int32_t files;
    uint32_t rate;          // the true sample rate
    uint32_t fmtRate;       // the rate the fmt chunk states (48 kHz stamp)
    uint64_t dataBytes;
    uint64_t timeReference; // samples since midnight, after pull-up, pull-down and offset
    int32_t year, month, day, hour, minute, second;
};

// The card's texts, bounded by their fields and terminated.
struct BWF_TEXTS {
    char scene[kTextMax];
    char take[kTextMax];
    char note[kTextMax];
    char tape[kTextMax];
    char family[kTextMax]; // the name FAMILY_NAME and FAMILY_UID begin with
};

void SystemLocalClock(struct tm* now)
{
    time_t t = time(NULL);
    struct tm* local = localtime(&t);
    if (local)
        *now = *local;
    else
        memset(now, 0, sizeof *now);
}

BWF_LOCAL_CLOCK gLocalClock = SystemLocalClock;

// A card text field, which need not be terminated inside its field.
void FieldText(char* out, size_t outSize, const char* field, size_t fieldSize)
{
    size_t n = field ? strnlen(field, fieldSize) : 0;
    if (n >= outSize)
        n = outSize - 1;
    if (n)
        memcpy(out, field, n);
    out[n] = '\0';
}

#define FIELD_TEXT(out, field) FieldText((out), sizeof(out), (field), sizeof(field))

void TrackNameText(char* out, int32_t track, const GENERIC_DIR* entry)
{
    char name[2 * sizeof entry->TrackName[0]] = {0};
    GetChName(name, track, entry);
    FieldText(out, kTextMax, name, sizeof entry->TrackName[0]);
}

int32_t CountTracks(const GENERIC_DIR* entry, const uint8_t* trackEnable)
{
    int32_t n = 0;
    for (int32_t t = 0; t < 24; t++)
        if (trackEnable[t] && (entry->ChMask >> t & 1))
            n++;
    return n;
}

int IsTrackCounted(const GENERIC_DIR* entry, const uint8_t* trackEnable, int32_t t)
{
    return trackEnable[t] && (entry->ChMask >> t & 1);
}

int IsStandardRate(uint32_t rate)
{
    static const uint32_t kStandard[] = {32000, 44100, 48000, 88200, 96000, 192000};
    for (uint32_t r : kStandard)
        if (rate == r)
            return 1;
    return 0;
}

int IsPullFrame(int32_t frameRateIndex)
{
    return frameRateIndex == 0 || frameRateIndex == 3;
}

// t x num / den truncated toward zero, in integers: 1.001 has no exact binary fraction, and
// a product in doubles puts every whole thousand of samples one sample early. Split into
// quotient and remainder so that no product leaves int64; a result that int64 cannot hold
// (an absurd card value) keeps t.
int64_t Scaled(int64_t t, int64_t num, int64_t den)
{
    const int64_t q = t / den, r = t % den;
    if (num > den && (q > (INT64_MAX - num) / num || q < (INT64_MIN + num) / num))
        return t;
    return q * num + r * num / den;
}

// The 0.1 percent pulls of the time reference.
int64_t PulledUp(int64_t t)
{
    return Scaled(t, 1001, 1000);
}

int64_t PulledDown(int64_t t)
{
    return Scaled(t, 1000, 1001);
}

int64_t OffsetSamples(uint32_t rate, int32_t offsetMs)
{
    return (int64_t)(rate * (offsetMs / 1000.0));
}

int64_t WrapToDay(int64_t t, uint32_t rate)
{
    const int64_t day = (int64_t)rate * 86400;
    if (day <= 0)
        return t < 0 ? 0 : t;
    t %= day;
    return t < 0 ? t + day : t;
}

int64_t AddSamples(int64_t t, int64_t offset)
{
    return (int64_t)((uint64_t)t + (uint64_t)offset);
}

// The recorder keeps the time reference past midnight as it is; only an offset that reaches
// back before midnight takes it into the day before.
uint64_t SarnTimeReference(const GENERIC_DIR* e, const MIRROR_CONFIG* cfg)
{
    const int64_t tc = (int64_t)e->TimeCode;
    int64_t t = tc;
    const int up = cfg->pullUp || (IsPullFrame(e->FrameRateIndex) && IsStandardRate(e->SampleRate));
    if (up)
        t = PulledUp(t);
    if (cfg->pullDown)
        t = PulledDown(t);
    if (up && cfg->pullDown)
        t = tc;
    if (cfg->tcOffset) {
        t = AddSamples(t, OffsetSamples(e->SampleRate, cfg->tcOffset));
        if (t < 0)
            t = WrapToDay(t, e->SampleRate);
    }
    return (uint64_t)t;
}

// A pull-up that comes only from a non-standard output rate (48048) is not undone by a
// pull-down: both factors stay.
uint64_t UlkTimeReference(const GENERIC_DIR* e)
{
    const int64_t tc = (int64_t)e->TimeCode;
    const uint32_t rate = e->SampleRate;
    const int pullFrame = IsPullFrame(e->FrameRateIndex);
    const int standard = IsStandardRate(rate);
    int64_t t = tc;
    if (mcfg.pullUp || pullFrame || !standard)
        t = PulledUp(t);
    if (mcfg.pullDown)
        t = PulledDown(t);
    if (mcfg.pullDown && (mcfg.pullUp || (pullFrame && standard)))
        t = tc;
    t = WrapToDay(t, rate);
    if (mcfg.tcOffset)
        t = WrapToDay(AddSamples(t, OffsetSamples(rate, mcfg.tcOffset)), rate);
    return (uint64_t)t;
}

void SetDateTime(BWF_LAYOUT* l, const GENERIC_DIR* e, int fromClockWhenNoDate)
{
    if (fromClockWhenNoDate && e->Date == 0) {
        struct tm now;
        memset(&now, 0, sizeof now);
        gLocalClock(&now);
        l->year = now.tm_year + 1900;
        l->month = now.tm_mon + 1;
        l->day = now.tm_mday;
        l->hour = now.tm_hour;
        l->minute = now.tm_min;
        l->second = now.tm_sec;
    } else {
        l->year = (int32_t)(e->Date >> 16 & 0x1FFF);
        l->month = (int32_t)(e->Date >> 8 & 0xF);
        l->day = (int32_t)(e->Date & 0x1F);
        l->hour = (int32_t)(e->Time >> 24 & 0x1F);
        l->minute = (int32_t)(e->Time >> 16 & 0x3F);
        l->second = (int32_t)(e->Time >> 8 & 0x3F);
    }
    if (UserBitsIsValidDate(e->UserBits)) {
        l->month = GetUserbitsMonth(e->UserBits);
        l->day = GetUserbitsDay(e->UserBits);
        // Some recorders store day and month the other way round.
        if (l->month > 12) {
            const int32_t m = l->day;
            l->day = l->month;
            l->month = m;
        }
        l->year = 2000 + GetUserbitsYear2digit(e->UserBits);
    }
}

void SetStampedRate(BWF_LAYOUT* l, int32_t stamp48k)
{
    l->fmtRate = l->rate;
    if (!stamp48k)
        return;
    if (l->rate == 48048 || l->rate == 47952)
        l->fmtRate = 48000;
    else if (l->rate == 96096 || l->rate == 95904)
        l->fmtRate = 96000;
}

// The RIFF and data size fields of dataBytes of audio behind a header of headerSize bytes,
// a zero pad byte behind odd data counted in the RIFF size. Returns 1 when they saturate.
int RiffSizes(int32_t headerSize, uint64_t dataBytes, uint32_t* riff, uint32_t* data)
{
    if (dataBytes > BWF_SIZE_MAX) {
        *riff = BWF_SIZE_MAX;
        *data = BWF_SIZE_MAX;
        return 1;
    }
    const uint64_t r = dataBytes + (dataBytes & 1) + (uint64_t)(headerSize - 8);
    *riff = r > BWF_SIZE_MAX ? BWF_SIZE_MAX : (uint32_t)r;
    *data = (uint32_t)dataBytes;
    return r > BWF_SIZE_MAX;
}

void WriteTemplate(uint8_t* b, const BWF_FORM& form)
{
    memset(b, 0, (size_t)form.size);
    memcpy(b, "RIFF", 4);
    memcpy(b + 8, "WAVE", 4);
    memcpy(b + 12, "bext", 4);
    wr4(b + 16, 858);
    memcpy(b + kOffFmt, "fmt ", 4);
    wr4(b + kOffFmt + 4, 16);
    wr2(b + kOffFmt + 8, 1);
    memcpy(b + kOffKfil, "kfil", 4);
    wr4(b + kOffKfil + 4, (uint32_t)form.kfilSize);
    memcpy(b + form.ixmlOffset, "iXML", 4);
    wr4(b + form.ixmlOffset + 4, (uint32_t)form.ixmlSize);
    memset(b + form.ixmlOffset + 8, ' ', (size_t)form.ixmlSize);
    memcpy(b + form.size - 8, "data", 4);
}

// Description lines, written one after the other from offset 20.
struct DESCRIPTION {
    uint8_t* b;
    int32_t pos;
};

void DescLine(DESCRIPTION* d, const char* format, ...) KIV_PRINTF(2, 3);
void DescLine(DESCRIPTION* d, const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (n >= (int)sizeof line)
        n = (int)sizeof line - 1;
    // A last poly track line may run into the originator, which is written over it later.
    const int32_t room = kOffCodingHistory - d->pos;
    if (n > room)
        n = room;
    memcpy(d->b + d->pos, line, (size_t)n);
    d->pos += n;
}

// Card text as XML character data: markup characters as entities, Latin-1 bytes as UTF-8
// (the document declares UTF-8) and control bytes XML cannot carry as "?". At most maxChars
// bytes of the text are taken; out always ends with a terminator. Returns the length.
int32_t XmlText(char* out, int32_t capacity, const char* text, int32_t maxChars)
{
    int32_t len = 0;
    for (int32_t i = 0; i < maxChars && text[i]; i++) {
        const unsigned char c = (unsigned char)text[i];
        char piece[8];
        const char* s = piece;
        int32_t n = 1;
        switch (c) {
        case '&': s = "&amp;"; n = 5; break;
        case '<': s = "&lt;"; n = 4; break;
        case '>': s = "&gt;"; n = 4; break;
        case '"': s = "&quot;"; n = 6; break;
        case '\'': s = "&apos;"; n = 6; break;
        default:
            if (c >= 0x80) {
                piece[0] = (char)(0xC0 | c >> 6);
                piece[1] = (char)(0x80 | (c & 0x3F));
                n = 2;
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                piece[0] = '?';
            } else {
                piece[0] = (char)c;
            }
        }
        if (len + n >= capacity)
            break;
        memcpy(out + len, s, (size_t)n);
        len += n;
    }
    out[len] = '\0';
    return len;
}

// The iXML document is put together piece by piece. Optional pieces go in only when they
// fit whole with the room that the pieces still to come need kept free, so the document is
// always complete and closed inside its chunk.
struct IXML {
    char* p;
    int32_t cap;
    int32_t len;
};

int IxmlPut(IXML* x, const char* s, int32_t reserve)
{
    const int32_t n = (int32_t)strlen(s);
    if (x->len + n + reserve > x->cap)
        return 0;
    memcpy(x->p + x->len, s, (size_t)n);
    x->len += n;
    return 1;
}

// Appends formatted text to a piece being built in a fixed buffer.
void PieceAdd(char* piece, size_t size, const char* format, ...) KIV_PRINTF(3, 4);
void PieceAdd(char* piece, size_t size, const char* format, ...)
{
    const size_t used = strlen(piece);
    va_list args;
    va_start(args, format);
    vsnprintf(piece + used, size - used, format, args);
    va_end(args);
}

const char kIxmlProlog[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<BWFXML>\r<IXML_VERSION>1.27</IXML_VERSION>\r";

void IxmlSpeedAndTrackHead(char* out, size_t size, int32_t frameRateIndex, int32_t channels)
{
    out[0] = '\0';
    PieceAdd(out, size, "<SPEED>\r");
    if (frameRateIndex >= 0 && frameRateIndex < FRAME_RATE_COUNT)
        PieceAdd(out, size, "<TIMECODE_RATE>%s</TIMECODE_RATE>\r", IXMLframeRateStringLUT[frameRateIndex]);
    PieceAdd(out, size, "<TIMECODE_FLAG>%s</TIMECODE_FLAG>\r",
             frameRateIndex == 4 || frameRateIndex == 6 ? "DF" : "NDF");
    PieceAdd(out, size, "</SPEED>\r<TRACK_LIST>\r<TRACK_COUNT>%d</TRACK_COUNT>\r", channels);
}

// The end of the track list, the file set, the bext copy and the document's close.
void IxmlTail(char* out, size_t size, const BWF_FORM& form, const BWF_LAYOUT& l, const BWF_TEXTS& t,
              int32_t segment, uint32_t timeCodeLow, uint32_t fileId)
{
    char family[kEscapedMax], scene[kEscapedMax], take[kEscapedMax];
    XmlText(family, kEscapedMax, t.family, kSafeTextMax);
    XmlText(scene, kEscapedMax, t.scene, kSafeTextMax);
    XmlText(take, kEscapedMax, t.take, kSafeTextMax);
    out[0] = '\0';
    PieceAdd(out, size, "</TRACK_LIST>\r<FILE_SET>\r<TOTAL_FILES>%d</TOTAL_FILES>\r", l.files);
    PieceAdd(out, size, "<FAMILY_NAME>%s%03d_%s_%s</FAMILY_NAME>\r", family, segment, scene, take);
    PieceAdd(out, size, "<FAMILY_UID>%s%03d_0x%08X_0x%08X_0x%08X</FAMILY_UID>\r</FILE_SET>\r", family,
             segment, timeCodeLow, (uint32_t)l.timeReference, fileId);
    PieceAdd(out, size, "<BEXT>\r<BWF_ORIGINATOR>Brisvane %s</BWF_ORIGINATOR>\r", form.program);
    PieceAdd(out, size, "<BWF_ORIGINATION_DATE>%04d-%02d-%02d</BWF_ORIGINATION_DATE>\r", l.year, l.month,
             l.day);
    PieceAdd(out, size, "<BWF_ORIGINATION_TIME>%02d-%02d-%02d</BWF_ORIGINATION_TIME>\r", l.hour, l.minute,
             l.second);
    PieceAdd(out, size, "<BWF_TIME_REFERENCE_LOW>%u</BWF_TIME_REFERENCE_LOW>\r",
             (uint32_t)l.timeReference);
    PieceAdd(out, size, "<BWF_TIME_REFERENCE_HIGH>%u</BWF_TIME_REFERENCE_HIGH>\r",
             (uint32_t)(l.timeReference >> 32) & 0xFFFFFFu);
    PieceAdd(out, size, "<BWF_VERSION>1.0</BWF_VERSION>\r");
    PieceAdd(out, size, "<BWF_CODING_HISTORY>A=PCM,F=%u,W=%d,M=%d,T=%s</BWF_CODING_HISTORY>\r",
             l.rate, l.bits, l.channels, form.program);
    PieceAdd(out, size, "</BEXT>\r</BWFXML>\r");
}

// The NAME element without its line break, or "" for an empty name.
void NameElement(char* out, size_t size, const char* name)
{
    const int32_t n = StoreSafeIXMLstring(out, (int32_t)size, "NAME", name);
    if (n > 0)
        out[n - 1] = '\0';
}

void SetSceneTakeNote(BWF_TEXTS* t, const GENERIC_DIR* e)
{
    FIELD_TEXT(t->scene, e->Scene);
    FIELD_TEXT(t->take, e->Take);
    FIELD_TEXT(t->note, e->Note);
}

void DescSceneTakeNote(DESCRIPTION* d, const BWF_TEXTS& t)
{
    if (t.scene[0])
        DescLine(d, "dSCENE=%s\r\n", t.scene);
    if (t.take[0])
        DescLine(d, "dTAKE=%s\r\n", t.take);
    if (t.note[0])
        DescLine(d, "dNOTE=%s\r\n", t.note);
}

void DescFrameRate(DESCRIPTION* d, int32_t frameRateIndex)
{
    if (frameRateIndex >= 0 && frameRateIndex < FRAME_RATE_COUNT)
        DescLine(d, "dFRAMERATE=%s\r\n", BWFframeRateStringLUT[frameRateIndex]);
}

// The SCENE, TAKE and NOTE elements, each left out when its text is empty.
void IxmlSceneTakeNote(IXML* x, const BWF_TEXTS& t, int32_t reserve)
{
    char piece[kEscapedMax + 32];
    const char* const heads[3][2] = {{"SCENE", t.scene}, {"TAKE", t.take}, {"NOTE", t.note}};
    for (const auto& h : heads)
        if (StoreSafeIXMLstring(piece, sizeof piece, h[0], h[1]))
            IxmlPut(x, piece, reserve);
}

// Fields both forms write after the description, in this order.
void WriteCommonFields(uint8_t* b, const BWF_FORM& form, const BWF_LAYOUT& l)
{
    char text[kCodingHistorySize];
    snprintf(text, 32, "Brisvane %s", form.program);
    memcpy(b + kOffOriginator, text, strlen(text) + 1);

    snprintf(text, sizeof text, "%04d-%02d-%02d%02d-%02d-%02d", l.year, l.month, l.day, l.hour, l.minute,
             l.second);
    memcpy(b + kOffOriginationDate, text, strlen(text) < 18 ? strlen(text) : 18);

    snprintf(text, sizeof text, "A=PCM,F=%u,W=%d,M=%d,T=%s\r\n", l.rate, l.bits, l.channels, form.program);
    memcpy(b + kOffCodingHistory, text, strlen(text) + 1);

    wr4(b + kOffTimeReference, (uint32_t)l.timeReference);
    b[kOffTimeReference + 4] = (uint8_t)(l.timeReference >> 32);

    uint32_t riff = 0, data = 0;
    if (RiffSizes(form.size, l.dataBytes, &riff, &data))
        iprintf("WARNING: %" KIV_LLD " bytes of audio do not fit the sizes of a RIFF file; "
                "they are set to their largest value and readers must read to the end of the file\n",
                (long long)l.dataBytes);
    wr4(b + form.size - 4, data);

    const uint32_t blockAlign = (uint32_t)(l.channels * l.bytesPerSample);
    wr2(b + kOffFmt + 10, (uint32_t)l.channels);
    wr4(b + kOffFmt + 12, l.fmtRate);
    wr4(b + kOffFmt + 16, l.rate * blockAlign);
    wr2(b + kOffFmt + 20, blockAlign);
    wr2(b + kOffFmt + 22, (uint32_t)l.bits);
    wr4(b + 4, riff);
}

void WriteIxml(uint8_t* b, const BWF_FORM& form, const IXML& x)
{
    memcpy(b + form.ixmlOffset + 8, x.p, (size_t)x.len);
}

} // namespace

void SetBWFlocalClock(BWF_LOCAL_CLOCK clock)
{
    gLocalClock = clock ? clock : SystemLocalClock;
}

int32_t CleanUpString(const char* text)
{
    KIV_ASSERT(text);
    int32_t n = 0;
    for (int32_t i = 0; i < 200 && text[i]; i++)
        if ((unsigned char)text[i] > 126)
            n++;
    return n;
}

int32_t StoreSafeIXMLstring(char* out, int32_t capacity, const char* element, const char* text)
{
    KIV_ASSERT(out && element && text);
    if (capacity > 0)
        out[0] = '\0';
    if (!text[0])
        return 0;
    char escaped[kEscapedMax];
    XmlText(escaped, kEscapedMax, text, kSafeTextMax);
    const int n = snprintf(out, (size_t)(capacity > 0 ? capacity : 0), "<%s>%s</%s>\r", element, escaped,
                           element);
    if (n < 0 || n >= capacity) {
        if (capacity > 0)
            out[0] = '\0';
        return 0;
    }
    return n;
}

int32_t SARN_MakeBWFheader(uint8_t* buffer, const char* tapeName, int32_t segment, int32_t track,
                           const GENERIC_DIR* entry, const MIRROR_CONFIG* cfg)
{
    KIV_ASSERT(buffer && entry && cfg);
    if (cfg->type == MIRROR_MP3)
        return 0;
    const BWF_FORM& form = kSarnForm;
    const int poly = track < 0 || track > 23;

    BWF_LAYOUT l;
    memset(&l, 0, sizeof l);
    l.bits = (cfg->bits == 0 || cfg->bits == 24) ? 24 : 16;
    l.bytesPerSample = l.bits / 8;
    const int32_t counted = CountTracks(entry, cfg->trackEnable);
    l.channels = poly ? counted : 1;
    l.files = poly ? 1 : counted;
    if (poly && (counted > entry->ChannelCount || counted < 1))
        brkpt(0, "MIR_MkBWFhr_ch_ERR");
    l.dataBytes = entry->SizeSamples * (uint64_t)l.channels * (uint64_t)l.bytesPerSample;
    l.rate = entry->SampleRate;
    SetStampedRate(&l, cfg->stamp48k);
    l.timeReference = SarnTimeReference(entry, cfg);
    SetDateTime(&l, entry, 1);

    BWF_TEXTS t;
    SetSceneTakeNote(&t, entry);
    FieldText(t.tape, sizeof t.tape, tapeName ? tapeName : "", sizeof t.tape - 1);
    memcpy(t.family, t.tape, sizeof t.family);
    CleanUpString(t.scene);
    CleanUpString(t.take);
    CleanUpString(t.note);

    WriteTemplate(buffer, form);

    DESCRIPTION d = {buffer, kOffDescription};
    DescLine(&d, "dUBITS=$%08X\r\n", entry->UserBits);
    DescSceneTakeNote(&d, t);
    DescLine(&d, "dTAPE=%s\r\n", t.tape);
    DescFrameRate(&d, entry->FrameRateIndex);

    char ixmlText[4706];
    IXML x = {ixmlText, form.ixmlSize, 0};
    char mid[256], tail[2048], piece[1024];
    IxmlSpeedAndTrackHead(mid, sizeof mid, entry->FrameRateIndex, l.channels);
    IxmlTail(tail, sizeof tail, form, l, t, segment, (uint32_t)entry->TimeCode, entry->FileID);
    const int32_t tailLen = (int32_t)strlen(tail);
    const int32_t headReserve = (int32_t)strlen(mid) + tailLen;

    IxmlPut(&x, kIxmlProlog, headReserve);
    IxmlSceneTakeNote(&x, t, headReserve);
    if (StoreSafeIXMLstring(piece, sizeof piece, "TAPE", t.tape))
        IxmlPut(&x, piece, headReserve);
    IxmlPut(&x, mid, tailLen);

    char name[kTextMax], nameElement[kEscapedMax + 16];
    if (poly) {
        int32_t interleave = 0;
        // Once an element does not fit, the later ones stay out too: a shorter one behind it
        // would leave a hole in the list.
        int listFull = 0;
        for (int32_t tr = 0; tr < 24; tr++) {
            if (!IsTrackCounted(entry, cfg->trackEnable, tr))
                continue;
            interleave++;
            TrackNameText(name, tr, entry);
            if (name[0] && d.pos < kTrackLineLimit)
                DescLine(&d, "dTRK%d=%s\r\n", interleave, name);
            NameElement(nameElement, sizeof nameElement, name);
            snprintf(piece, sizeof piece,
                     "<TRACK><CHANNEL_INDEX>%d</CHANNEL_INDEX> <INTERLEAVE_INDEX>%d</INTERLEAVE_INDEX> %s",
                     tr + 1, interleave, nameElement);
            if (entry->DefaultMixMask >> tr & 1)
                PieceAdd(piece, sizeof piece, " <DEFAULT_MIX><LEVEL>%d</LEVEL></DEFAULT_MIX> ",
                         entry->DefaultMixLevel);
            PieceAdd(piece, sizeof piece, "</TRACK>\r");
            if (!listFull)
                listFull = !IxmlPut(&x, piece, tailLen);
        }
    } else {
        TrackNameText(name, track, entry);
        if (name[0])
            DescLine(&d, "dTRK%d=%s\r\n", track + 1, name);
        NameElement(nameElement, sizeof nameElement, name);
        snprintf(piece, sizeof piece, "<TRACK><CHANNEL_INDEX>%d</CHANNEL_INDEX><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>%s",
                 track + 1, nameElement);
        if (entry->DefaultMixMask >> track & 1)
            PieceAdd(piece, sizeof piece, "<DEFAULT_MIX><LEVEL>%d</LEVEL></DEFAULT_MIX>", entry->DefaultMixLevel);
        PieceAdd(piece, sizeof piece, "</TRACK>\r");
        IxmlPut(&x, piece, tailLen);
    }
    IxmlPut(&x, tail, 0);
    WriteIxml(buffer, form, x);
    WriteCommonFields(buffer, form, l);

    dprintf("BWF%s%s%s%s%d/", poly ? "P" : "M", cfg->stamp48k ? "f" : "", cfg->pullUp ? "TCup" : "",
            cfg->pullDown ? "TCdn" : "", l.bits);
    dprintf("%u ", l.fmtRate);
    return form.size;
}

int32_t ULK_MakeBWFheader(uint8_t* buffer, int32_t folderIndex, int32_t segment, int32_t bits,
                          int32_t track, uint64_t samples, const GENERIC_DIR* entry)
{
    KIV_ASSERT(buffer && entry);
    const BWF_FORM& form = kUlkForm;
    const int poly = track < 0 || track > 23;

    BWF_LAYOUT l;
    memset(&l, 0, sizeof l);
    l.bits = bits == 24 ? 24 : 16;
    l.bytesPerSample = l.bits / 8;
    const int32_t counted = CountTracks(entry, mcfg.trackEnable);
    // The header describes the channels the converter writes: all of the entry's.
    l.channels = poly ? entry->ChannelCount : 1;
    l.files = poly ? 1 : counted;
    if (poly && (counted > entry->ChannelCount || counted < 1))
        brkpt();
    l.dataBytes = samples * (uint64_t)l.channels * (uint64_t)l.bytesPerSample;
    l.rate = entry->SampleRate;
    SetStampedRate(&l, mcfg.stamp48k);
    l.timeReference = UlkTimeReference(entry);
    SetDateTime(&l, entry, 0);

    BWF_TEXTS t;
    SetSceneTakeNote(&t, entry);
    t.family[0] = '\0';
    if (folderIndex >= 0 && folderIndex < MAX_FOLDERS)
        FIELD_TEXT(t.family, folder[folderIndex].Name);
    if (gIsSarn24Disk)
        memcpy(t.tape, t.family, sizeof t.tape);
    else
        FIELD_TEXT(t.tape, entry->TransmitterName);
    char trackName[kTextMax];
    FIELD_TEXT(trackName, entry->TrackName[0]);
    const int32_t channelNumber =
        entry->ChannelNumber >= 1 && entry->ChannelNumber <= 100 ? entry->ChannelNumber : 1;

    WriteTemplate(buffer, form);

    char tc[TIMECODE_TEXT_MAX];
    GetTimeCodeString(tc, (int64_t)TimecodeAdd64(entry->TimeCode, 0, entry->SampleRate),
                      (int32_t)entry->SampleRate, entry->FrameRateIndex, ':');
    DESCRIPTION d = {buffer, kOffDescription};
    DescLine(&d, "dTC=%s\r\n", tc);
    DescLine(&d, "dUBITS=$%08X\r\n", entry->UserBits);
    DescSceneTakeNote(&d, t);
    DescFrameRate(&d, entry->FrameRateIndex);
    DescLine(&d, "dTRK%d=%s\r\n", channelNumber, trackName);

    char ixmlText[2040];
    IXML x = {ixmlText, form.ixmlSize, 0};
    char mid[256], tail[2048], piece[1024], text[kEscapedMax];
    IxmlSpeedAndTrackHead(mid, sizeof mid, entry->FrameRateIndex, l.channels);
    IxmlTail(tail, sizeof tail, form, l, t, segment, (uint32_t)entry->TimeCode, entry->FileID);
    const int32_t tailLen = (int32_t)strlen(tail);
    const int32_t headReserve = (int32_t)strlen(mid) + tailLen;

    IxmlPut(&x, kIxmlProlog, headReserve);
    IxmlSceneTakeNote(&x, t, headReserve);
    XmlText(text, kEscapedMax, t.tape, kSafeTextMax);
    snprintf(piece, sizeof piece, "<TAPE>%s</TAPE>\r", text);
    IxmlPut(&x, piece, headReserve);
    IxmlPut(&x, mid, tailLen);

    XmlText(text, kEscapedMax, trackName, kSafeTextMax);
    snprintf(piece, sizeof piece,
             "<TRACK>\r<CHANNEL_INDEX>%d</CHANNEL_INDEX>\r<INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>\r"
             "<NAME>%s</NAME>\r</TRACK>\r",
             channelNumber, text);
    IxmlPut(&x, piece, tailLen);
    IxmlPut(&x, tail, 0);
    WriteIxml(buffer, form, x);
    WriteCommonFields(buffer, form, l);
    return form.size;
}

int32_t FinishBWFfile(const char* path, int32_t headerSize, uint64_t dataBytes)
{
    KIV_ASSERT(path);
    if (headerSize < 44)
        return -1;
    FILE* f = fopen(path, "r+b");
    if (!f) {
        dprintf("FinishBWFfile: cannot open <%s>\n", path);
        return -1;
    }
    int ok = KivSeek64(f, 0, SEEK_END) == 0;
    const int64_t length = ok ? KivTell64(f) : -1;
    const uint64_t end = (uint64_t)headerSize + dataBytes;
    const uint64_t pad = dataBytes & 1;
    // The writer's count must match the file: a header that claims other sizes than the
    // file holds would hide lost or stray bytes.
    ok = ok && length >= 0 && ((uint64_t)length == end || (pad && (uint64_t)length == end + 1));
    uint8_t riffId[12] = {0}, dataId[4] = {0};
    ok = ok && KivSeek64(f, 0, SEEK_SET) == 0 && fread(riffId, 1, sizeof riffId, f) == sizeof riffId &&
         KivSeek64(f, headerSize - 8, SEEK_SET) == 0 && fread(dataId, 1, sizeof dataId, f) == sizeof dataId &&
         memcmp(riffId, "RIFF", 4) == 0 && memcmp(riffId + 8, "WAVE", 4) == 0 && memcmp(dataId, "data", 4) == 0;
    if (ok && pad && (uint64_t)length == end) {
        const uint8_t zero = 0;
        ok = KivSeek64(f, 0, SEEK_END) == 0 && fwrite(&zero, 1, 1, f) == 1;
    }
    uint32_t riff = 0, data = 0;
    RiffSizes(headerSize, dataBytes, &riff, &data);
    uint8_t field[4];
    if (ok) {
        wr4(field, riff);
        ok = KivSeek64(f, 4, SEEK_SET) == 0 && fwrite(field, 1, 4, f) == 4;
    }
    if (ok) {
        wr4(field, data);
        ok = KivSeek64(f, headerSize - 4, SEEK_SET) == 0 && fwrite(field, 1, 4, f) == 4;
    }
    if (fclose(f) != 0)
        ok = 0;
    if (!ok)
        dprintf("FinishBWFfile: <%s> is not a complete Broadcast Wave file of %" KIV_LLD " data bytes\n", path,
                (long long)dataBytes);
    return ok ? 0 : -1;
}

// Cuts the file at path to size bytes. 0, or -1.
static int CutFile(const char* path, int64_t size)
{
    FILE* f = fopen(path, "r+b");
    if (!f)
        return -1;
    int ok = KivTruncate(f, size) == 0;
    if (fclose(f) != 0)
        ok = 0;
    return ok ? 0 : -1;
}

// Appends one zero byte to the file at path. 0, or -1 (a full disk).
static int AppendZero(const char* path)
{
    FILE* f = fopen(path, "ab");
    if (!f)
        return -1;
    static const uint8_t zero = 0;
    int ok = fwrite(&zero, 1, 1, f) == 1;
    if (fclose(f) != 0)
        ok = 0;
    return ok ? 0 : -1;
}

int64_t KeepWholeFramesBWF(const char* path, int32_t headerSize, int32_t frameBytes)
{
    KIV_ASSERT(path);
    if (frameBytes <= 0)
        return -1;
    // A file that cannot be measured is left as it is: it may be whole.
    FILE* f = fopen(path, "rb");
    const int64_t length = f && KivSeek64(f, 0, SEEK_END) == 0 ? KivTell64(f) : -1;
    if (f)
        fclose(f);
    if (length < 0) {
        dprintf("<%s> could not be completed: its sizes may not match its audio\n", path);
        return -1;
    }
    if (length < (int64_t)headerSize)
        return BWF_SHORT_FILE;
    uint64_t data = (uint64_t)(length - headerSize) / (uint64_t)frameBytes * (uint64_t)frameBytes;
    // The byte behind the last whole frame is a piece of the next one, not a pad byte: the
    // pad is written anew. Cutting needs no room on the disk; the pad may find none, and
    // then the last frame goes too.
    int ok = CutFile(path, (int64_t)headerSize + (int64_t)data) == 0;
    if (ok && (data & 1) && AppendZero(path) != 0) {
        data -= (uint64_t)frameBytes;
        ok = CutFile(path, (int64_t)headerSize + (int64_t)data) == 0;
    }
    if (ok && FinishBWFfile(path, headerSize, data) == 0)
        return (int64_t)data;
    dprintf("<%s> could not be completed: its sizes may not match its audio\n", path);
    return -1;
}
