// Test helpers for kivconvert's windows under Wine: a WH_CBT hook that answers the modal
// dialogs and message boxes the program opens (each gets the next queued action, or is
// closed with OK or Cancel), and readers of what the windows show.
#ifndef KIV_TEST_WINUI_H
#define KIV_TEST_WINUI_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// One modal window as it came up: its caption and every static text in it.
struct MODAL_SEEN {
    std::string caption;
    std::string text;
};

typedef std::function<void(HWND)> MODAL_ACTION;

// Installs the hook for the calling thread for the life of the object. Every dialog that
// becomes active (other than `ignore`) is recorded and given the next action; with none
// queued, it is closed: Cancel when it has a Cancel button, else OK.
struct MODAL_ANSWERS {
    explicit MODAL_ANSWERS(HWND ignore = NULL);
    ~MODAL_ANSWERS();
    void Then(MODAL_ACTION action);
    std::vector<MODAL_SEEN> seen;
    std::vector<MODAL_ACTION> actions;
    HWND ignore;
    HHOOK hook;
    std::vector<HWND> answered;
};

// A posted command, as a click of the button would send it.
void PostCommand(HWND dialog, int id);
// The texts of the static controls of a window, joined by line feeds.
std::string StaticTexts(HWND window);
// Whether the window belongs to the dialog class.
bool IsDialogWindow(HWND window);

#endif
