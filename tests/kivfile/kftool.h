// Runs the KivFile program of the build as a user would, with drive X: naming a disk image,
// and reads back what it wrote. Natively the drive is named through KIVFILE_DRIVE_X; under
// Wine drive X's raw device is a link (made by the test set-up) to one fixed image path.
#ifndef KIV_TEST_KFTOOL_H
#define KIV_TEST_KFTOOL_H

#include <cstdint>
#include <string>
#include <vector>

#include "scratch.h"

struct KF_TOOL_RESULT {
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Where the image of drive X must be written for the next run.
std::string KFT_DriveImagePath();
// Runs KivFile (or the earlier revision's KivFile_505, _506, _508) with the arguments
// (already split) in folder dir, the image at KFT_DriveImagePath() as the drive of the
// first argument. With a list of bad sectors (kffaults.h) the revision's program runs over
// a volume on which they cannot be read; with a room in bytes (kfoutdisk.h) its output files
// are written to a disk that fills up there.
KF_TOOL_RESULT KFT_Run(const std::string& dir, const std::vector<std::string>& args, int revision = 509,
                       const std::string& badSectors = "", const std::string& diskRoom = "");

// Text as written, line ends as "\n".
std::string KFT_ReadText(const std::string& path);
// The files below dir, as relative paths with '/', sorted.
std::vector<std::string> KFT_ListFiles(const std::string& dir);

#endif
