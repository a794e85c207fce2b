/*
 * Keeps one run's progress in file-level state: the units, total, bytes done, the current item's
 * name and size, and a power-of-two factor. ProgressStart resets it all and scales the total into
 * the bar's range; then, for each item, ProgressItemStart sets it, ProgressItemPosition shows
 * done-plus-position divided by the factor, and ProgressItemEnd adds the item's size to what is
 * done.
 */
#include "progress.h"

#include <cstring>

#include "bytes.h"
#include "diag.h"
#include "guicallbacks.h"
#include "kivplatform.h"

#define PROGRESS_BAR_LIMIT 65536

static char ProgressUnits[64] = "";
static int64_t ProgressBytesTotal = 0;
static int64_t ProgressBytesDone = 0;
static char ProgressItemName[KIV_PATH_MAX] = "";
static int64_t ProgressItemBytesTotal = 0;
// 64 bits: totals of 2^47 bytes and more need a factor beyond 32 bits. Never 0, so a
// position reported before the first ProgressStart divides safely.
static int64_t ProgressFactor = 1;

void ProgressStart(int64_t total, const char* units)
{
    KivStrCopy(ProgressUnits, sizeof ProgressUnits, units ? units : "");
    if (total < 0)
        total = 0;
    ProgressBytesDone = 0;
    ProgressBytesTotal = total;
    ProgressItemName[0] = '\0';
    ProgressItemBytesTotal = 0;
    ProgressFactor = 1;
    int64_t maximum = total;
    // Halves until below the limit; a total of 200000 becomes 100000, then 50000, giving factor 4.
    while (maximum >= PROGRESS_BAR_LIMIT) {
        maximum /= 2;
        ProgressFactor *= 2;
    }
    GUIProgressMax((KIV_PROGRESS_T)maximum);
}

void ProgressItemStart(const char* name, int64_t bytes)
{
    ProgressItemBytesTotal = bytes < 0 ? 0 : bytes;
    KivStrCopy(ProgressItemName, sizeof ProgressItemName, name ? name : "");
    iprintf("%s\n", ProgressItemName);
}

void ProgressItemEnd()
{
    ProgressBytesDone += ProgressItemBytesTotal;
    if (ProgressBytesDone > ProgressBytesTotal)
        ProgressBytesDone = ProgressBytesTotal;
}

int32_t ProgressItemPosition(int64_t bytes)
{
    KIV_ASSERT(ProgressFactor != 0);
    if (bytes > ProgressItemBytesTotal)
        bytes = ProgressItemBytesTotal;
    if (bytes < 0)
        bytes = 0;
    int64_t current = ProgressBytesDone + bytes;
    if (current > ProgressBytesTotal)
        current = ProgressBytesTotal;
    char done[64], total[64];
    BytesToHuman(current, done, sizeof done);
    BytesToHuman(ProgressBytesTotal, total, sizeof total);
    // current never exceeds the total, so current / ProgressFactor stays within the maximum given
    // to the window.
    if (GUIProgressUpdate((KIV_PROGRESS_T)(current / ProgressFactor), "%s (%s of %s)", ProgressItemName, done,
                          total))
        return 1;
    eprintf("Aborted by user\n");
    return 0;
}

void BytesToHuman(int64_t value, char* out, int32_t capacity)
{
    KIV_ASSERT(out);
    // Uses the units of the latest ProgressStart.
    NumToKMGstring(out, capacity, value, ProgressUnits);
}
