// Star power: phrases of the chart fill an energy bar, and the player switches it on to count
// every point double while the energy drains with the song's beats.
//
// Hitting every note of a phrase fills a quarter of the bar (also while star power is on, which
// makes it last longer). With at least half a bar the star-power button switches it on; the
// bar then empties at a full bar per 32 beats of the tempo map, and star power ends with it.
#pragma once
#include <vector>

#include "play/play_state.h"

// How many beats of the tempo map lie before the song time ms, with the fraction of the beat it
// falls in. Before the first beat line and after the last one the nearest beat's length carries
// on; without beat lines (null or empty) a beat is STAR_DEFAULT_BEAT_MS.
double beatPosition(const std::vector<TBeatLine>* beats, int ms);
// The same for two or more beat lines, with i the index of the first line after ms (the
// caller found it its own way).
double beatPositionAfter(const std::vector<TBeatLine>& beats, int ms, size_t i);

// The bar while star power is on: from at the beat position fromBeat, drained to the beat
// position beat. The rules and the best-path search both use this, so they agree to the bit.
inline double starEnergyAt(double from, double fromBeat, double beat)
{
    double drained = beat > fromBeat ? beat - fromBeat : 0.0;
    return from - drained / STAR_FULL_BAR_BEATS;
}
// The bar at or below this is empty (the drain is worked out in doubles).
const double STAR_EMPTY = 1e-9;

// The multiplier points are scored with: the streak multiplier, doubled while star power is on.
int scoreMultiplier(const TPlayerState& state);

// At the start of a judged frame: the star-power command switches star power on when the bar
// holds at least half and the player has not failed.
void activateStarPower(const TPlay& play, TPlayerPlay& pp, int index, bool pressed, int pos,
                       TPlayEvents& events);
// At the end of a judged frame: phrases whose notes have all been judged are settled (a whole
// phrase fills a quarter of the bar), then active star power drains to the frame's position.
void updateStarPower(const TPlay& play, TPlayerPlay& pp, int index, int pos,
                     TPlayEvents& events);

// Whether a note at this time is drawn in the star colour: it lies in a phrase of the list that
// is not already broken. phrase carries the search on between calls for notes in time order
// (start it at -1 for each frame).
bool starNote(const TPlayerPlay& pp, int time, int* phrase);
