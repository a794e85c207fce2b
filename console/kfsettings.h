// The run settings of the recovery tool: set once from the command line, read by every
// other module.
#ifndef KF_SETTINGS_H
#define KF_SETTINGS_H

#include <cstdint>

#include "kfdisk.h"

enum KF_MODE { KF_MODE_FOLDER = 0, KF_MODE_LIST = 1, KF_MODE_VERBOSE = 2, KF_MODE_SCAN = 3 };

struct KF_SETTINGS {
    char drive;
    int bits16;
    int poly;
    int stamp48k;
    uint8_t trackEnable[KF_TRACKS];
    int allTracks;
    int pullUp;
    int pullDown;
    int frameRateIndex;
    int namePrefix;
    int linear;
    int mode;
    int startFolder;
    int endFolder;
    int recover;
    int search;
    int geometry;
    uint32_t dumpCount;
    int folderDump;
    int tracks;         // 24, or 16 for the earlier revisions
    volatile int running; // the mirror cancels a segment while it is clear
};

extern KF_SETTINGS gRun;

// The defaults of a run.
void KF_ResetSettings(void);

#endif
