// Card folders under a limit of open files, as `ulimit -n 256` sets it: 1100 wrapper files
// map and read correctly, and an open that fails because the limit is reached is reported
// as a failure, never taken for the end of the wrapper files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cardfolder.h"
#include "cardload.h"
#include "disk.h"
#include "input.h"
#include "recording_gui.h"
#include "scratch.h"
#include "scratch_test.h"

namespace {

struct LimitTest : ScratchTest {
    rlimit saved;
    std::vector<int> held;  // descriptors taken to exhaust the limit
    void SetUp() override
    {
        ScratchTest::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit low = saved;
        low.rlim_cur = 256;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    void TearDown() override
    {
        Release();
        setrlimit(RLIMIT_NOFILE, &saved);
        ScratchTest::TearDown();
    }
    void Exhaust()
    {
        for (;;) {
            int fd = open("/dev/null", O_RDONLY);
            if (fd < 0)
                break;
            held.push_back(fd);
        }
        ASSERT_EQ(errno, EMFILE);
    }
    void Release()
    {
        for (int fd : held)
            close(fd);
        held.clear();
    }
};

TEST_F(LimitTest, ElevenHundredWrapperFiles)
{
    CARD_SPEC card = CardSampleRecorder();
    card.wrapperBytes.clear();
    // Sizes of 1 to 3 sectors so that each file starts at its own kind of LBA; a 1101st file
    // lies beyond the numbers a card can use.
    uint32_t sectors = 0;
    for (int n = 0; n <= 1100; n++) {
        card.wrapperBytes.push_back((uint32_t)(n % 3 + 1) * 512);
        if (n < 1100)
            sectors += n % 3 + 1;
    }
    std::string path = JoinPath(dir, "card");
    std::filesystem::create_directories(path);
    ASSERT_TRUE(CardWrite(path, card));

    ASSERT_EQ(CardLoad(path), INPUT_OK);
    EXPECT_EQ(OpenWrapperFiles(), 1100);
    uint8_t buf[3 * CARD_SECTOR];
    const uint32_t start = card.audStartLBA;
    for (uint32_t lba = start; lba < start + sectors; lba++) {
        ASSERT_EQ(ReadSectors(buf, lba, 1), 1) << lba;
        ASSERT_EQ(CardSectorLBA(buf), (long long)lba);
    }
    // Backwards, every read in another file than the one before.
    for (uint32_t lba = start + sectors; lba-- > start;) {
        ASSERT_EQ(ReadSectors(buf, lba, 1), 1) << lba;
        ASSERT_EQ(CardSectorLBA(buf), (long long)lba);
    }
    EXPECT_EQ(ReadSectors(buf, start + sectors, 1), READ_LBA_NOT_FOUND);
}

TEST_F(LimitTest, ExhaustedHandlesAreFailures)
{
    CARD_SPEC card = CardSampleRecorder();
    std::string path = JoinPath(dir, "card");
    std::filesystem::create_directories(path);
    ASSERT_TRUE(CardWrite(path, card));
    ASSERT_EQ(CardLoad(path), INPUT_OK);
    ASSERT_EQ(OpenWrapperFiles(), 4);  // mapped, none of them open yet
    uint8_t buf[CARD_SECTOR];

    // Results are only looked at once the handles are back: a failing check needs some.
    Exhaust();
    int readMapped = ReadSectors(buf, card.audStartLBA + 350, 1);
    CloseWrapperFiles();
    int mapAgain = OpenWrapperFiles();
    int readUnmapped = ReadSectors(buf, card.audStartLBA, 1);
    int reload = CardLoad(path);
    Release();

    // The mapped file cannot be opened; the folder cannot be searched: failures both, not
    // a card whose wrapper files end there.
    EXPECT_EQ(readMapped, READ_FILE_FAILED);
    EXPECT_EQ(mapAgain, -1);
    EXPECT_EQ(readUnmapped, READ_NO_WRAPPER_FILES);
    EXPECT_EQ(reload, INPUT_OPEN_FAILED);
    ASSERT_EQ(gGui.errorBoxes.size(), 4u);
    for (const std::string& box : gGui.errorBoxes)
        EXPECT_NE(box.find("failed (Too many open files)"), std::string::npos) << box;
    EXPECT_EQ(DiskSegmentCount(), 4);
    ASSERT_EQ(ReadSectors(buf, card.audStartLBA + 350, 1), 1);
    EXPECT_EQ(CardSectorLBA(buf), (long long)(card.audStartLBA + 350));
}

}  // namespace
