#include "app/startup.h"

#include "app/desktop_options.h"
#include "app/practice.h"
#include "app/quick_play.h"
#include "app/settings_menu.h"
#include "app/settings_save.h"
#include "audio/audio.h"
#include "audio/mixer.h"
#include "device/audio_wiz.h"
#include "device/hw_desktop.h"
#include "device/net_wiz.h"
#include "device/platform_wiz.h"
#include "library/library_cache.h"
#include "library/library_scan.h"
#include "library/readdir.h"
#include "menu/menu.h"
#include "render/screen_name.h"
#include "render/video.h"
#include "settings/settings.h"

// The order matters: the display needs the device's timer, the loading screen is up before the
// slow audio and settings steps, and the settings apply the device volume last.
TStartupStep startupSteps[STARTUP_STEPS] = {
    {"platform", initPlatform},
    {"video", initVideo},
    {"audio", initAudio},
    {"network", initNetwork},
    {"settings", loadSettings},
};

void startGame()
{
    for (TStartupStep& step : startupSteps)
        step.run();
    // The desktop's own options (the calibration offset) live beside settings.ini; a missing
    // or damaged file simply gives the defaults.
    loadDesktopOptions();
    // Closing the desktop window leaves like Quit does, settings saved (a failure is printed:
    // the window is going away). Set only now: before the settings are loaded there is nothing
    // of the player's to save.
    desktopQuitHandler = saveSettingsOnClose;
}

int wizQuit(TMenu*, TDefaultMenuItem*)
{
    // A failed save is shown before the game ends; the player then at least knows.
    saveSettingsAndTell();
    return -1;
}

TMenu* createMainMenu()
{
    TMenu* menu = new TMenu();
    menu->addItem("Play", quickPlay);
    menu->addItem("Practice", practicePlay);
    menu->addItem("Settings", settingsMenu);
    menu->addItem("Quit", wizQuit);
    // A machine without a sound device still plays; the player is told why it is quiet.
    if (audioOutputSilent())
        menu->notice = noSoundDeviceNotice;
    return menu;
}

// The first listing of the library, stepped by the main menu's frames with its progress under
// the menu; null once it is done.
static TLibraryScan* mainMenuScan = nullptr;

static void stepMainMenuScan()
{
    if (!mainMenuScan || mainMenuScan->done())
        return;
    for (int k = 0; k < LIBRARY_SCAN_STEPS_PER_FRAME && mainMenuScan->step(); k++) {
    }
    if (mainMenuScan->done())
        return;
    char line[64];
    formatScanProgress(line, sizeof line, mainMenuScan->songsRead(), mainMenuScan->songsTotal());
    drawTextCenter(line, 0.0f, -0.72f, 1.0f);
}

int runMainMenu()
{
    TScreenName screen("Main menu");
    TMenu* menu = createMainMenu();
    // Nothing listed yet: the library is read while the menu is in use.
    TLibraryScan* scan = nullptr;
    if (!(useUSBdrive ? baseDirListUSB : baseDirList)) {
        scan = new TLibraryScan(LIBRARY_CACHE_FILE);
        runningLibraryScan = mainMenuScan = scan;
        menu->eachFrame = stepMainMenuScan;
    }
    // Backing out of the main menu does not end the game; only Quit closes it.
    while (menu->itemCount > 0 && menu->run() == -1) {
    }
    delete menu;
    runningLibraryScan = mainMenuScan = nullptr;
    delete scan;
    return 0;
}
