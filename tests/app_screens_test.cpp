// Pictures of the start-up screens for a person to look at: the loading screen, the main menu,
// a message box and the on-screen keyboard, each written as a PNG into build/screenshots. The
// frames are the real screens' own, captured as they are presented.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "app/startup.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "render/video.h"
#include "support/menu_harness.h"

namespace {

std::string shotPath(const char* name)
{
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name + ".png";
}

// The fire needs a few dozen frames to rise into view.
void warmFire()
{
    for (int i = 0; i < 60; i++) {
        drawFire();
        flipBuffers();
    }
}

TEST(AppScreens, LoadingScreen)
{
    startMenuTest();
    std::string path = shotPath("loading");
    captureFlip(path.c_str(), 0);
    // What the display start-up shows while the rest of the game loads.
    drawTextCenter("Chordvolt", 0.0f, 0.8f, 3.0f);
    drawTextCenter("Loading...", 0.0f, 0.0f, 3.0f);
    flipBuffers();
    EXPECT_TRUE(capturedFlip());
}

TEST(AppScreens, MainMenu)
{
    TScriptedBackend* device = startMenuTest();
    warmFire();
    std::string path = shotPath("main_menu");
    TMenu* menu = createMainMenu();
    device->hold(0, 5);
    device->press({KEY_DOWN, 0, KEY_BACK});
    captureFlip(path.c_str(), 6);  // the frame after moving to "Practice"
    EXPECT_EQ(menu->run(), -1);
    EXPECT_TRUE(capturedFlip());
    delete menu;
}

TEST(AppScreens, MessageBox)
{
    TScriptedBackend* device = startMenuTest();
    warmFire();
    std::string path = shotPath("message_box");
    device->hold(0, 10);
    device->press({KEY_CONFIRM});
    captureFlip(path.c_str(), 5);
    EXPECT_EQ(showMessage("Submit your score\nto the server?\n\n\x81 Accept   \x81 Cancel"), 0);
    EXPECT_TRUE(capturedFlip());
}

TEST(AppScreens, TextEntry)
{
    TScriptedBackend* device = startMenuTest();
    warmFire();
    std::string path = shotPath("text_entry");
    char name[16] = "Ann";
    // Type "a" on the right column's first row and stay there for the picture.
    tap(device, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_GREEN});
    device->hold(0, 10);
    captureFlip(path.c_str(), 20);
    for (int i = 0; i < 7; i++)
        tap(device, {KEY_UP});
    tap(device, {KEY_UP, KEY_GREEN});
    EXPECT_EQ(enterText(name, sizeof name, "Enter your name", 0), 1);
    EXPECT_STREQ(name, "Anna");
    EXPECT_TRUE(capturedFlip());
}

}  // namespace
