// The one place that knows which input bits play: a player's input word becomes their
// TPlayCommand for the frame, and a command becomes the device buttons that would give it (for
// the auto-player, which plays through the device like a person).
#pragma once
#include <cstdint>

#include "play/play.h"

// Player number n's command of this frame (after updateInputs), for play index `index`.
TPlayCommand commandFromInput(int number, int index);

// The frame's input for a play: the frame's time, song position and every player's command.
void readPlayInput(const TPlay& play, TPlayInput& input);

// The device button word (bit n = the handheld's button n held) that holds the command's frets,
// strum and star-power press.
uint32_t commandButtons(const TPlayCommand& command);
// The device button word that holds a lane mask (bit k = lane k) on the fret buttons.
uint32_t fretButtons(int frets);
