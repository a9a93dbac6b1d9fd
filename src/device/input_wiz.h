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
int getInputTouch(int player);
int getInputBatteryLevel(int player);

const int KEYMAP_SIZE = 24;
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

// Forgets all input state (tests start each case from power-on).
void resetInputs();
