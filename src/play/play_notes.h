// What judging one note does to a player, shared by the judging of frets and of drums: a hit
// (points, streak, multiplier, quality, timing mark, the sustain it starts), a miss, the end of
// a sustain, and the hit window.
#pragma once

#include "play/play_state.h"

// Half the hit window W of a player, in ms of song time.
double hitWindow(const TPlay& play, const TPlayerPlay& pp);

// How far a moment of song time lies ahead of pos (negative once past). Worked out in double
// precision, which holds every difference of two 32-bit times exactly, so notes far outside
// the song cannot overflow it.
inline double ahead(double time, int pos)
{
    return time - pos;
}

// Note i of the player's list is hit at pos (frame time now): points, streak, multiplier,
// quality, the timing mark and, for frets, its sustain.
void hitNote(const TPlay& play, TPlayerPlay& pp, int index, int i, int pos, int now,
             TPlayEvents& events);
// A miss (note, or -1 for a wrong strum or notes skipped): the streak and multiplier fall, the
// quality drops and the player may fail.
void missNote(const TPlay& play, TPlayerPlay& pp, int index, int note, TPlayEvents& events);
// The held sustain ends; a lane of a chord whose notes end apart ends.
void endHeld(TPlayerPlay& pp, int index, TPlayEvents& events);
void endLane(TPlayerPlay& pp, int index, int k, TPlayEvents& events);
