// Star power: phrases of the chart fill an energy bar, and the player switches it on to count
// every point double while the energy drains with the song's beats.
//
// Hitting every note of a phrase fills a quarter of the bar (also while star power is on, which
// makes it last longer). With at least half a bar the star-power button switches it on; the
// bar then empties at a full bar per 32 beats of the tempo map, and star power ends with it.
#pragma once
#include <vector>

struct TPlayer;
struct TTimeRange;
class TNote;

const int STAR_FULL_BAR_BEATS = 32;
const double STAR_PHRASE_FILL = 0.25;
const double STAR_ACTIVATION_MIN = 0.5;
const int STAR_DEFAULT_BEAT_MS = 500;  // a chart without beat lines runs at 120 beats a minute

// How many beats of the chart's tempo map (track.beats) lie before the song time ms, with the
// fraction of the beat it falls in. Before the first beat line and after the last one the
// nearest beat's length carries on; without beat lines a beat is 500 ms.
double beatPosition(int ms);

// The star-power phrases of the list the player plays, or null when it has none.
const std::vector<TTimeRange>* starPhrasesOf(const TPlayer& record);

// Star power off, the bar empty, no phrase settled: the state at the start of a play, with
// phrase counting starting from the list's head.
void resetStarPower(TPlayer& record, TNote* head);

// The multiplier points are scored with: the streak multiplier, doubled while star power is on.
int scoreMultiplier(const TPlayer& record);

// At the start of a judged frame: the star-power button switches star power on when the bar
// holds at least half and the player has not failed.
void activateStarPower(int player, int pos);
// At the end of a judged frame: phrases whose notes have all been judged are settled (a whole
// phrase fills a quarter of the bar), then active star power drains to the frame's position.
void updateStarPower(int player, int pos);

// Whether a note at this time is drawn in the star colour: it lies in a phrase of the list
// that is not already broken. phrase carries the search on between calls for notes in time
// order (start it at -1 for each frame).
bool starNote(const TPlayer& record, int time, int* phrase);
