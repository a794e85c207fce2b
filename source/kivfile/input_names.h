// How the card loader finds the files of a card folder. A card comes from removable media
// whose file names may have been lowered or mixed in case on the way: "KDIR.KKK" and
// "KBLKnnnn.KIV" are matched whatever their letter case. Windows file names match that way
// by themselves; on POSIX the folder is searched (input_posix.cpp, input_win.cpp).
#ifndef KIV_INPUT_NAMES_H
#define KIV_INPUT_NAMES_H

#include <cstdint>

// Room for a wrapper file name ("KBLK" + four digits + ".KIV") and its terminator.
#define CARD_NAME_SIZE 20

// The path of `name` in folder, spelled as on the disk when only its letter case differs
// (else as given). Returns 0, or -1 when the path does not fit.
int InputCardFilePath(char* path, int size, const char* folder, const char* name);
// names[n] = the spelling of wrapper file n (0 <= n < count) in folder, "" where there is
// none. Returns 0, or -1 when the folder cannot be searched.
int InputWrapperNames(const char* folder, char (*names)[CARD_NAME_SIZE], int count);
// 1 for a regular file (its size in *size), 0 when there is none, -1 when it cannot be
// looked at.
int InputFileSize(const char* path, int64_t* size);

#endif
