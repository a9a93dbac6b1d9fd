// Start-up order, the main menu and leaving the game.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/practice.h"
#include "app/quick_play.h"
#include "app/settings_menu.h"
#include "app/settings_save.h"
#include "app/startup.h"
#include "audio/audio.h"
#include "audio/mixer.h"
#include "device/audio_wiz.h"
#include "device/hw_desktop.h"
#include "device/platform_wiz.h"
#include "menu/menu.h"
#include "render/gl_api.h"
#include "render/video.h"
#include "settings/settings.h"
#include "support/menu_harness.h"
#include "support/songs_folder.h"
#include "support/temp_dir.h"
#include "support/text_log.h"

namespace {

std::vector<std::string> stepsRun;
void recordPlatform() { stepsRun.push_back("platform"); }
void recordVideo() { stepsRun.push_back("video"); }
void recordAudio() { stepsRun.push_back("audio"); }
void recordNetwork() { stepsRun.push_back("network"); }
void recordSettings() { stepsRun.push_back("settings"); }

TEST(AppStartup, StepsRunInTheirFixedOrderThenWindowCloseSaves)
{
    TStartupStep saved[STARTUP_STEPS];
    for (int i = 0; i < STARTUP_STEPS; i++)
        saved[i] = startupSteps[i];
    const char* expected[STARTUP_STEPS] = {"platform", "video", "audio", "network", "settings"};
    void (*recorders[STARTUP_STEPS])() = {recordPlatform, recordVideo, recordAudio, recordNetwork,
                                          recordSettings};
    for (int i = 0; i < STARTUP_STEPS; i++) {
        EXPECT_STREQ(startupSteps[i].name, expected[i]);
        startupSteps[i].run = recorders[i];
    }
    stepsRun.clear();
    desktopQuitHandler = nullptr;

    startGame();

    ASSERT_EQ(stepsRun.size(), 5u);
    for (int i = 0; i < STARTUP_STEPS; i++)
        EXPECT_EQ(stepsRun[i], expected[i]);
    EXPECT_EQ(desktopQuitHandler, &saveSettingsOnClose);
    for (int i = 0; i < STARTUP_STEPS; i++)
        startupSteps[i] = saved[i];
    desktopQuitHandler = nullptr;
}

TEST(AppStartup, RealStepsAreTheDeviceDisplayAudioNetworkAndSettings)
{
    EXPECT_EQ(startupSteps[0].run, &initPlatform);
    EXPECT_EQ(startupSteps[1].run, &initVideo);
    EXPECT_EQ(startupSteps[4].run, &loadSettings);
}

// Runs the game's start-up in folder dir with the audio step replaced by an exit with status
// 77, so a start-up that reaches the audio step shows in the exit status.
void startGameIn(const char* dir)
{
    if (chdir(dir) != 0)
        _exit(3);
    startupSteps[0].run = [] {
        setDeviceBackend(new TScriptedBackend());
        initPlatform();
    };
    startupSteps[2].run = [] { _exit(77); };
    startGame();
    _exit(0);
}

class AppStartupDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }  // no display yet
};

// Without any GL library the loader's message is printed and the process ends with status 255
// before the audio step loads a single sound.
TEST_F(AppStartupDeathTest, NoGlLibraryEndsWith255BeforeAnySound)
{
    char dir[] = "/tmp/chordvolt-nogl-XXXXXX";  // no ./libopengles_lite.so in an empty folder
    ASSERT_NE(mkdtemp(dir), nullptr);
    EXPECT_EXIT(
        {
            S_SystemEGLName = "libchordvolt-absent-egl.so.1";
            S_SystemGLESName = "libchordvolt-absent-glesv1.so.1";
            startGameIn(dir);
        },
        testing::ExitedWithCode(255), "Failed to open libopengles_lite\\.so\\. Error: .+\\.");
    rmdir(dir);
}

// A GL library that lacks an entry point is named, and the game ends before any sound.
TEST_F(AppStartupDeathTest, MissingEntryPointEndsWith255BeforeAnySound)
{
    EXPECT_EXIT(startGameIn(CHORDVOLT_BINARY_DIR "/tests/gl_stub_missing"),
                testing::ExitedWithCode(255), "^Function glTexEnvi not found\\.$");
}

TEST(AppMainMenu, HasFourRowsInOrderWithDefaultSettings)
{
    TMenu* menu = createMainMenu();
    ASSERT_EQ(menu->itemCount, 4);
    const char* labels[4] = {"Play", "Practice", "Settings", "Quit"};
    TMenuCallback callbacks[4] = {quickPlay, practicePlay, settingsMenu, wizQuit};
    for (int i = 0; i < 4; i++) {
        TDefaultMenuItem* item = dynamic_cast<TDefaultMenuItem*>(menu->items[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->text, labels[i]);
        EXPECT_EQ(item->callback, callbacks[i]);
    }
    EXPECT_EQ(menu->player, -1);
    EXPECT_EQ(menu->showNetStatus, 1);
    EXPECT_EQ(menu->visibleRows, 32);
    EXPECT_EQ(menu->selected, 0);
    delete menu;
}

// On a machine without a sound device the main menu says why the game is quiet, at its foot;
// with sound it says nothing. The frame is saved in build/screenshots for a look (run with
// CHORDVOLT_TEST_SURFACE=960x720 for the desktop window's size).
TEST(AppMainMenu, NoSoundDeviceNoticeAtTheFoot)
{
    TScriptedBackend* device = startMenuTest();
    closeAudio_sys();
    device->hasSoundDevice = false;
    testing::internal::CaptureStderr();
    openAudioOutput();
    testing::internal::GetCapturedStderr();
    TMenu* menu = createMainMenu();
    ASSERT_NE(menu->notice, nullptr);
    EXPECT_STREQ(menu->notice, "No sound device: playing silently");
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    std::string shot = dir + "/main_menu_no_sound.png";
    {
        TTextLog log(device);
        device->hold(0, 2);
        device->press({KEY_BACK});
        captureFlip(shot.c_str(), 1);
        EXPECT_EQ(menu->run(), -1);
        EXPECT_TRUE(capturedFlip());
        bool atFoot = false;
        for (const TDrawnText& t : log.all())
            atFoot = atFoot || (t.text == "No sound device: playing silently" && t.y < -0.5f);
        EXPECT_TRUE(atFoot);
    }
    delete menu;
    closeAudio_sys();
    menu = createMainMenu();
    EXPECT_EQ(menu->notice, nullptr);
    delete menu;
}

// A first start reads the library while the main menu is in use, with the progress at the foot
// of the menu; the player can leave before it ends. The frame is saved in build/screenshots.
TEST(AppMainMenu, FirstScanShowsItsProgressUnderTheMenu)
{
    TSongsFolder folder;
    for (int g = 0; g < 10; g++)
        for (int s = 0; s < 4; s++) {
            std::string dir = folder.tmp.mkdir("songs/Group " + std::to_string(g) + "/Song " +
                                               std::to_string(s));
            FILE* ini = fopen((dir + "/song.ini").c_str(), "w");
            ASSERT_TRUE(ini);
            fprintf(ini, "[song]\nname = Song %i\n", s);
            fclose(ini);
        }
    TScriptedBackend* device = startMenuTest();
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    std::string shot = dir + "/main_menu_scanning.png";
    {
        TTextLog log(device);
        device->hold(0, 3);
        captureFlip(shot.c_str(), 2);
        tap(device, {KEY_DOWN, KEY_DOWN, KEY_DOWN});
        device->press({KEY_CONFIRM});
        EXPECT_EQ(runMainMenu(), 0);
        EXPECT_TRUE(capturedFlip());
        bool progress = false;
        for (const TDrawnText& t : log.all())
            progress = progress || (t.text.rfind("Scanning songs: ", 0) == 0 && t.y < -0.5f);
        EXPECT_TRUE(progress);
    }
}

TEST(AppMainMenu, BackingOutKeepsTheGameRunningOnTheSameRow)
{
    TScriptedBackend* device = startMenuTest();
    TMenu* menu = createMainMenu();
    tap(device, {KEY_DOWN, KEY_BACK});
    EXPECT_EQ(menu->run(), -1);
    EXPECT_EQ(menu->selected, 1);
    delete menu;

    // The whole main-menu loop: a back-out goes on, Quit (row 3) ends it with 0. Quit saves the
    // settings into the working directory, so it runs in a folder of its own.
    TTempDir folder;
    TChdir inFolder(folder.path());
    device = startMenuTest();
    tap(device, {KEY_BACK, KEY_BACK, KEY_DOWN, KEY_DOWN, KEY_DOWN});
    device->press({KEY_CONFIRM});
    EXPECT_EQ(runMainMenu(), 0);
    EXPECT_TRUE(device->frames.empty());
}

TEST(AppMainMenu, QuitClosesTheMenuWhateverItIsGiven)
{
    TTempDir folder;
    TChdir inFolder(folder.path());
    EXPECT_EQ(wizQuit(nullptr, nullptr), -1);
    TMenu menu;
    TDefaultMenuItem* quit = menu.addItem("Quit", wizQuit);
    EXPECT_EQ(wizQuit(&menu, quit), -1);
    EXPECT_EQ(quit->select(&menu), 1);
}

}  // namespace
