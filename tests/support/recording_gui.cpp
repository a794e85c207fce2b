/*
 * Records each call of the engine's window callbacks into the single gGui, so tests can inspect
 * the log, boxes and progress afterwards. GuiReset replaces it with a fresh instance.
 * GUIProgressUpdate can answer Stop at one chosen update.
 */
#include "recording_gui.h"

#include <cstdarg>
#include <cstdio>

#include "guicallbacks.h"

RECORDING_GUI gGui;

void GuiReset()
{
    gGui = RECORDING_GUI();
}

std::string RECORDING_GUI::LogText() const
{
    std::string all;
    for (const std::string& s : log)
        all += s;
    return all;
}

// Formats like the real front ends: into a 512-byte buffer, cut at 511 characters.
static std::string Format(const char* format, va_list args)
{
    // vsnprintf cuts longer texts and still ends the buffer with a terminator.
    char buf[512];
    vsnprintf(buf, sizeof buf, format, args);
    return buf;
}

void GUILogClear()
{
    // The clear is counted before the log is emptied, so a test can tell that a clear happened.
    gGui.logClears++;
    gGui.log.clear();
}

void GUILog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    gGui.log.push_back(Format(format, args));
    va_end(args);
}

int GUIMessageBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    gGui.messageBoxes.push_back(Format(format, args));
    va_end(args);
    // Every message box answers 1.
    return 1;
}

void GUIErrorBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    gGui.errorBoxes.push_back(Format(format, args));
    va_end(args);
}

void GUIProgressMax(KIV_PROGRESS_T maximum)
{
    gGui.maxima.push_back((unsigned long)maximum);
}

int GUIProgressUpdate(KIV_PROGRESS_T position, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    gGui.progressTexts.push_back(Format(format, args));
    va_end(args);
    gGui.positions.push_back((unsigned long)position);
    gGui.updates++;
    // With stopAtUpdate 3, updates 1 and 2 return 1, the third returns 0, and later ones return 1
    // again because updates has passed 3.
    if (gGui.stopAtUpdate > 0 && gGui.updates == gGui.stopAtUpdate)
        return 0;
    return 1;
}
