// What the devices of a band hand the game each frame: players 1..4 read the devices given to
// them (controllers, a keyboard key set) as button words of their own, in the layout of the
// handheld's button word; player 0 keeps the handheld's own pad (the register window).
#pragma once
#include <cstdint>

const int DEVICE_PLAYERS = 5;
const int NO_DEVICE = INT32_MIN;

struct TPlayerWords {
    uint32_t buttons[DEVICE_PLAYERS] = {};  // entry p: player p's word (entry 0 unused)
    uint8_t attached = 1;        // bit p: player p owns a device that is plugged in
    uint8_t lost = 0;            // bit p: a controller of player p went away and is not back yet
    int joinDevice = NO_DEVICE;  // a device of nobody on which a button went down this frame
};
