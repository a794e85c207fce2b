// The sound report of a conversion run: "SoundReport_<folder>.csv" in the run's output
// sub-folder, one line per converted segment with its number, file, channels, frame rate,
// start timecode, user bits, duration, output rate, scene, take, note and track names.
// Cells holding a comma, a double quote or a line break are quoted, so columns never shift.
#ifndef KIV_SOUNDREPORT_H
#define KIV_SOUNDREPORT_H

#include <cstdint>
#include <cstdio>

#include "disk.h"

// The open report; NULL while none is open.
extern FILE* srfile;

// Creates "<outputFolder>/<folderName>/SoundReport_<folderName>.csv" (emptied when it exists)
// and writes the banner and the column heads. Returns 0, or -1 after reporting
// "could not open <path> for writing" (the run goes on without report lines).
int32_t OpenSoundReportFile(const char* outputFolder, const char* folderName);
// Adds the segment's line. folderName names its files; outRate is the rate written.
// Returns 0 (also while no report is open), -1 when the line could not be written.
int32_t AppendSoundReportFile(const char* folderName, int32_t unused, const GENERIC_DIR* segment,
                              int32_t outRate);
// Closes the report. Returns 0, -1 when it could not be written completely.
int32_t CloseSoundReportFile();

#endif
