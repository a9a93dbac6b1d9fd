// The desktop options file beside settings.ini: what it accepts, what it refuses, when it is
// written and how.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "audio/play_clock.h"
#include "app/desktop_options.h"
#include "support/ogg_fixture.h"

namespace {

class DesktopOptions : public ::testing::Test {
protected:
    void SetUp() override { cwd.reset(new TChdir(dir.path())); }
    void TearDown() override
    {
        cwd.reset();
        setCalibrationOffset(0);
        loadDesktopOptions();  // no file here: the snapshot back at the default
    }
    TTempDir dir;
    std::unique_ptr<TChdir> cwd;
};

TEST_F(DesktopOptions, LoadsWhatItCanAndFallsBackToTheDefault)
{
    struct TCase {
        const char* text;  // null: no file at all
        int result;
        int offset;
    };
    const TCase cases[] = {
        {nullptr, 0, 0},
        {"calibration = 30\n", 0, 30},
        {"# comment\n\n  CALIBRATION=-45  \r\n", 0, -45},
        {"calibration = 500\n", 0, 500},
        {"calibration = -500", 0, -500},
        {"calibration = 501\n", -2, 0},           // refused: outside -500..500
        {"calibration = -90000000000\n", -1, 0},  // not an int at all
        {"calibration = 12ms\n", -1, 0},
        {"calibration\n", -1, 0},
        {"calibration = 40\nvolume = 3\n", -1, 0},  // damaged: a line that is not ours
        {"\x89PNG\r\n\x1a\n\x01\x02garbage", -1, 0},
        {"calibration = \n", -1, 0},
        // The ends of the 32- and 64-bit ranges and a step past each: refused or damaged.
        {"calibration = -2147483648\n", -2, 0},
        {"calibration = 2147483647\n", -2, 0},
        {"calibration = -2147483649\n", -1, 0},
        {"calibration = 2147483648\n", -1, 0},
        {"calibration = -9223372036854775808\n", -1, 0},
        {"calibration = 9223372036854775807\n", -1, 0},
        {"calibration = 9223372036854775808\n", -1, 0},
    };
    for (const TCase& c : cases) {
        unlink("options.ini");
        if (c.text) {
            ASSERT_TRUE(writeBytes(dir.file("options.ini"), c.text));
        }
        setCalibrationOffset(77);  // whatever the last run left
        EXPECT_EQ(loadDesktopOptions(), c.result) << (c.text ? c.text : "(no file)");
        EXPECT_EQ(calibrationOffset(), c.offset) << (c.text ? c.text : "(no file)");
        EXPECT_FALSE(desktopOptionsChanged()) << "loading alone must not ask for a write";
    }
}

TEST_F(DesktopOptions, LongLineIsDamageNotAValue)
{
    std::string text = "calibration = " + std::string(300, '1') + "\n";
    ASSERT_TRUE(writeBytes(dir.file("options.ini"), text));
    EXPECT_EQ(loadDesktopOptions(), -1);
    EXPECT_EQ(calibrationOffset(), 0);
}

TEST_F(DesktopOptions, WrittenOnlyWhenChangedPrivatelyAndSurvivesARestart)
{
    EXPECT_EQ(loadDesktopOptions(), 0);
    EXPECT_EQ(saveDesktopOptions(), 0);
    EXPECT_NE(access("options.ini", F_OK), 0) << "nothing changed, nothing written";

    setCalibrationOffset(35);
    EXPECT_EQ(saveDesktopOptions(), 0);
    struct stat info;
    ASSERT_EQ(stat("options.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readBytes(dir.file("options.ini")), "# Chordvolt desktop options\ncalibration = 35\n");

    // A second save without a change leaves the file alone.
    ASSERT_TRUE(writeBytes(dir.file("options.ini"), "calibration = 35\n"));
    EXPECT_EQ(saveDesktopOptions(), 0);
    EXPECT_EQ(readBytes(dir.file("options.ini")), "calibration = 35\n");

    // The next start of the game: the offset comes back from the file.
    setCalibrationOffset(0);
    EXPECT_EQ(loadDesktopOptions(), 0);
    EXPECT_EQ(calibrationOffset(), 35);
    EXPECT_FALSE(desktopOptionsChanged());
}

TEST_F(DesktopOptions, FailedWriteKeepsTheOldFileAndRetriesLater)
{
    ASSERT_TRUE(writeBytes(dir.file("options.ini"), "calibration = 10\n"));
    ASSERT_EQ(loadDesktopOptions(), 0);
    setCalibrationOffset(20);
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);  // no temporary file can be created
    bool root = geteuid() == 0;
    int result = saveDesktopOptions();
    chmod(dir.path().c_str(), 0700);
    if (!root) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(readBytes(dir.file("options.ini")), "calibration = 10\n");
        EXPECT_TRUE(desktopOptionsChanged()) << "the next save must try again";
    }
    EXPECT_EQ(saveDesktopOptions(), 0);
    EXPECT_EQ(readBytes(dir.file("options.ini")), "# Chordvolt desktop options\ncalibration = 20\n");
}

}  // namespace
