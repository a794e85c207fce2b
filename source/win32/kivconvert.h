// The program's entry (winmain.cpp) and its run, which tests call to start the program
// in-process.
#ifndef KIV_KIVCONVERT_H
#define KIV_KIVCONVERT_H

#include "atl_standin.h"

extern CAppModule _Module;

// Builds the main window, shows it with nCmdShow and runs the message loop until the quit
// message; returns its code (0 when the window could not be made).
int Run(LPSTR lpstrCmdLine = NULL, int nCmdShow = SW_SHOWDEFAULT);

#endif
