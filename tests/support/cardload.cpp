/*
 * Runs the disk loader on a card folder with reset command flags, then closes its files, and reads
 * the loaded segment list back through DiskSegmentProperty.
 */
#include "cardload.h"

#include "disk.h"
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

std::vector<std::string> CardSegmentList(const std::vector<const char*>& properties)
{
    std::vector<std::string> out;
    for (int i = 0; i < DiskSegmentCount(); i++) {
        std::string line;
        // Every property is followed by "|", the last one too.
        for (const char* p : properties)
            line += std::string(DiskSegmentProperty(i, p)) + "|";
        out.push_back(line);
    }
    return out;
}
