// The fixture most engine tests start from: a fresh scratch folder made the working folder
// (the engine writes "info.txt" and "TCout.m" there), the recording window callbacks
// emptied, and the engine's loaded sources released before and after.
#ifndef KIV_TEST_SCRATCH_TEST_H
#define KIV_TEST_SCRATCH_TEST_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scratch.h"

struct ScratchTest : ::testing::Test {
    std::string dir;
    std::unique_ptr<CWD_GUARD> cwd;
    void SetUp() override;
    void TearDown() override;
};

#endif
