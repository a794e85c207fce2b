/*
 * Holds the fixed table of revision traits and gRev, the row that the rest of the program reads;
 * row 3, revision 509, is the default.
 */
#include "kfrevision.h"

namespace {

// The fields follow KF_REVISION's order. 505 and 506 differ only in firstHeaderLoose and
// scanByCapacity.
const KF_REVISION kRevisions[] = {
    {505, "KFPC-x5.05", 16, 1, 0, KF_ORDER_ALWAYS_BOTH, KF_ORDER_ALWAYS_BOTH, 70735, 8192, 499999, 1, 1, 1, 1, 1, 1,
     1, 1, 1},
    {506, "KFPC-x5.06", 16, 1, 0, KF_ORDER_ALWAYS_BOTH, KF_ORDER_ALWAYS_BOTH, 70735, 8192, 499999, 1, 0, 0, 1, 1, 1,
     1, 1, 1},
    {508, "KFPC-x5.08", 16, 1, 1, KF_ORDER_MARKER, KF_ORDER_MARKER, 32896, 256, 499999, 0, 0, 0, 0, 0, 1, 0, 1, 1},
    {509, "509", 24, 0, 1, KF_ORDER_DETECT, KF_ORDER_DETECT, 65664, 256, 599999, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

} // namespace

const KF_REVISION* gRev = &kRevisions[3];

void KF_SelectRevision(int number)
{
    // The reset comes first, so an unknown number gives 509 even after an earlier selection.
    gRev = &kRevisions[3];
    for (const KF_REVISION& r : kRevisions)
        if (r.number == number)
            gRev = &r;
}
