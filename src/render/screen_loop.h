// The frame loop every screen runs: read the device, let the screen handle the frame's input
// and draw it, show the frame, until the screen is done.
#pragma once
#include "device/input_wiz.h"
#include "render/video.h"

// What a screen's step asks for at the end of a frame.
enum TScreenStep {
    SCREEN_STAY,        // show the frame and run the next one
    SCREEN_LAST_FRAME,  // show the frame, then leave
    SCREEN_LEAVE,       // leave at once: the frame is not shown
};

// Runs frames of `step` (anything callable as `TScreenStep step()`) until it asks to leave.
// Each frame reads the device first, held keys repeating when withRepeat is non-zero (menus),
// not repeating where every press counts once (playing, the calibration run).
template <class Step>
void runScreen(int withRepeat, Step step)
{
    for (;;) {
        updateInputs(withRepeat);
        TScreenStep next = step();
        if (next == SCREEN_LEAVE)
            return;
        flipBuffers();
        if (next == SCREEN_LAST_FRAME)
            return;
    }
}
