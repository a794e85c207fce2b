#include "kfheader.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kfbytes.h"

namespace {

const int kOffDescription = 20;
const int kOffOriginator = 276;
const int kOffDate = 340;
const int kOffTimeReference = 358;
const int kOffHistory = 622;
const int kOffFmt = 878;
const int kOffKfil = 902;
const int kKfilSize = 1130;
const int kOffIxml = 2040;
const int kIxmlSize = 2040;
const int kOffData = 4088;
const int kTrackLineLimit = 252;
const char kProgram[] = "Sarn5";

const char* const kDescRates[7] = {"23.976FF", "24", "25", "29.97FF", "29.97DF", "30FF", "30DF"};
const char* const kIxmlRates[7] = {"24000/1001", "24/1", "25/1", "30000/1001", "30000/1001", "30/1", "30/1"};

// A growing text with a fixed capacity; appends that do not fit whole are refused.
struct TEXT {
    char* p;
    int cap;
    int len;
};

int Append(TEXT* t, int reserve, const char* format, ...) KF_PRINTF(3, 4);
int Append(TEXT* t, int reserve, const char* format, ...)
{
    char piece[1024];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0 || n >= (int)sizeof piece || t->len + n + reserve > t->cap)
        return 0;
    memcpy(t->p + t->len, piece, (size_t)n);
    t->len += n;
    t->p[t->len] = '\0';
    return 1;
}

// Text as XML character data: markup as entities, Latin-1 as UTF-8, control bytes as '?'.
void Escape(char* out, size_t size, const char* text)
{
    size_t len = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        char bytes[3] = {0};
        const char* piece = bytes;
        switch (*p) {
        case '&': piece = "&amp;"; break;
        case '<': piece = "&lt;"; break;
        case '>': piece = "&gt;"; break;
        case '"': piece = "&quot;"; break;
        case '\'': piece = "&apos;"; break;
        default:
            if (*p >= 0x80) {
                bytes[0] = (char)(0xC0 | *p >> 6);
                bytes[1] = (char)(0x80 | (*p & 0x3F));
            } else {
                bytes[0] = *p < 0x20 ? '?' : (char)*p;
            }
        }
        const size_t n = strlen(piece);
        if (len + n + 1 > size)
            break;
        memcpy(out + len, piece, n);
        len += n;
    }
    out[len] = '\0';
}

int IsStandardRate(uint32_t rate)
{
    return rate == 44100 || rate == 48000 || rate == 88200 || rate == 96000 || rate == 192000;
}

// t * num / 1000, truncated, exact for every 64-bit t (1.001 and 0.999 have no exact
// binary fraction: 1000000 x 1.001 in doubles truncates to 1000999).
uint64_t Scale(uint64_t t, uint64_t num)
{
    return t / 1000 * num + t % 1000 * num / 1000;
}

uint32_t StampedRate(uint32_t rate, int stamp)
{
    if (!stamp)
        return rate;
    if (rate == 48048 || rate == 47952)
        return 48000;
    if (rate == 96096 || rate == 95904)
        return 96000;
    return rate;
}

int Counted(const KF_DIRENTRY* e, const KF_HEADER_SWITCHES* sw, int t)
{
    return sw->trackEnable[t] && (e->ChMask >> t & 1);
}

void Description(uint8_t* b, int* pos, const char* format, ...) KF_PRINTF(3, 4);
void Description(uint8_t* b, int* pos, const char* format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (n >= (int)sizeof line)
        n = (int)sizeof line - 1;
    // The description field ends where the originator begins.
    if (n > kOffOriginator - *pos)
        n = kOffOriginator - *pos;
    if (n <= 0)
        return;
    memcpy(b + *pos, line, (size_t)n);
    *pos += n;
}

void RiffSizes(uint64_t dataBytes, uint32_t* riff, uint32_t* data)
{
    const uint64_t r = dataBytes + (dataBytes & 1) + (KF_HEADER_BYTES - 8);
    *riff = r > KF_SIZE_MAX ? KF_SIZE_MAX : (uint32_t)r;
    *data = dataBytes > KF_SIZE_MAX ? KF_SIZE_MAX : (uint32_t)dataBytes;
    if (r > KF_SIZE_MAX)
        LogMessage("WARNING: %" PRIu64 " bytes of audio exceed the sizes of a RIFF file; they are set to "
                   "their largest value\n",
                   dataBytes);
}

} // namespace

uint64_t KF_TimeReference(const KF_DIRENTRY* e, const KF_HEADER_SWITCHES* sw)
{
    const int pullFrame = e->FrameRateIndex == 0 || e->FrameRateIndex == 3;
    const int up = sw->pullUp || (pullFrame && IsStandardRate(e->SampleRate));
    uint64_t t = e->TimeCode;
    if (up)
        t = Scale(t, 1001);
    if (sw->pullDown)
        t = Scale(t, 999);
    if (up && sw->pullDown)
        t = e->TimeCode;
    return t;
}

int32_t KF_MakeBWFheader(uint8_t* b, const char* tapeName, int32_t segment, int32_t bits, int32_t track,
                         const KF_DIRENTRY* e, const KF_HEADER_SWITCHES* sw)
{
    const int poly = track < 0 || track >= KF_TRACKS;
    bits = bits == 16 ? 16 : 24;
    int counted = 0;
    for (int t = 0; t < KF_TRACKS; t++)
        counted += Counted(e, sw, t);
    const int channels = poly ? counted : 1;
    const int files = poly ? 1 : counted;
    if (poly && (counted > e->ChannelCount || counted < 1))
        MarkError();
    const uint64_t dataBytes = (uint64_t)(uint32_t)e->SizeSamples * (uint64_t)channels * (uint64_t)(bits / 8);
    const uint32_t rate = e->SampleRate;
    const uint32_t fmtRate = StampedRate(rate, sw->stamp48k);
    const uint64_t timeRef = KF_TimeReference(e, sw);
    const int year = (int)(e->Date >> 16 & 0x1FFF), month = (int)(e->Date >> 8 & 0xF), day = (int)(e->Date & 0x1F);
    const int hour = (int)(e->Time >> 24 & 0x1F), minute = (int)(e->Time >> 16 & 0x3F),
              second = (int)(e->Time >> 8 & 0x3F);
    const int rateIndex = e->FrameRateIndex <= 6 ? e->FrameRateIndex : -1;

    memset(b, 0, KF_HEADER_BYTES);
    memcpy(b, "RIFF", 4);
    memcpy(b + 8, "WAVE", 4);
    memcpy(b + 12, "bext", 4);
    KF_Wr32(b + 16, 858);
    memcpy(b + kOffFmt, "fmt ", 4);
    KF_Wr32(b + kOffFmt + 4, 16);
    KF_Wr16(b + kOffFmt + 8, 1);
    memcpy(b + kOffKfil, "kfil", 4);
    KF_Wr32(b + kOffKfil + 4, kKfilSize);
    memcpy(b + kOffIxml, "iXML", 4);
    KF_Wr32(b + kOffIxml + 4, kIxmlSize);
    memset(b + kOffIxml + 8, ' ', kIxmlSize);
    memcpy(b + kOffData, "data", 4);

    char scene[17], take[9], note[33], tape[17];
    snprintf(scene, sizeof scene, "%s", e->Scene);
    snprintf(take, sizeof take, "%s", e->Take);
    snprintf(note, sizeof note, "%s", e->Note);
    snprintf(tape, sizeof tape, "%s", tapeName ? tapeName : "");

    int pos = kOffDescription;
    Description(b, &pos, "dUBITS=$%08X\r\n", e->UserBits);
    if (scene[0])
        Description(b, &pos, "dSCENE=%s\r\n", scene);
    if (take[0])
        Description(b, &pos, "dTAKE=%s\r\n", take);
    if (note[0])
        Description(b, &pos, "dNOTE=%s\r\n", note);
    if (rateIndex >= 0)
        Description(b, &pos, "dFRAMERATE=%s\r\n", kDescRates[rateIndex]);

    char xScene[120], xTake[64], xNote[200], xTape[120], xName[200];
    Escape(xScene, sizeof xScene, scene);
    Escape(xTake, sizeof xTake, take);
    Escape(xNote, sizeof xNote, note);
    Escape(xTape, sizeof xTape, tape);

    // The end of the document is put together first, so that the optional pieces before it
    // go in only while the end still fits.
    char tailText[1400];
    TEXT tail = {tailText, (int)sizeof tailText - 1, 0};
    tailText[0] = '\0';
    Append(&tail, 0, "</TRACK_LIST>\r<FILE_SET>\r<TOTAL_FILES>%d</TOTAL_FILES>\r", files);
    Append(&tail, 0, "<FAMILY_NAME>%s%03d_%s_%s</FAMILY_NAME>\r", xTape, segment, xScene, xTake);
    Append(&tail, 0, "<FAMILY_UID>%s%03d_0x%08X_0x%08X_0x%08X</FAMILY_UID>\r</FILE_SET>\r", xTape, segment,
           (uint32_t)e->TimeCode, (uint32_t)timeRef, e->FileID);
    Append(&tail, 0, "<BEXT>\r<BWF_ORIGINATOR>Brisvane %s</BWF_ORIGINATOR>\r", kProgram);
    Append(&tail, 0, "<BWF_ORIGINATION_DATE>%04d-%02d-%02d</BWF_ORIGINATION_DATE>\r", year, month, day);
    Append(&tail, 0, "<BWF_ORIGINATION_TIME>%02d-%02d-%02d</BWF_ORIGINATION_TIME>\r", hour, minute, second);
    Append(&tail, 0, "<BWF_TIME_REFERENCE_LOW>%u</BWF_TIME_REFERENCE_LOW>\r", (uint32_t)timeRef);
    Append(&tail, 0, "<BWF_TIME_REFERENCE_HIGH>%u</BWF_TIME_REFERENCE_HIGH>\r", (uint32_t)(timeRef >> 32) & 0xFFFFFF);
    Append(&tail, 0, "<BWF_VERSION>1.0</BWF_VERSION>\r");
    Append(&tail, 0, "<BWF_CODING_HISTORY>A=PCM,F=%u,W=%d,M=%d,T=%s</BWF_CODING_HISTORY>\r", rate, bits, channels,
           kProgram);
    Append(&tail, 0, "</BEXT>\r</BWFXML>\r ");

    char ixmlText[kIxmlSize + 1];
    TEXT x = {ixmlText, kIxmlSize, 0};
    Append(&x, tail.len, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<BWFXML>\r<IXML_VERSION>1.27</IXML_VERSION>\r");
    if (scene[0])
        Append(&x, tail.len, "<SCENE>%s</SCENE>\r", xScene);
    if (take[0])
        Append(&x, tail.len, "<TAKE>%s</TAKE>\r", xTake);
    if (note[0])
        Append(&x, tail.len, "<NOTE>%s</NOTE>\r", xNote);
    Append(&x, tail.len, "<TAPE>%s</TAPE>\r", xTape);
    Append(&x, tail.len, "<SPEED>\r");
    if (rateIndex >= 0)
        Append(&x, tail.len, "<TIMECODE_RATE>%s</TIMECODE_RATE>\r", kIxmlRates[rateIndex]);
    Append(&x, tail.len, "<TIMECODE_FLAG>%s</TIMECODE_FLAG>\r", rateIndex == 4 || rateIndex == 6 ? "DF" : "NDF");
    Append(&x, tail.len, "</SPEED>\r<TRACK_LIST>\r<TRACK_COUNT>%d</TRACK_COUNT>\r", channels);
    // Once a track element does not fit, the later ones stay out too, so the list has no holes.
    int listFull = 0;
    int interleave = 0;
    for (int t = 0; t < KF_TRACKS; t++) {
        if (poly ? !Counted(e, sw, t) : t != track)
            continue;
        interleave = poly ? interleave + 1 : 1;
        const char* name = e->TrackName[t];
        if (!name[0])
            continue;
        if (poly ? pos < kTrackLineLimit : 1)
            Description(b, &pos, "dTRK%d=%s\r\n", poly ? interleave : t + 1, name);
        Escape(xName, sizeof xName, name);
        if (!listFull)
            listFull = !Append(&x, tail.len,
                               "<TRACK>\r<CHANNEL_INDEX>%d</CHANNEL_INDEX>\r<INTERLEAVE_INDEX>%d</INTERLEAVE_INDEX>\r"
                               "<NAME>%s</NAME>\r</TRACK>\r",
                               t + 1, interleave, xName);
    }
    Append(&x, 0, "%s", tailText);
    memcpy(b + kOffIxml + 8, ixmlText, (size_t)x.len);

    char text[64];
    snprintf(text, sizeof text, "Brisvane %s", kProgram);
    memcpy(b + kOffOriginator, text, strlen(text));
    snprintf(text, sizeof text, "%04d-%02d-%02d%02d-%02d-%02d", year % 10000, month, day, hour, minute, second);
    memcpy(b + kOffDate, text, 18);
    snprintf(text, sizeof text, "A=PCM,F=%u,W=%d,M=%d,T=%s\r\n", rate, bits, channels, kProgram);
    memcpy(b + kOffHistory, text, strlen(text));
    KF_Wr32(b + kOffTimeReference, (uint32_t)timeRef);
    b[kOffTimeReference + 4] = (uint8_t)(timeRef >> 32);

    const uint32_t blockAlign = (uint32_t)(channels * bits / 8);
    KF_Wr16(b + kOffFmt + 10, (uint32_t)channels);
    KF_Wr32(b + kOffFmt + 12, fmtRate);
    KF_Wr32(b + kOffFmt + 16, rate * blockAlign);
    KF_Wr16(b + kOffFmt + 20, blockAlign);
    KF_Wr16(b + kOffFmt + 22, (uint32_t)bits);
    uint32_t riff = 0, data = 0;
    RiffSizes(dataBytes, &riff, &data);
    KF_Wr32(b + 4, riff);
    KF_Wr32(b + kOffData + 4, data);

    LogMessage("BWF%s%s%s%s%d/", poly ? "P" : "M", sw->stamp48k ? "f" : "", sw->pullUp ? "TCup" : "",
               sw->pullDown ? "TCdn" : "", bits);
    LogMessage("%d ", (int)KF_Rd32(b + kOffFmt + 12));
    return KF_HEADER_BYTES;
}

namespace {

// Appends one zero byte. 1, or 0 (a full disk).
int AppendZero(const char* path)
{
    FILE* f = fopen(path, "ab");
    if (!f)
        return 0;
    const uint8_t zero = 0;
    int ok = fwrite(&zero, 1, 1, f) == 1;
    if (fclose(f) != 0)
        ok = 0;
    return ok;
}

// Writes the sizes of dataBytes into the header of a file that holds them; the file must be
// one of the mirror's (RIFF/WAVE, the data chunk where the header puts it).
int WriteSizes(const char* path, uint64_t dataBytes)
{
    FILE* f = fopen(path, "r+b");
    if (!f)
        return 0;
    uint8_t riffId[12] = {0}, dataId[4] = {0}, field[4];
    int ok = fread(riffId, 1, sizeof riffId, f) == sizeof riffId && fseek(f, kOffData, SEEK_SET) == 0 &&
             fread(dataId, 1, sizeof dataId, f) == sizeof dataId && memcmp(riffId, "RIFF", 4) == 0 &&
             memcmp(riffId + 8, "WAVE", 4) == 0 && memcmp(dataId, "data", 4) == 0;
    uint32_t riff = 0, data = 0;
    RiffSizes(dataBytes, &riff, &data);
    KF_Wr32(field, riff);
    ok = ok && fseek(f, 4, SEEK_SET) == 0 && fwrite(field, 1, 4, f) == 4;
    KF_Wr32(field, data);
    ok = ok && fseek(f, kOffData + 4, SEEK_SET) == 0 && fwrite(field, 1, 4, f) == 4;
    if (fclose(f) != 0)
        ok = 0;
    return ok;
}

} // namespace

int64_t KF_FinishFile(const char* path, uint32_t frameBytes)
{
    // A file that cannot be measured is left as it is: it may be whole.
    const int64_t length = FILE_Size(path);
    if (length < 0 || frameBytes == 0)
        return -1;
    if (length < KF_HEADER_BYTES)
        return KF_SHORT_FILE;
    uint64_t data = (uint64_t)(length - KF_HEADER_BYTES) / frameBytes * frameBytes;
    // The byte behind the last whole frame is a piece of the next one, not a pad byte: the
    // pad is written anew. Cutting needs no room on the disk; the pad may find none, and
    // then the last frame goes too.
    int ok = FILE_Cut(path, KF_HEADER_BYTES + data);
    if (ok && (data & 1) && !AppendZero(path)) {
        data -= frameBytes;
        ok = FILE_Cut(path, KF_HEADER_BYTES + data);
    }
    return ok && WriteSizes(path, data) ? (int64_t)data : -1;
}
