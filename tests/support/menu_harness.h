// Shared set-up for the menu, dialog and main-menu suites: a scripted device whose clock moves
// one frame per input update, a headless display with the game's font, and helpers to queue
// button taps and read back what a frame drew.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_device.h"

// Device buttons for the menu keys.
const uint32_t KEY_UP = 1u << 18;       // strum up
const uint32_t KEY_DOWN = 1u << 19;     // strum down
const uint32_t KEY_CONFIRM = 1u << 8;   // confirm, also the green fret
const uint32_t KEY_BACK = 1u << 9;      // back, also the red fret
const uint32_t KEY_GREEN = 1u << 20;
const uint32_t KEY_RED = 1u << 22;
const uint32_t KEY_YELLOW = 1u << 21;
const uint32_t KEY_BLUE = 1u << 23;
const uint32_t KEY_ORANGE = 1u << 6;

// Installs the scripted device (16 ms per frame) and makes sure the headless display, the font
// and the menu icons (from gfxDir) are up. Every menu test starts with this.
TScriptedBackend* startMenuTestWith(const char* gfxDir);
#ifdef CHORDVOLT_SOURCE_DIR
inline TScriptedBackend* startMenuTest()
{
    return startMenuTestWith(CHORDVOLT_SOURCE_DIR "/data/gfx");
}
#endif

// Queues each word for one frame followed by a frame with nothing held, so every word is a
// fresh press.
void tap(TScriptedBackend* device, std::vector<uint32_t> words);

// Count of pixels in the rectangle (z = -1 coordinates, -1..1 on both axes) of the frame being
// drawn whose colour has red, green and blue all at least `level`: white text, not the green bar.
int countWhitePixels(float x0, float y0, float x1, float y1, int level = 160);

// Writes the frame being drawn as a PNG file; returns false when it cannot.
bool saveFramePng(const char* path);

// Menu sounds started since resetSounds, as "crunch", "in", "out" joined by spaces in that
// order ("" for none). Without an audio output nothing plays them off, so a start stays seen.
void resetSounds();
std::string playedSounds();

// Saves the frame presented by the flip `skip` flips from now (0 = the next one) as a PNG, just
// before it is presented: this catches frames of screens that loop on their own.
void captureFlip(const char* path, int skip);
// True once the armed capture has been written.
bool capturedFlip();
