// Which sounds the menus, the dialogs and Quit start: the click a player hears must match what
// the keys did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "device/input_wiz.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "render/video.h"
#include "support/menu_harness.h"
#include "support/temp_dir.h"

namespace {

int keepOpen(TMenu*, TDefaultMenuItem*) { return 0; }
int closeIt(TMenu*, TDefaultMenuItem*) { return -1; }

TEST(MenuSounds, EachKeyOfAMenuFrameStartsItsSound)
{
    struct Case {
        const char* what;
        TMenuCallback callback;
        uint32_t keys;
        const char* sounds;
    } cases[] = {
        {"nothing", keepOpen, 0, ""},
        {"down", keepOpen, KEY_DOWN, "crunch"},
        {"up", keepOpen, KEY_UP, "crunch"},
        {"back", keepOpen, KEY_BACK, "out"},
        {"choose, stays open", keepOpen, KEY_CONFIRM, "in"},
        {"choose, closes", closeIt, KEY_CONFIRM, "in out"},
        {"choose a row without callback", nullptr, KEY_CONFIRM, "out"},
        {"choose and back together", keepOpen, KEY_CONFIRM | KEY_BACK, "in out"},
    };
    for (const Case& c : cases) {
        TScriptedBackend* device = startMenuTest();
        TMenu menu;
        menu.addItem("One", c.callback);
        menu.addItem("Two", c.callback);
        device->press({c.keys});
        resetSounds();
        updateInputs(1);
        menu.runNoLoop();
        EXPECT_EQ(playedSounds(), c.sounds) << c.what;
        flipBuffers();
    }
}

TEST(MenuSounds, MessageBoxIsSilent)
{
    TScriptedBackend* device = startMenuTest();
    device->press({KEY_DOWN, KEY_BACK});
    resetSounds();
    EXPECT_EQ(showMessage("Silent?"), 1);
    EXPECT_EQ(playedSounds(), "");
}

TEST(MenuSounds, KeyboardClicksTypesAndDeletes)
{
    // Each run ends with green on Done ("in"); red types on a row ("in") but deletes with
    // "out" on Done, even when there is nothing left to delete.
    struct Case {
        const char* start;
        std::vector<uint32_t> keys;
        const char* text;
        const char* sounds;
    } cases[] = {
        {"ab", {KEY_UP, KEY_GREEN}, "ab", "crunch in"},
        {"ab", {KEY_UP, KEY_RED, KEY_GREEN}, "a", "crunch in out"},
        {"ab", {KEY_RED, KEY_UP, KEY_GREEN}, "abB", "crunch in"},
        {"", {KEY_UP, KEY_RED, KEY_GREEN}, "", "crunch in out"},
    };
    for (const Case& c : cases) {
        TScriptedBackend* device = startMenuTest();
        char text[8];
        snprintf(text, sizeof text, "%s", c.start);
        tap(device, c.keys);
        resetSounds();
        EXPECT_EQ(enterText(text, sizeof text, "Name", -1), 1);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(playedSounds(), c.sounds) << "from \"" << c.start << "\"";
    }
}

TEST(MenuSounds, QuitClicksInThenOut)
{
    TTempDir folder;  // Quit saves the settings into the working directory
    TChdir inFolder(folder.path());
    TScriptedBackend* device = startMenuTest();
    TMenu* menu = createMainMenu();
    menu->selected = 3;
    device->press({KEY_CONFIRM});
    resetSounds();
    EXPECT_EQ(menu->run(), 3);
    EXPECT_EQ(playedSounds(), "in out");
    delete menu;
}

}  // namespace
