// The six functions through which the engine talks to the window that drives it.
// The engine only declares them; every front end (and the test harness) defines them.
// Each formats its text into its own 512-byte buffer (at most 511 characters).
#ifndef KIV_GUICALLBACKS_H
#define KIV_GUICALLBACKS_H

#include <cstdint>

#ifdef _WIN32
typedef uint32_t KIV_PROGRESS_T;
#else
typedef unsigned long KIV_PROGRESS_T;
#endif

void GUILogClear();
void GUILog(const char* format, ...);
int GUIMessageBox(const char* format, ...);
void GUIErrorBox(const char* format, ...);
void GUIProgressMax(KIV_PROGRESS_T maximum);
// Returns 0 once the user has asked to stop, anything else to go on.
int GUIProgressUpdate(KIV_PROGRESS_T position, const char* format, ...);

#endif
