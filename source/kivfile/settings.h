// The user's conversion options, their defaults, their settings file ("kivconvert.ini" and
// any other .ini the user loads or saves) and the captions of the six option buttons.
#ifndef KIV_SETTINGS_H
#define KIV_SETTINGS_H

#include <cstdint>

#include "kivplatform.h"

struct SETTINGS {
    int32_t outtype;    // 0 BWF poly, 1 BWF mono, 2 MP3, 3 MP3 mono
    int32_t polylimit;  // 0 none, 1..4: 2, 4, 6, 8 channels (shown only)
    int32_t bitdepth;   // 0 16-bit, 1 24-bit
    int32_t force48k;   // 1: stamp 48048 Hz files as 48000
    int32_t timecode;   // 0 pull-up, 1 normal, 2 pull-down
    int32_t outname;    // file name style 0..5
    int32_t tracks;     // bit i = track i+1; 0xFFFFFF all
    int32_t src;        // 0 32000, 1 48000, 2 48048, 3 44100
    int32_t filesize;   // 0 4GB, 1 2GB, 2 1GB, 3 600MB
    int32_t tcoffset;   // milliseconds, signed
    char outpath[KIV_PATH_MAX];
};

#define SETTINGS_ALL_TRACKS 0xFFFFFF

void SettingsInit(SETTINGS* p);
int SettingsSave(SETTINGS* p, const char* filename);
int SettingsLoad(SETTINGS* p, const char* filename);
int SettingsLoadSave(SETTINGS* p, const char* filename, int save);
void SettingsLoadDefault(SETTINGS* p);
void SettingsSaveDefault(SETTINGS* p);
void SettingsLoadSaveDefault(SETTINGS* p, int save);
// The default settings file's path in buf, or NULL when there is none.
char* SettingsDefaultPath(char* buf, int size);
void SettingsSetOutPath(SETTINGS* p, const char* path);
char* SettingsButtonText(SETTINGS* p, int button, char* buf, int size);

#endif
