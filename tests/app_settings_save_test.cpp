// Saving the settings where the player learns of a failure: a message box on Quit, a line on
// standard error when the window is closed.
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings_menu.h"
#include "app/settings_save.h"
#include "app/startup.h"
#include "settings/settings.h"
#include "support/menu_harness.h"
#include "support/ogg_fixture.h"
#include "support/temp_dir.h"

namespace {

// Each case runs in a folder of its own; a changed volume gives the save something to write.
class SettingsSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = startMenuTest();
        cwd.reset(new TChdir(dir.path()));
        resetSettingsToDefaults();
        updateOldSettings();
        effectVolume = 4;
    }
    void TearDown() override
    {
        cwd.reset();
        resetSettingsToDefaults();
        updateOldSettings();
    }
    // Makes the working folder unable to hold any file, even for root: it is removed while
    // it is the working directory.
    std::unique_ptr<TChdir> enterRemovedFolder()
    {
        std::unique_ptr<TChdir> inside(new TChdir(gone.path()));
        EXPECT_EQ(rmdir(gone.path().c_str()), 0);
        return inside;
    }

    TScriptedBackend* device = nullptr;
    TTempDir dir, gone;
    std::unique_ptr<TChdir> cwd;
};

TEST_F(SettingsSave, MessageNamesTheReasonOnlyWhenSavingFails)
{
    char message[128];
    {
        auto inside = enterRemovedFolder();
        EXPECT_EQ(saveSettingsWithMessage(message, sizeof message), -1);
        EXPECT_STREQ(message, "Could not save settings: No such file or directory");
        EXPECT_TRUE(settingsChanged());  // kept for the next try
    }
    EXPECT_EQ(saveSettingsWithMessage(message, sizeof message), 0);
    EXPECT_STREQ(message, "");
    EXPECT_FALSE(settingsChanged());
    EXPECT_EQ(saveSettingsWithMessage(message, sizeof message), 0);  // nothing left to save
    EXPECT_EQ(access("settings.ini", F_OK), 0);
}

// Quit in a folder where nothing can be written: the box waits for the player, then the game
// goes on to close the menu. A save that works shows nothing and reads no input.
TEST_F(SettingsSave, QuitShowsTheFailureInAMessageBoxThenCloses)
{
    {
        auto inside = enterRemovedFolder();
        device->hold(0, 5);
        device->press({KEY_CONFIRM});
        std::string shot = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
        mkdir(shot.c_str(), 0755);
        captureFlip((shot + "/settings_not_saved.png").c_str(), 2);
        EXPECT_EQ(wizQuit(nullptr, nullptr), -1);
        EXPECT_TRUE(device->frames.empty());  // the box read every frame up to the confirm
        EXPECT_TRUE(capturedFlip());
    }
    int framesBefore = device->framesRead;
    device->hold(0, 5);
    EXPECT_EQ(wizQuit(nullptr, nullptr), -1);
    EXPECT_EQ(device->framesRead, framesBefore);
    EXPECT_NE(readBytes(dir.file("settings.ini")).find("effectVolume:0 = 4\n"), std::string::npos);
}

// Leaving the settings menu saves the same way: the box comes up after the menu closes.
TEST_F(SettingsSave, LeavingTheSettingsMenuShowsAFailedSave)
{
    auto inside = enterRemovedFolder();
    device->hold(0, 3);
    device->press({KEY_BACK, 0, 0, 0, KEY_CONFIRM});
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    EXPECT_TRUE(device->frames.empty());  // the box waited for the confirm
    EXPECT_TRUE(settingsChanged());
}

// Closing the window: the failure goes to standard error, one line, and the game goes on.
TEST_F(SettingsSave, WindowCloseReportsTheFailureOnStandardError)
{
    std::string errFile = dir.file("stderr.txt");
    auto runCaptured = [&] {
        fflush(stderr);
        int saved = dup(2);
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
        saveSettingsOnClose();
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        return readBytes(errFile);
    };
    std::string said;
    {
        auto inside = enterRemovedFolder();
        said = runCaptured();
    }
    EXPECT_EQ(said, "Could not save settings: No such file or directory\n");
    EXPECT_EQ(runCaptured(), "");
    EXPECT_FALSE(settingsChanged());
}

}  // namespace
