// The platform under the disk recovery tool: the raw volume of a drive letter (open, lock,
// unlock, dismount, geometry and media-type records, positioned reads), page-aligned memory
// for the sector buffer, and the output files and folders. Windows goes to the kernel
// (kfvolume_win.cpp); POSIX reads the block device or disk image that the environment names
// for the letter, KIVFILE_DRIVE_<letter> (kfvolume_posix.cpp). Everything above this layer
// is the same on both.
#ifndef KF_VOLUME_H
#define KF_VOLUME_H

#include <cstddef>
#include <cstdint>

typedef intptr_t KF_HANDLE;
#define KF_BAD_HANDLE ((KF_HANDLE)-1)

// C linkage, so that one name stands for each operation at link time: the tests put a disk
// with bad sectors under the tool by wrapping the seek and the read there.
extern "C" {

// The system's geometry record as bytes: cylinders (64 bits), media type, tracks per cylinder,
// sectors per track, bytes per sector (32 bits each), little-endian.
#define KF_GEOMETRY_RECORD 24

// Opens the volume of "\\.\X:" for reading; shareWrite also lets others write (the geometry
// report). KF_BAD_HANDLE on failure, the reason in VOL_LastError.
KF_HANDLE VOL_Open(const char* volumePath, int shareWrite);
int VOL_Lock(KF_HANDLE h);
int VOL_Unlock(KF_HANDLE h);
int VOL_Dismount(KF_HANDLE h);
// Fills one geometry record; 1 on success.
int VOL_Geometry(KF_HANDLE h, uint8_t* record);
// Fills up to capacity bytes with media-type records; the bytes returned, 0 on failure.
uint32_t VOL_MediaTypes(KF_HANDLE h, uint8_t* records, uint32_t capacity);
// Sets the byte position from the start; 1 on success.
int VOL_Seek(KF_HANDLE h, uint64_t position);
// Reads up to n bytes at the position; the bytes read (0 on failure).
uint32_t VOL_Read(KF_HANDLE h, uint8_t* buffer, uint32_t n);
// The volume's size in bytes, 0 when the system does not tell it.
uint64_t VOL_Size(KF_HANDLE h);
// The system's error code of the last failed operation.
int VOL_LastError(void);

// Committed read-write pages, or NULL.
uint8_t* VOL_AllocPages(size_t size);

// Output files: created anew for reading and writing, not shared.
KF_HANDLE FILE_Create(const char* path);
// Bytes written, or -1.
int64_t FILE_Write(KF_HANDLE h, const uint8_t* buffer, uint32_t n);
int FILE_Close(KF_HANDLE h);
int FILE_Delete(const char* path);
// The length of a closed file in bytes, -1 when there is none.
int64_t FILE_Size(const char* path);
// Cuts a closed file to size bytes; 1 on success.
int FILE_Cut(const char* path, uint64_t size);
// Creates a folder; one that exists already is no failure. 1 on success.
int DIR_Create(const char* path);

} // extern "C"

#endif
