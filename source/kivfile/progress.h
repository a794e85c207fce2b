// Progress of a conversion run: bytes of output done against the run's estimated total,
// one item per segment, scaled into the window's progress bar (below 65536). The window's
// answer to a progress update is where a Stop request reaches the engine.
#ifndef KIV_PROGRESS_H
#define KIV_PROGRESS_H

#include <cstdint>

// Starts a run's progress: done 0, no item, the total scaled by a power of two below 65536
// and handed to the window as its maximum. A negative total counts as 0.
void ProgressStart(int64_t total, const char* units);
// Starts an item (one segment) of the given size (negative counts as 0) and logs its name.
void ProgressItemStart(const char* name, int64_t bytes);
// Adds the item's size to what is done, never past the total.
void ProgressItemEnd();
// Shows the item at the given position (clamped to the item). Returns 1 to go on, or 0 when
// the user asked to stop; "Aborted by user" has then been reported.
int32_t ProgressItemPosition(int64_t bytes);
// value with the run's units, e.g. "1.5MB", cut to capacity.
void BytesToHuman(int64_t value, char* out, int32_t capacity);

#endif
