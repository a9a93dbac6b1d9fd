// The auto-player's rules: the commands that play one player's list perfectly, one per frame.
// Its progress is a value of its own, so any number of auto-players (the game's, a best-path
// search on another thread) can run side by side.
//
// What it plays, from the player's list (starting at the first note not yet judged on the first
// call after a reset) and the frame's song position:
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
// - a note that has left the window unplayed is given up;
// - drums: every pad of the next note struck at once when it is due (pads and cymbals as the
//   kit wants them), and a roll kept going by striking its first pad.
// It never presses star power itself: the caller adds that to the command.
#pragma once

#include <cstdint>

#include "play/play.h"

// One player's progress through the list. A value-initialised one starts afresh.
struct TAutoPlayer {
    bool started = false;      // the first call takes the list from the play
    int next = 0;              // first note not yet played or given up
    int current = -1;          // note played last, whose sustain may still be held (-1 none)
    bool strummed = false;     // the last command strummed: the next one must release it
    bool starPressed = false;  // the last star-power press was this frame's: release it next
    int rollStrike = INT32_MIN / 2;  // drums: song position of the last strike that kept a roll
    int lastHits = 0;                // drums: the inputs struck in the last frame, let go in this
};

// The command that plays player `index` of the play in the frame at song position pos.
// Positions must not go backwards between resets of state.
TPlayCommand autoPlayerCommand(TAutoPlayer& state, const TPlay& play, int index, int pos);

// Whether player `index` may switch star power on now: half a bar or more, not on, not failed.
bool starPowerReady(const TPlay& play, int index);
