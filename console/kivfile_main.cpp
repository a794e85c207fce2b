// KivFile: gets every segment off a recorder's hard disk through the raw volume of a drive
// letter, as Broadcast Wave files.
#include "kfdisk.h"
#include "kfrun.h"

int main(int argc, char** argv)
{
    KF_Exit(KF_Main(argc, argv));
}
