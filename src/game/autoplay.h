// The auto-player: plays the chart of a player perfectly, one button word per frame. Tests, the
// play benchmark and the play-mode runs drive whole songs with it through the device layer.
//
// Use: call resetAutoPlayer() before each playGame(), then once per frame, before the frame's
// input is read, autoPlayerButtons(player, pos) with the song position that frame will judge
// against, and hand the word to the device as the buttons held in that frame. Positions must
// not go backwards between resets.
//
// What it plays is play/play_autoplayer.h; this keeps one auto-player per player of the
// current play.
#pragma once
#include <cstdint>

#include "play/play.h"

// Forgets every player's progress.
void resetAutoPlayer();

// The command that plays player `index` of the play in the frame at song position pos.
TPlayCommand autoPlayerCommand(const TPlay& play, int index, int pos);
// Whether the auto-player presses star power for player `index` in this frame: a new press as
// soon as the player may switch it on, released in the next frame.
bool autoPlayerStarPower(const TPlay& play, int index);

// The device button word (bit n = the handheld's button n held, as TDeviceBackend reports it)
// that plays player p's chart in the frame at song position pos: the fret buttons green, red,
// yellow, blue, orange and strum-down.
uint32_t autoPlayerButtons(int p, int pos);

// The star-power button as the auto-player presses it: a new press as soon as player p may
// switch star power on (half a bar or more, not on, not failed), released in the next frame.
// Add it to the word of autoPlayerButtons for a play that uses star power.
uint32_t autoPlayerStarPower(int p);

// Player numbers p here are record numbers, of the player in the current play (game/game.h).
