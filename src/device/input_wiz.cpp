#include "device/input_wiz.h"

#include "device/frame_sample.h"
#include "device/input_axes.h"
#include "device/platform_wiz.h"
#include "device/system_wiz.h"

TWizInput S_WizInput;
static uint32_t lastState[5];
static int repeatTime;
static bool volumeKeyUsed = false;
static int volumeKeyAt = 0;
static unsigned frameCount = 0;   // input updates so far
static unsigned volumeFrame = 0;  // the update whose volume presses were applied last
// Players just given a device: what it holds at the next update counts as held before, so the
// press that joined a player is no press in the player's own menus.
static unsigned freshPlayers = 0;

static bool validPlayer(int player)
{
    return player >= -1 && player <= 4;
}

static bool held(uint32_t buttons, int bit)
{
    return (buttons >> bit) & 1;
}

// The device's buttons as player 0's input word.
static uint32_t padWord(uint32_t buttons)
{
    uint32_t word = INPUT_BUILTIN_PAD;
    if (held(buttons, WIZ_BUTTON_GREEN)) word |= INPUT_FRET_GREEN;
    if (held(buttons, WIZ_BUTTON_RED)) word |= INPUT_FRET_RED;
    if (held(buttons, WIZ_BUTTON_YELLOW)) word |= INPUT_FRET_YELLOW;
    if (held(buttons, WIZ_BUTTON_BLUE)) word |= INPUT_FRET_BLUE;
    if (held(buttons, WIZ_BUTTON_ORANGE)) word |= INPUT_FRET_ORANGE;
    if (held(buttons, WIZ_BUTTON_STRUM_UP)) word |= INPUT_STRUM_UP;
    if (held(buttons, WIZ_BUTTON_STRUM_DOWN)) word |= INPUT_STRUM_DOWN;
    // The A and B buttons are frets in play and confirm / back in menus.
    if (held(buttons, WIZ_BUTTON_CONFIRM)) word |= INPUT_FRET_GREEN | INPUT_DRUM_LANE2;
    if (held(buttons, WIZ_BUTTON_BACK)) word |= INPUT_FRET_RED | 0x00200000u;
    if (held(buttons, WIZ_BUTTON_PAUSE)) word |= INPUT_PAUSE;
    if (held(buttons, WIZ_BUTTON_STAR_POWER)) word |= INPUT_STAR_POWER;
    // The drum kit's eight inputs keep their order.
    word |= ((buttons >> WIZ_BUTTON_DRUM_FIRST) & 0xFFu) << INPUT_DRUM_SHIFT;
    return word;
}

uint32_t buttonInputWord(uint32_t buttons)
{
    return padWord(buttons);
}

// A band player's devices as their input word: the pad's buttons without the built-in pad,
// which is player 0's alone, and the controller bit while the player has a device.
static uint32_t bandWord(int player)
{
    const TPlayerWords& band = S_WizInput.players;
    uint32_t word = padWord(band.buttons[player]) & ~INPUT_BUILTIN_PAD;
    if (band.attached & (1u << player))
        word |= INPUT_GUITAR_CONTROLLER;
    return word;
}

uint32_t getInputState(int player)
{
    if (player == -1) {
        uint32_t all = 0;
        for (int p = 0; p < 5; p++)
            all |= getInputState(p);
        return all;
    }
    if (player < 0 || player >= DEVICE_PLAYERS)
        return 0;  // invalid numbers have nothing held
    if (player != 0)
        return bandWord(player);
    return padWord(S_WizInput.buttons) | axisInputBits(player);
}

int joiningDevice()
{
    return S_WizInput.players.joinDevice;
}

bool playerLostDevice(int player)
{
    return player >= 0 && player < DEVICE_PLAYERS && (S_WizInput.players.lost >> player) & 1;
}

bool playerHasDevice(int player)
{
    return player >= 0 && player < DEVICE_PLAYERS && (S_WizInput.players.attached >> player) & 1;
}

void giveDeviceToPlayer(int device, int player)
{
    deviceBackend()->giveDevice(device, player);
    if (player >= 0 && player < DEVICE_PLAYERS)
        freshPlayers |= 1u << player;
}

void freePlayerDevices(int player)
{
    deviceBackend()->freePlayerDevices(player);
}

void setFreeDevicePlayer(int player)
{
    deviceBackend()->setFreeDevicePlayer(player);
}

int keyDownThisFrame()
{
    return frameSample().keyDown;
}

void keyboardKeyName(int key, char* buf, int size)
{
    deviceBackend()->keyName(key, buf, size);
}

void inputDeviceName(int device, char* buf, int size)
{
    deviceBackend()->deviceName(device, buf, size);
}

uint32_t getInputPress(int player)
{
    if (!validPlayer(player))
        return 0;
    if (player == -1) {
        uint32_t all = 0;
        for (int p = 0; p < 5; p++)
            all |= getInputPress(p);
        return all;
    }
    return getInputState(player) & ~lastState[player];
}

static bool pressEdge(int bit)
{
    return held(S_WizInput.buttons, bit) && !held(S_WizInput.prevButtons, bit);
}

void updateInputs(int withRepeat)
{
    for (int p = 0; p < 5; p++)
        lastState[p] = getInputState(p);
    S_WizInput.prevButtons = S_WizInput.buttons;
    takeFrameSample();
    frameCount++;
    const TFrameSample& sample = frameSample();
    S_WizInput.buttons = sample.buttons;
    S_WizInput.players = sample.players;
    S_WizInput.touchRead = sample.touchRead;
    S_WizInput.touchX = sample.touchX;
    S_WizInput.touchY = sample.touchY;
    bool runStart = frameStartsRun();
    if (runStart)
        resetInputAxes();  // the tilt's state too comes from this sample alone
    updateInputAxes(sample);
    if (runStart) {
        // The first frame of a recorded run: what it holds counts as held before it.
        for (int p = 0; p < 5; p++)
            lastState[p] = getInputState(p);
        S_WizInput.prevButtons = S_WizInput.buttons;
    }
    for (int p = 0; p < DEVICE_PLAYERS; p++)
        if (freshPlayers & (1u << p))
            lastState[p] = getInputState(p);
    freshPlayers = 0;
    int now = sample.time;

    // A press starts the repeat delay also in frames without repeat (the play loop, the
    // calibration run): otherwise a key pressed there and still held when a menu takes over
    // would repeat at once, by a delay that ran out long before.
    if (getInputPress(-1) & INPUT_REPEAT_MASK)
        repeatTime = now + 500;
    if (!withRepeat)
        return;
    if (!(getInputState(-1) & INPUT_REPEAT_MASK)) {
        repeatTime = 0;
        return;
    }
    if (repeatTime <= 0 || repeatTime - now >= 0)
        return;
    // Held repeatable bits read as pressed again until the next update.
    for (int p = 0; p < 5; p++)
        lastState[p] &= ~0x00FFFFF0u;
    repeatTime = now + 80;
}

void applyVolumeKeys()
{
    if (volumeFrame == frameCount)
        return;  // this frame's presses are already applied
    volumeFrame = frameCount;
    bool volumeDown = pressEdge(WIZ_BUTTON_VOLDOWN), volumeUp = pressEdge(WIZ_BUTTON_VOLUP);
    if (volumeDown)
        SetVolume(GetVolume() - 10);
    if (volumeUp)
        SetVolume(GetVolume() + 10);
    if (volumeDown || volumeUp) {
        // The display shows the new volume for a moment from here on.
        volumeKeyUsed = true;
        volumeKeyAt = frameTime();
    }
}

int getInputTouch(int) { return 0; }
int getInputBatteryLevel(int) { return -1; }

void setKeyboardKey(int index, int key)
{
    if (index >= 0 && index < KEYMAP_ENTRIES)
        deviceBackend()->setKey(index, key);
}

int getKeyboardKey(int index)
{
    if (index < 0 || index >= KEYMAP_ENTRIES)
        return 0;
    return deviceBackend()->getKey(index);
}

bool validKeyboardKey(int key)
{
    return deviceBackend()->validKey(key);
}

bool volumeKeysUsed(int* when)
{
    if (volumeKeyUsed && when)
        *when = volumeKeyAt;
    return volumeKeyUsed;
}

void resetInputs()
{
    S_WizInput = TWizInput();
    resetFrameSample();
    volumeKeyUsed = false;
    volumeFrame = frameCount;
    for (uint32_t& s : lastState)
        s = 0;
    freshPlayers = 0;
    repeatTime = 0;
    resetInputAxes();
}
