// The pieces of kivconvert's window that need no window: the log's line ends, the progress
// percent, the option dialogs' radio and track readings, the rows of the segment list built
// from the engine's disk table, and the answers of its check boxes. They build on every
// platform, so that the native build tests them under the sanitizers.
#ifndef KIV_FRONTEND_H
#define KIV_FRONTEND_H

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// Formats into buf like the window's callbacks: a result longer than size - 1 characters is
// cut, and buf always ends in a terminator (whatever the C runtime's vsnprintf does).
void FrontFormat(char* buf, int size, const char* format, va_list args);

// The status box shows Windows line ends: every line feed becomes carriage return and line
// feed, a pair already there stays one pair, and a lone carriage return stays as it is. The
// result may be up to twice as long as the text, so it goes into a string that grows.
void FrontLogLineEnds(const char* text, std::string* out);

// The progress bar's percent (0..100) for a position against the run's maximum, the position
// capped at the maximum; -1 when the maximum is 0 (the bar is left as it is). Computed in 64
// bits, so that no maximum overflows it.
int FrontProgressPercent(uint32_t position, uint32_t maximum);

// Option dialogs: a radio group is the buttons firstId .. firstId + count - 1 for the values
// 0 .. count - 1. The button to check for a stored value, or 0 when the value is outside the
// group (then no button is checked).
int OptionRadioToCheck(int32_t value, int firstId, int count);
// The value the group's checks give: the position of the first checked button, 0 when none
// is checked.
int32_t OptionRadioFromChecks(const bool* checked, int count);

#define OPTION_TRACKS 24
// The track mask of the Track Enable boxes: bit i set when box i (track i + 1) is checked.
uint32_t OptionTracksFromChecks(const bool checked[OPTION_TRACKS]);
bool OptionTrackChecked(int32_t tracks, int track);

// One row of the segment list, as the window hands it to its tree list.
struct SEGMENT_ROW {
    int32_t level;                     // 0 folder (or a segment of an unnamed folder), 1 segment in a folder
    bool leaf;                         // true for a segment
    int32_t data;                      // the flat segment index, -1 for a folder
    std::vector<std::string> columns;  // folder: its name; segment: the six column texts
};

// The titles and pixel widths of the segment list's six columns, and the engine's property
// each segment column shows.
#define SEGMENT_COLUMNS 6
extern const char* const gSegmentColumnTitles[SEGMENT_COLUMNS];
extern const int gSegmentColumnWidths[SEGMENT_COLUMNS];
extern const char* const gSegmentColumnProperties[SEGMENT_COLUMNS];

// The rows of every loaded source in disk-table order: each folder's row, then its segments.
void SegmentListRows(std::vector<SEGMENT_ROW>* rows);

// The segment list's check callback: for a folder -1 (not handled); a negative state (or a
// row without a segment) asks for the segment's check, 1 only when its "Selected" property
// starts with '1'; state 0 deselects the segment, 1 or 2 selects it, and the state is
// returned.
int32_t SegmentCheckAnswer(bool leaf, int32_t segment, int32_t state);

#endif
