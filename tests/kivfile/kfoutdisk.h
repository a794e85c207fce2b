// An output disk that fills up under KivFile. kfoutdisk.cpp, linked into a program with
// -Wl,--wrap=FILE_Write,--wrap=FILE_Close (tests/cmake/kivfile.cmake), gives the program's
// output files room for a number of bytes in all: the write that reaches the end puts its
// first bytes on the disk and fails, as a full disk does, and so does every later write;
// from then on every close fails too, as the flush of a full disk does.
#ifndef KIV_TEST_KFOUTDISK_H
#define KIV_TEST_KFOUTDISK_H

// Where a program with the wrapped file layer takes the room from (bytes); unset: no limit.
#define KFT_DISK_ROOM_ENV "KIVFILE_TEST_DISK_ROOM"

#endif
