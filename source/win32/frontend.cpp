/*
 * Turns the window's inputs into plain values and text with no window involved. Most functions are
 * pure conversions. SegmentListRows and SegmentCheckAnswer read the engine's disk table by flat
 * segment index, and SegmentCheckAnswer also writes a segment's "Selected" property.
 */
#include "frontend.h"

#include <cstdio>

#include "disk.h"

void FrontFormat(char* buf, int size, const char* format, va_list args)
{
    if (size <= 0)
        return;
    // Cleared first, so the buffer reads as empty if formatting writes nothing.
    buf[0] = '\0';
    vsnprintf(buf, (size_t)size, format, args);
    buf[size - 1] = '\0';
}

void FrontLogLineEnds(const char* text, std::string* out)
{
    out->clear();
    for (const char* c = text; *c; c++) {
        // Example: "a\r\nb\n" gives "a\r\nb\r\n", because the '\r' is skipped and its '\n' adds
        // both. A trailing '\r' sees the terminator in c[1] and is kept.
        if (c[0] == '\r' && c[1] == '\n')
            continue;  // the line feed that follows makes the pair
        if (*c == '\n')
            out->append("\r\n");
        else
            out->push_back(*c);
    }
}

int FrontProgressPercent(uint32_t position, uint32_t maximum)
{
    if (maximum == 0)
        return -1;
    // Example: position 5 against maximum 3 is capped to 3, giving 100.
    const uint64_t p = position < maximum ? position : maximum;
    return (int)(p * 100u / maximum);
}

int OptionRadioToCheck(int32_t value, int firstId, int count)
{
    // Example: value 2, firstId 1000, count 6 gives 1002; value 6 or -1 gives 0.
    return value >= 0 && value < count ? firstId + value : 0;
}

int32_t OptionRadioFromChecks(const bool* checked, int count)
{
    for (int i = 0; i < count; i++)
        if (checked[i])
            return i;
    return 0;
}

uint32_t OptionTracksFromChecks(const bool checked[OPTION_TRACKS])
{
    uint32_t mask = 0;
    // Example: boxes 0 and 23 checked give 0x800001.
    for (int i = 0; i < OPTION_TRACKS; i++)
        if (checked[i])
            mask |= 1u << i;
    return mask;
}

bool OptionTrackChecked(int32_t tracks, int track)
{
    // The range test comes first, so the shift count stays within 0..23. The cast makes a negative
    // mask shift without sign extension.
    return track >= 0 && track < OPTION_TRACKS && ((uint32_t)tracks >> track & 1u);
}

// These three arrays are parallel: index c holds one column's title, width and the property its
// text comes from.
const char* const gSegmentColumnTitles[SEGMENT_COLUMNS] = {"Segment", "Transmitter", "Start", "End", "Length", "Location"};
const int gSegmentColumnWidths[SEGMENT_COLUMNS] = {140, 70, 80, 80, 60, 220};
const char* const gSegmentColumnProperties[SEGMENT_COLUMNS] = {"Name", "Transmitter", "Start", "End", "Duration", "Location"};

void SegmentListRows(std::vector<SEGMENT_ROW>* rows)
{
    rows->clear();
    const int n = DiskSegmentCount();
    const FOLDER* lastFolder = NULL;
    for (int i = 0; i < n;) {
        DISK* d = NULL;
        FOLDER* f = NULL;
        int folderNum = 0, segNum = 0;
        if (!DiskSegmentByIndex(i, &d, &f, &folderNum, &segNum)) {
            i++;  // the count and the walk disagree: never spin on one index
            continue;
        }
        SEGMENT_ROW row;
        // Example: segments 0 and 1 in folder A and segment 2 in folder B give the rows A, 0, 1,
        // B, 2. Folders are compared by pointer, so a folder that appears again after another one
        // gets a second heading row.
        if (f != lastFolder) {
            // The folder's row first; the same segment comes again in the next round.
            row.level = 0;
            row.leaf = false;
            row.data = -1;
            row.columns.push_back(DiskSegmentProperty(i, "Folder"));
            lastFolder = f;
        } else {
            row.leaf = true;
            row.data = i;
            // A segment is indented under its folder only when the folder's name is non-empty.
            row.level = DiskSegmentProperty(i, "Folder")[0] != '\0' ? 1 : 0;
            for (int c = 0; c < SEGMENT_COLUMNS; c++)
                row.columns.push_back(DiskSegmentProperty(i, gSegmentColumnProperties[c]));
            i++;
        }
        rows->push_back(row);
    }
}

int32_t SegmentCheckAnswer(bool leaf, int32_t segment, int32_t state)
{
    if (!leaf)
        return -1;
    if (state < 0 || segment < 0)
        return DiskSegmentProperty(segment, "Selected")[0] == '1' ? 1 : 0;
    // The property holds "0" or "1". State 2 is stored as "1" but returned unchanged.
    DiskSegmentPropertySet(segment, "Selected", state == 0 ? "0" : "1");
    return state;
}
