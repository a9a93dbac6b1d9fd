// The auto-player: plays the chart of a player perfectly, one button word per frame. Tests, the
// play benchmark and the play-mode runs drive whole songs with it through the device layer.
//
// Use: call resetAutoPlayer() before each playGame(), then once per frame, before the frame's
// input is read, autoPlayerButtons(player, pos) with the song position that frame will judge
// against, and hand the word to the device as the buttons held in that frame. Positions must
// not go backwards between resets.
//
// What it plays, from the player's list (starting at the first note not yet judged on the first
// call after a reset) and the position:
// - the frets of the next note are held before the note arrives, exactly the note's frets
//   (chords included);
// - a strum is a new press of strum-down in the first frame at or after the note's time; the
//   strum is released in the frame after, so a note due in that frame waits one frame;
// - a hammer-on is played by fretting alone while the player has a streak (the judging takes it
//   as soon as it enters the window), and strummed like any note when the streak is 0; a tap
//   is always played by fretting alone;
// - an open note is strummed with every fret let go (an open hammer-on or tap is taken by
//   letting go alone);
// - a sustain keeps its frets down until its end (or until the next note is due, if sooner);
// - a note that has left the window unplayed is given up.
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
