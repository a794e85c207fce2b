// The engine's one entry, KIVmain, with the command-flags block a front end fills before
// each run and the mirror configuration the run derives from the settings.
#ifndef KIV_KIVMAIN_H
#define KIV_KIVMAIN_H

#include <cstdint>

#include "kivplatform.h"
#include "settings.h"
#include "timecode.h"

struct CMD_FLAGS {
    int32_t showUsage;
    int32_t allSwitch;
    int32_t allTracks;
    int32_t listing;      // 0 none, 1 folder list (Add source), 2 also the verbose list
    int32_t lSwitch;
    int32_t recover;
    int32_t converting;
    int32_t trackSwitch;
    int32_t convert;      // 1: Convert mode, nothing is loaded
    int32_t startFolder;
    int32_t endFolder;
    int32_t segment;
    char startTimecode[TIMECODE_TEXT_MAX];
    char endTimecode[TIMECODE_TEXT_MAX];
    char inputPath[KIV_PATH_MAX];
    char outputFolder[KIV_PATH_MAX];
    SETTINGS settings;
};

// Output file types of the mirror configuration (note: not the settings' numbering).
#define MIRROR_BWF_MONO 0
#define MIRROR_BWF_POLY 1
#define MIRROR_MP3 2
#define MIRROR_MP3_MONO 3

struct MIRROR_CONFIG {
    int32_t type;
    int32_t bits;             // 16 or 24
    int32_t rate;             // 32000, 48000, 48048 or 44100
    uint8_t trackEnable[24];  // 1 where track i+1 is converted
    int32_t stamp48k;
    int32_t pullUp;
    int32_t pullDown;
    int32_t tcOffset;         // milliseconds
};

extern CMD_FLAGS cmdFlags;
extern MIRROR_CONFIG mcfg;
extern uint64_t gMaxFileSize;   // the run's maximum output file size (transmitter files)

extern uint8_t* gIoBuffer;
extern int32_t gIoBufSize;

CMD_FLAGS* CommandFlagsReset();
// Derives mcfg (and the maximum file size) from cmdFlags.settings.
void DeriveMirrorConfig();
int KIVmain();
int TranslateCmdLineArgs(int argc, char** argv, char** envp);

#endif
