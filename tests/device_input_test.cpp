#include <gtest/gtest.h>

#include <vector>

#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "support/scripted_device.h"

namespace {

// One device button held alone, and the input word it must produce for player 0.
struct TMapping {
    int bit;
    uint32_t word;
};

TEST(DeviceInput, ButtonBitsMapToInputWord)
{
    const TMapping table[] = {
        {WIZ_BUTTON_GREEN, INPUT_FRET_GREEN},
        {WIZ_BUTTON_RED, INPUT_FRET_RED},
        {WIZ_BUTTON_YELLOW, INPUT_FRET_YELLOW},
        {WIZ_BUTTON_BLUE, INPUT_FRET_BLUE},
        {WIZ_BUTTON_ORANGE, INPUT_FRET_ORANGE},
        {WIZ_BUTTON_STRUM_UP, INPUT_STRUM_UP},
        {WIZ_BUTTON_STRUM_DOWN, INPUT_STRUM_DOWN},
        {WIZ_BUTTON_CONFIRM, INPUT_FRET_GREEN | INPUT_DRUM_LANE2},
        {WIZ_BUTTON_BACK, INPUT_FRET_RED | 0x00200000u},
        {WIZ_BUTTON_PAUSE, INPUT_PAUSE},
        {WIZ_BUTTON_STAR_POWER, INPUT_STAR_POWER},
        {WIZ_BUTTON_VOLUP, 0},
        {WIZ_BUTTON_VOLDOWN, 0},
        {WIZ_BUTTON_DRUM_FIRST, INPUT_DRUM_KICK},
        {WIZ_BUTTON_DRUM_FIRST + 1, INPUT_DRUM_RED},
        {WIZ_BUTTON_DRUM_FIRST + 2, INPUT_DRUM_YELLOW_PAD},
        {WIZ_BUTTON_DRUM_FIRST + 3, INPUT_DRUM_BLUE_PAD},
        {WIZ_BUTTON_DRUM_FIRST + 4, INPUT_DRUM_GREEN_PAD},
        {WIZ_BUTTON_DRUM_FIRST + 5, INPUT_DRUM_YELLOW_CYMBAL},
        {WIZ_BUTTON_DRUM_FIRST + 6, INPUT_DRUM_BLUE_CYMBAL},
        {WIZ_BUTTON_DRUM_FIRST + 7, INPUT_DRUM_GREEN_CYMBAL},
        {0, 0},
        {17, 0},
    };
    TScriptedBackend* dev = installScriptedDevice();
    for (const TMapping& m : table) {
        SCOPED_TRACE(m.bit);
        dev->press({button(m.bit)});
        updateInputs(0);
        EXPECT_EQ(getInputState(0), INPUT_BUILTIN_PAD | m.word);
        EXPECT_EQ(getInputState(-1), INPUT_BUILTIN_PAD | m.word);
        dev->press({0});
        updateInputs(0);
    }
}

TEST(DeviceInput, ConfirmButtonConfirmsMenusAndIsGreenInPlay)
{
    TScriptedBackend* dev = installScriptedDevice();
    dev->press({button(WIZ_BUTTON_CONFIRM)});
    updateInputs(1);
    EXPECT_TRUE(getInputPress(0) & INPUT_MENU_CONFIRM);
    EXPECT_TRUE(getInputPress(0) & INPUT_FRET_GREEN);
    dev->press({button(WIZ_BUTTON_BACK)});
    updateInputs(1);
    EXPECT_TRUE(getInputPress(0) & INPUT_MENU_BACK);
    EXPECT_TRUE(getInputPress(0) & INPUT_FRET_RED);
}

TEST(DeviceInput, InvalidAndSilentPlayers)
{
    TScriptedBackend* dev = installScriptedDevice();
    dev->press({button(WIZ_BUTTON_GREEN)});
    updateInputs(1);
    for (int p : {-2, 5, 100, -100}) {
        EXPECT_EQ(getInputState(p), 0u) << p;
        EXPECT_EQ(getInputPress(p), 0u) << p;
    }
    for (int p = 1; p <= 4; p++) {
        EXPECT_EQ(getInputState(p), 0u);
        EXPECT_EQ(getInputPress(p), 0u);
    }
    EXPECT_EQ(getInputPress(0), INPUT_FRET_GREEN);
    EXPECT_EQ(getInputWhammy(0), 0.0f);
    EXPECT_EQ(getInputAngle(0), 100);
    EXPECT_EQ(getInputTouch(0), 0);
    EXPECT_EQ(getInputBatteryLevel(0), -1);
}

TEST(DeviceInput, BuiltinPadIsNeverAPress)
{
    installScriptedDevice();
    updateInputs(1);
    EXPECT_EQ(getInputPress(-1), 0u);
    EXPECT_EQ(getInputState(0), (uint32_t)INPUT_BUILTIN_PAD);
}

// Holds a key with one update every 10 ms and records the times it reads as pressed.
std::vector<int> pressTimes(TScriptedBackend* dev, int withRepeat, int untilMs)
{
    std::vector<int> times;
    dev->timeMs = 0;
    dev->held = button(WIZ_BUTTON_STRUM_DOWN);
    for (int t = 0; t <= untilMs; t += 10) {
        dev->timeMs = t;
        updateInputs(withRepeat);
        if (getInputPress(0) & INPUT_MENU_DOWN)
            times.push_back(t);
    }
    return times;
}

TEST(DeviceInput, MenuRepeatAfter500ThenEvery80)
{
    TScriptedBackend* dev = installScriptedDevice();
    std::vector<int> times = pressTimes(dev, 1, 900);
    // The delay must have passed: the first repeat comes at the first update after 500 ms.
    std::vector<int> expected = {0, 510, 600, 690, 780, 870};
    EXPECT_EQ(times, expected);
}

TEST(DeviceInput, PlayReportsAHeldFretOnce)
{
    TScriptedBackend* dev = installScriptedDevice();
    std::vector<int> times = pressTimes(dev, 0, 2000);
    EXPECT_EQ(times, std::vector<int>{0});
}

TEST(DeviceInput, NewKeyRestartsRepeatDelayAndReleaseCancels)
{
    TScriptedBackend* dev = installScriptedDevice();
    dev->timeMs = 0;
    dev->held = button(WIZ_BUTTON_GREEN);
    updateInputs(1);
    dev->timeMs = 300;
    dev->held = button(WIZ_BUTTON_GREEN) | button(WIZ_BUTTON_RED);
    updateInputs(1);
    EXPECT_EQ(getInputPress(0), INPUT_FRET_RED);  // red at once
    // Green's own delay would have ended at 500; the red press moved it to 800.
    dev->timeMs = 600;
    updateInputs(1);
    EXPECT_EQ(getInputPress(0), 0u);
    dev->timeMs = 810;
    updateInputs(1);
    EXPECT_EQ(getInputPress(0), INPUT_FRET_GREEN | INPUT_FRET_RED);
    // Releasing every repeatable key cancels the repeat.
    dev->held = 0;
    dev->timeMs = 820;
    updateInputs(1);
    dev->held = button(WIZ_BUTTON_PAUSE);  // pressed again later: a fresh press, fresh delay
    dev->timeMs = 1000;
    updateInputs(1);
    EXPECT_EQ(getInputPress(0), INPUT_PAUSE);
    dev->timeMs = 1400;
    updateInputs(1);
    EXPECT_EQ(getInputPress(0), 0u);
}

// A key pressed in a screen without repeat (the play loop, the calibration run) and still held
// when a menu takes over is the same press: the menu must not see it again at once.
TEST(DeviceInput, KeyHeldFromAFrameWithoutRepeatWaitsItsDelayInAMenu)
{
    TScriptedBackend* dev = installScriptedDevice();
    dev->timeMs = 0;
    dev->held = button(WIZ_BUTTON_CONFIRM);
    updateInputs(1);  // a menu choice starts the other screen: the delay ends at 500
    dev->held = 0;
    dev->timeMs = 100;
    updateInputs(0);
    dev->timeMs = 3000;
    dev->held = button(WIZ_BUTTON_BACK);
    updateInputs(0);  // back leaves the other screen
    EXPECT_TRUE(getInputPress(0) & INPUT_MENU_BACK);
    dev->timeMs = 3016;
    updateInputs(1);  // the menu's first frame, back still held
    EXPECT_EQ(getInputPress(0), 0u);
    dev->timeMs = 3510;
    updateInputs(1);  // held past its own delay: now it repeats
    EXPECT_TRUE(getInputPress(0) & INPUT_MENU_BACK);
}

// The volume keys act at the frame's end (applyVolumeKeys, from flipBuffers), once per frame.
TEST(DeviceInput, VolumeKeysActOnThePressEdgeAndClamp)
{
    TScriptedBackend* dev = installScriptedDevice();
    auto frame = [](int withRepeat) {
        updateInputs(withRepeat);
        applyVolumeKeys();
        applyVolumeKeys();  // a second call in the same frame changes nothing
    };
    SetVolume(50);
    dev->hold(button(WIZ_BUTTON_VOLUP), 5);
    for (int i = 0; i < 5; i++)
        frame(i % 2);
    EXPECT_EQ(wizVolume, 60);  // held: once
    EXPECT_EQ(getInputState(0), (uint32_t)INPUT_BUILTIN_PAD);  // not in the input word

    SetVolume(100);
    dev->press({0, button(WIZ_BUTTON_VOLUP)});
    frame(1);
    frame(1);
    EXPECT_EQ(wizVolume, 100);

    SetVolume(0);
    dev->press({0, button(WIZ_BUTTON_VOLDOWN), 0, button(WIZ_BUTTON_VOLDOWN)});
    for (int i = 0; i < 4; i++)
        frame(0);
    EXPECT_EQ(wizVolume, 0);

    SetVolume(30);
    dev->press({0, button(WIZ_BUTTON_VOLDOWN) | button(WIZ_BUTTON_VOLUP)});
    frame(1);
    frame(1);
    EXPECT_EQ(wizVolume, 30);  // down then up
}

TEST(DeviceInput, KeyboardMapIndexesAreChecked)
{
    TScriptedBackend* dev = installScriptedDevice();
    setKeyboardKey(15, 1234);
    EXPECT_EQ(getKeyboardKey(15), 1234);
    EXPECT_EQ(dev->keymap[15], 1234);
    setKeyboardKey(KEYMAP_SIZE - 1, 4321);  // the last drum entry
    EXPECT_EQ(getKeyboardKey(KEYMAP_SIZE - 1), 4321);
    // The second key set follows; past it nothing is kept.
    setKeyboardKey(KEYMAP_ENTRIES - 1, 4321);
    EXPECT_EQ(getKeyboardKey(KEYMAP_ENTRIES - 1), 4321);
    setKeyboardKey(KEYMAP_ENTRIES, 99);
    setKeyboardKey(-1, 99);
    EXPECT_EQ(getKeyboardKey(KEYMAP_ENTRIES), 0);
    EXPECT_EQ(getKeyboardKey(-1), 0);
}

}  // namespace
