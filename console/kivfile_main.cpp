// KivFile: gets every segment off a recorder's hard disk through the raw volume of a drive
// letter, as Broadcast Wave files.
#include "kfdisk.h"
#include "kfrevision.h"
#include "kfrun.h"

// The revision this executable is (the build sets it for each of them).
#ifndef KIVFILE_REVISION
#define KIVFILE_REVISION 509
#endif

int main(int argc, char** argv)
{
    KF_SelectRevision(KIVFILE_REVISION);
    KF_Exit(KF_Main(argc, argv));
}
