// A recording implementation of the engine's six window callbacks, for tests.
#ifndef KIV_TEST_RECORDING_GUI_H
#define KIV_TEST_RECORDING_GUI_H

#include <string>
#include <vector>

struct RECORDING_GUI {
    int logClears = 0;
    std::vector<std::string> log;          // every GUILog text, in order
    std::vector<std::string> errorBoxes;   // every GUIErrorBox text
    std::vector<std::string> messageBoxes;
    std::vector<unsigned long> maxima;     // every GUIProgressMax value
    std::vector<unsigned long> positions;  // every GUIProgressUpdate position
    std::vector<std::string> progressTexts;
    long stopAtUpdate = 0;                 // k > 0: the k-th update (1-based) answers Stop
    long updates = 0;

    std::string LogText() const;           // the log lines joined
};

// The one instance the callbacks write to. Tests reset it with GuiReset().
extern RECORDING_GUI gGui;
void GuiReset();

#endif
