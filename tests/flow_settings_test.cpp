// The settings menus: each value's step and wrap-around with its label, the global volume
// reaching the device at once, the file written on closing only after a change, and the
// internet switch turned off without a question.
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/controls.h"
#include "app/settings_menu.h"
#include "device/input_wiz.h"
#include "render/screen_name.h"
#include "device/system_wiz.h"
#include "menu/menu.h"
#include "online/net.h"
#include "settings/settings.h"
#include "support/flow_library.h"
#include "support/menu_harness.h"
#include "support/ogg_fixture.h"
#include "support/text_log.h"

namespace {

struct TVolumeCase {
    TMenuCallback change;
    std::atomic<int>* value;
    int start, next;
    const char* label;
};

TEST(FlowSettings, VolumeStepsWrapAround)
{
    TFlowLibrary lib;
    lib.device->hasMixer = true;
    const TVolumeCase cases[] = {
        {changeWizVolume, &wizVolume, 100, 0, "Global:    0"},
        {changeWizVolume, &wizVolume, 0, 10, "Global:   10"},
        {changeWizVolume, &wizVolume, 95, 0, "Global:    0"},
        {changeEffectVolume, &effectVolume, 11, 0, "Effects:  0"},
        {changeGuitarVolume, &guitarVolume, 11, 0, "Guitar:   0"},
        {changeBassVolume, &bassVolume, 7, 8, "Bass:     8"},
        {changeDrumVolume, &drumVolume, 10, 11, "Drum:    11"},
        {changeRhythmVolume, &rhythmVolume, 11, 0, "Rhythm:   0"},
    };
    for (const TVolumeCase& c : cases) {
        SCOPED_TRACE(c.label);
        TDefaultMenuItem item("", c.change);
        if (c.value == &wizVolume)
            SetVolume(c.start);
        else
            *c.value = c.start;
        EXPECT_EQ(c.change(nullptr, &item), 0);
        EXPECT_EQ(c.value->load(), c.next);
        EXPECT_STREQ(item.text, c.label);
        if (c.value == &wizVolume) {  // the device hears it at once
            EXPECT_EQ(lib.device->mixerWord, c.next | (c.next << 8));
        }
    }
}

bool settingsFileExists(const TFlowLibrary& lib)
{
    return access(lib.path("settings.ini").c_str(), F_OK) == 0;
}

TEST(FlowSettings, FileWrittenOnClosingOnlyAfterAChange)
{
    TFlowLibrary lib;
    // Into the volume menu and out again, then out of the settings menu: nothing changed.
    tap(lib.device, {KEY_CONFIRM, KEY_UP, KEY_CONFIRM, KEY_UP, KEY_CONFIRM});
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    EXPECT_FALSE(settingsFileExists(lib));

    // The same with one press on Global (100 becomes 0) and one on Guitar.
    TTextLog log(lib.device);
    tap(lib.device, {KEY_CONFIRM, KEY_CONFIRM, KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_UP,
                     KEY_UP, KEY_UP, KEY_CONFIRM, KEY_UP, KEY_CONFIRM});
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    EXPECT_TRUE(log.shown("Global:    0"));
    EXPECT_TRUE(log.shown("Guitar:   8"));
    EXPECT_EQ(wizVolume.load(), 0);
    EXPECT_EQ(guitarVolume.load(), 8);
    ASSERT_TRUE(settingsFileExists(lib));
    std::string text = readBytes(lib.path("settings.ini"));
    EXPECT_NE(text.find("wizvolume:0 = 0\n"), std::string::npos);
}

TEST(FlowSettings, InternetOffWithoutAQuestion)
{
    TFlowLibrary lib;
    setNetKey("Key");
    netEnabled = 1;
    TTextLog log(lib.device);
    // Internet, then Quit (past the replays switch, Calibrate and Controls): had anything asked,
    // the second confirm would have answered it.
    tap(lib.device, {KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    EXPECT_EQ(netFeaturesEnabled(), 0);
    EXPECT_STREQ(getNetKey(), "Key");
    EXPECT_TRUE(log.shown("Internet \x9E"));
    EXPECT_TRUE(log.shown("Internet \x9F"));
    EXPECT_TRUE(settingsFileExists(lib));
    setNetKey("");
}

// "Send replays" (with scores) is on by default and switches with a press, saved like the rest.
TEST(FlowSettings, SendingReplaysSwitchesOffAndOn)
{
    TFlowLibrary lib;
    TTextLog log(lib.device);
    EXPECT_EQ(sendReplays, 1);
    tap(lib.device, {KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    std::string shots = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    ::mkdir(shots.c_str(), 0755);
    captureFlip((shots + "/settings_menu.png").c_str(), 3);  // on the switch, before the press
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    EXPECT_TRUE(capturedFlip());
    EXPECT_TRUE(log.shown("Send replays \x9F"));
    EXPECT_TRUE(log.shown("Send replays \x9E"));
    EXPECT_EQ(sendReplays, 0);
    EXPECT_NE(readBytes(lib.path("settings.ini")).find("sendreplays:0 = 0\n"), std::string::npos);
    tap(lib.device, {KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM});
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    EXPECT_EQ(sendReplays, 1);
}

}  // namespace

// Controls: an action of the second key set takes the next key pressed; a key another action
// already has (here of the first set) is refused with a line saying which, and the prompt waits
// for another. Leaving the settings menu saves the map.
TEST(FlowSettings, ControlsGiveAnActionTheNextKeyAndRefuseOneInUse)
{
    TFlowLibrary lib;
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, 0);
    setKeyboardKey(0, 97);
    setKeyboardKey(1, 98);
    TTextLog log(lib.device);
    // Controls (past Volumes, Internet, the replays switch, Calibrate), the second set, its first
    // action.
    tap(lib.device,
        {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM, KEY_CONFIRM});
    int asked = 0;
    bool backing = false;
    lib.device->onFrame = [&] {
        if (std::string(currentScreenName()) == "Controls: press a key") {
            if (asked == 2)
                lib.device->keysDown.push_back(98);  // Red fret of the first set
            if (asked == 4)
                lib.device->keysDown.push_back(113);
            asked++;
        } else if (asked > 4 && !backing) {
            backing = true;  // out of the list, the sets and the settings
            tap(lib.device, {KEY_BACK, KEY_BACK, KEY_BACK});
        }
        if (lib.device->framesRead > 600)  // gone wrong: leave whatever is up
            lib.device->frames.push_back(lib.device->framesRead % 2 ? KEY_BACK : 0);
    };
    EXPECT_EQ(settingsMenu(nullptr, nullptr), 0);
    lib.device->onFrame = nullptr;
    EXPECT_TRUE(log.shown("Press the key for Green fret"));
    EXPECT_TRUE(log.shown("B is already Red fret of Keyboard keys 1"));
    EXPECT_EQ(getKeyboardKey(KEYMAP_SIZE + 0), 113);
    EXPECT_EQ(getKeyboardKey(1), 98);
    EXPECT_TRUE(log.shown("Green fret: Q"));
    std::string text = readBytes(lib.path("settings.ini"));
    EXPECT_NE(text.find("keymap2:1 = 113\n"), std::string::npos) << text;
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, 0);
}

TEST(FlowSettings, AKeyOfOneActionIsRefusedForAnotherOfTheSameSet)
{
    TFlowLibrary lib;
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, 0);
    setKeyboardKey(3, 55);
    char line[96];
    EXPECT_FALSE(mapKey(0, 4, 55, line, sizeof line));
    EXPECT_STREQ(line, "7 is already Blue fret");
    EXPECT_TRUE(mapKey(0, 3, 55, line, sizeof line));  // its own key again
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(mapKey(1, 12, 56, line, sizeof line));
    EXPECT_EQ(getKeyboardKey(KEYMAP_SIZE + 12), 56);
    for (int i = 0; i < KEYMAP_ENTRIES; i++)
        setKeyboardKey(i, 0);
}
