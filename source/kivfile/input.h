// Card folder input: loads a card folder ("KDIR.KKK" and its "KBLKnnnn.KIV" wrapper files)
// into a slot of the disk table, reads the card's audio area by LBA through the wrapper
// files, and cleans up after each engine run. Owns the loader's globals: the open directory
// file, the wrapper-file map and the byte-order state of the source being read.
#ifndef KIV_INPUT_H
#define KIV_INPUT_H

#include <cstdint>
#include <cstdio>

#include "disk.h"
#include "kivplatform.h"

#define INPUT_SECTOR_SIZE 512
#define MAX_WRAPPER_FILES 1100

// Results of InitInputDisk.
#define INPUT_OK 1
#define INPUT_FAILED (-1)            // table full, path too long, bad sector 0, out of memory
#define INPUT_NO_WRAPPER_FILES (-2)
#define INPUT_OPEN_FAILED (-5)       // "KDIR.KKK" does not open
#define INPUT_TOO_MANY_SEGMENTS (-6) // RAW_SEGMENT_COUNT above 512
#define INPUT_NO_DIR_MEMORY (-7)

// Results of ReadSectors besides a sector count.
#define READ_NO_WRAPPER_FILES (-1)
#define READ_LBA_NOT_FOUND (-2)
#define READ_FILE_FAILED (-3)        // the wrapper file holding the LBA could not be opened or read

extern FILE* gDirFile;                          // "KDIR.KKK" while a source is being read
extern char gWrapperFilesPath[KIV_PATH_MAX];    // folder whose wrapper files ReadSectors reads
extern int gOpenWFileCount;                     // wrapper files mapped, 0 when none
extern int gEndianSwap;                         // 1: the card's records are field-reversed
extern int16_t gIsSarn24Disk;                   // 1: recorder disk in its own layout; 0: word-swapped or transmitter

// Loads the folder named by cmdFlags.inputPath into the slot that holds that path, or the
// first free slot. Returns INPUT_OK or a negative INPUT_* code; on failure the table is left
// as it was. Expects the previous load cleaned up (CleanupInputDisk).
int InitInputDisk();
// Reads sector 0 of gDirFile, decides the family and byte order and converts it into out.
// 1 for a known family; -1 when sector 0 is short; -2 for an unknown magic or family that
// cannot be read.
int ReadDiskInfoSector(GENERIC_DISKINFO* out);
// Maps the wrapper files of gWrapperFilesPath (KBLK0000.KIV onwards, without a gap) onto
// consecutive LBAs from the working disk's AUDstartLBA. Files are found by existence and
// opened on demand by ReadSectors. Returns the number mapped, or -1 when the folder could
// not be searched.
int OpenWrapperFiles();
// Reads `count` sectors from `lba` of the audio area into buf (count x 512 bytes). Returns
// the number of whole sectors read, which stops at the end of the wrapper file holding lba,
// or READ_NO_WRAPPER_FILES, READ_LBA_NOT_FOUND, READ_FILE_FAILED.
int ReadSectors(unsigned char* buf, unsigned int lba, int count);
int BOO_ReadSectorsPacked(int ignored, int lba, int count, unsigned short* buf);
// Closes the open wrapper file and forgets the map; ReadSectors maps them again on demand.
void CloseWrapperFiles();
// Reads working folder record folderNum (a transmitter card: copy 0 or 1 of its folder
// area). Negative when it could not be read.
int ReadFolder(int folderNum, int copy);
void CleanupInputDisk();
void CleanupMirrorCodecs();

// Reads `count` sectors of the directory file standing for medium sectors lba onwards into
// buf. Returns the number of whole sectors read (fewer at the end of the file), or -1 when
// lba lies before the file's first sector, the file is not open or the seek fails.
int ReadDirFileSectors(uint64_t lba, int count, uint8_t* buf);

// The transmitter converter's codec clean-up (nothing to release).
void ULK_CleanupMirrorCodecs();

#endif
