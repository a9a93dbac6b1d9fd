// Per-player input words built once per frame from the device's buttons.
#pragma once
#include <cstdint>

// The input-word bits and the guitar's analogue inputs have headers of their own, which the
// axes code reads without the rest of this one.
#include "device/input_axes.h"
#include "device/input_bits.h"
#include "device/frame_sample.h"

// Device button word bits (bit n set = button n held).
enum {
    WIZ_BUTTON_ORANGE = 6,
    WIZ_BUTTON_PAUSE = 7,
    WIZ_BUTTON_CONFIRM = 8,  // also the green fret
    WIZ_BUTTON_BACK = 9,     // also the red fret
    WIZ_BUTTON_VOLUP = 10,
    WIZ_BUTTON_VOLDOWN = 11,
    WIZ_BUTTON_STAR_POWER = 12,  // pressed by the desktop's star-power key and controller Back
    WIZ_BUTTON_STRUM_UP = 18,
    WIZ_BUTTON_STRUM_DOWN = 19,
    WIZ_BUTTON_GREEN = 20,
    WIZ_BUTTON_YELLOW = 21,
    WIZ_BUTTON_RED = 22,
    WIZ_BUTTON_BLUE = 23,
    // The eight inputs of a drum kit, kick to green cymbal (the desktop's drum keys and
    // controller buttons; the handheld has none).
    WIZ_BUTTON_DRUM_FIRST = 24,
};

struct TWizInput {
    uint32_t buttons;
    uint32_t prevButtons;
    int32_t touchX, touchY;
    uint8_t touchRead;
    TPlayerWords players;  // the band's players 1..4 (device/player_words.h)
};
extern TWizInput S_WizInput;

// Takes the frame's sample (device/frame_sample.h) and builds the input words from it; with
// withRepeat, held menu keys repeat.
void updateInputs(int withRepeat);
// The volume buttons pressed in this frame change the master volume, once per frame; called at
// the frame's end (flipBuffers), where the volume display is drawn.
void applyVolumeKeys();
uint32_t getInputState(int player);
// Player 0's input word for a device button word, as getInputState builds it from the frame's
// buttons (without the guitar's tilt): for reading a second source beside the frame's own.
uint32_t buttonInputWord(uint32_t buttons);
uint32_t getInputPress(int player);

// Band play: which device feeds which player (device/player_words.h).
// A device of nobody on which a button went down this frame (NO_DEVICE: none): one that may join.
int joiningDevice();
// Whether a controller of the player went away during the run and is not back yet.
bool playerLostDevice(int player);
// Whether the player owns a device that is plugged in (player 0: always, the built-in pad).
bool playerHasDevice(int player);
// Gives the device to the player (-1: to nobody); its presses then reach that player only.
void giveDeviceToPlayer(int device, int player);
// Every device of the player goes back to nobody.
void freePlayerDevices(int player);
// The player that devices of nobody feed besides their own (-1: nobody; 0 at start).
void setFreeDevicePlayer(int player);
// The device's name for the screen, "" when unknown.
void inputDeviceName(int device, char* buf, int size);
int getInputTouch(int player);
int getInputBatteryLevel(int player);

// The keyboard's key sets: entries 0..KEYMAP_SIZE-1 are the first set (the first player's
// keys), the next KEYMAP_SIZE the second, which seats a second player on the keyboard once any
// of its keys is mapped.
const int KEYMAP_SIZE = 24;
const int KEYMAP_SETS = 2;
const int KEYMAP_ENTRIES = KEYMAP_SIZE * KEYMAP_SETS;
void setKeyboardKey(int index, int key);
int getKeyboardKey(int index);
// True when key is a key code the keyboard map can hold (a settings file may say anything).
bool validKeyboardKey(int key);


// True once the volume buttons have changed the volume; when is then set to the frameTime() of
// the last such change.
bool volumeKeysUsed(int* when);

// Text typed on a keyboard since the previous call (UTF-8, terminated); returns its length, 0
// on a device without a keyboard. Screens that take text call it once per frame.
int takeTypedText(char* buf, int size);

// A key of the keyboard that went down in this frame (a key code), 0 for none.
int keyDownThisFrame();
// A key code's name as the keyboard shows it ("F1", "Return", "Q"); "" when it names none.
void keyboardKeyName(int key, char* buf, int size);

// Forgets all input state (tests start each case from power-on).
void resetInputs();
