// A disk with bad sectors under KivFile. kffaults.cpp, linked into a program with
// -Wl,--wrap=VOL_Seek,--wrap=VOL_Read (tests/cmake/kivfile.cmake), makes every read of the
// volume that covers a listed sector fail, or stop short in front of it, as a worn disk does.
// Sectors are the volume's own (the image file's sector numbers).
#ifndef KIV_TEST_KFFAULTS_H
#define KIV_TEST_KFFAULTS_H

#include <string>

// Where a program with the wrapped volume takes its list from: "1200,1300s" lets a read over
// sector 1200 bring nothing and one over sector 1300 only the bytes in front of it.
#define KFT_BAD_SECTORS_ENV "KIVFILE_TEST_BAD_SECTORS"

// Sets the list of this process (same form); "" clears it.
void KFT_SetBadSectors(const std::string& list);

#endif
