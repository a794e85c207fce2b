/*
 * SetUp makes the per-test folder and enters it before it clears the window recording and engine
 * state; TearDown releases the engine state while still inside the folder, then restores the
 * working folder.
 */
#include "scratch_test.h"

#include "diag.h"
#include "disk.h"
#include "input.h"
#include "recording_gui.h"

static void ReleaseEngineState()
{
    CleanupInputDisk();
    CleanupDebugStuff();
    DiskResetAll();
}

void ScratchTest::SetUp()
{
    dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    cwd.reset(new CWD_GUARD(dir));
    GuiReset();
    ReleaseEngineState();
}

void ScratchTest::TearDown()
{
    ReleaseEngineState();
    cwd.reset();
}
