// Drums: pads struck instead of frets held and strummed. Every input a kit sends in a frame
// strikes one pad of the first note in the window that still wants it; a note is hit once all
// its pads are struck, and a strike that no note wants is a miss (but inside a roll on its pad).
// Fills switch star power on, rolls score like sustains, and accents and ghosts struck with the
// right strength earn a bonus where the kit reports how hard it was struck.
#pragma once

#include "play/play_state.h"

// At the start of a play, for a player of a drum list: keeps the notes there are pads to strike
// (a 2x kick only on Expert+: a tick holding only a 2x kick is no note without it), and takes
// the list's kit, fills and rolls from the chart.
void startDrums(TPlayerPlay& pp, const TTrackInfo& chart);

// One judged frame of a drummer: fills (or the star-power button, by the player's setting),
// strikes, misses and rolls.
void judgeDrums(TPlay& play, int index, const TPlayCommand& command, int pos, int now,
                TPlayEvents& events);

// The pads (PAD_*) a drum input (one DRUM_IN_* bit) may strike on a note with these cymbals, by
// the list's kit: a four-lane chart takes a pad or its cymbal alike; a pro chart a cymbal input
// for a cymbal and a pad input for a tom; a five-lane chart takes yellow and blue from either,
// its orange from the green cymbal and its green from the green pad (which takes the orange too,
// for kits without cymbals).
int padsOfInput(int input, int kit, int cymbals);
// The inputs that strike these pads of a note (one input a pad), as a drummer would.
int inputsForPads(int pads, int cymbals, int kit);

// Whether a fill shows for the player at pos, with its stretch of song time: the fill being
// played, or while star power is ready the next one to come (never with the star-power button
// setting, or while star power is on).
bool drumFillShowing(const TPlay& play, const TPlayerPlay& pp, int pos, TTimeRange* fill);

// Whether the player is a drummer: their list is a drum list.
bool playsDrums(const TPlayerPlay& pp);
