// Linked into second copies of the decoder's, the resampler's and the converter's tests
// (tests/cmake/vectorpath.cmake): they run on the portable arithmetic even where the
// processor has the wide path.
#include <gtest/gtest.h>

#include "vectorpath.h"

namespace {

[[maybe_unused]] const int32_t gSelected = KivSelectVectorPath(KIV_VECTOR_PORTABLE);

TEST(PortablePath, IsTheOneInUse)
{
    EXPECT_EQ(KivVectorPath(), KIV_VECTOR_PORTABLE);
}

}  // namespace
