// The program's module object and its run: the main window and its message loop.
#include "kivconvert.h"

#include "maindlg.h"

CAppModule _Module;

int Run(LPSTR lpstrCmdLine, int nCmdShow)
{
    (void)lpstrCmdLine;  // the command line is not read
    CMessageLoop theLoop;
    _Module.AddMessageLoop(&theLoop);

    CMainDlg dlgMain;
    if (dlgMain.Create(NULL) == NULL) {
        ATLTRACE("Main dialog creation failed!\n");
        _Module.RemoveMessageLoop();
        return 0;
    }
    dlgMain.ShowWindow(nCmdShow);

    const int nRet = theLoop.Run();
    _Module.RemoveMessageLoop();
    return nRet;
}
