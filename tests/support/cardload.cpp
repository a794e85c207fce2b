#include "cardload.h"

#include "input.h"
#include "kivmain.h"

int CardLoad(const std::string& folder)
{
    CommandFlagsReset();
    KivStrCopy(cmdFlags.inputPath, (int)sizeof cmdFlags.inputPath, folder.c_str());
    cmdFlags.listing = 1;
    int result = InitInputDisk();
    CleanupInputDisk();
    return result;
}
