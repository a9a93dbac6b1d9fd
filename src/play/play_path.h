// The best path: the highest score one chart list can give under these rules, and when to
// switch star power on to get it.
//
// What is assumed: the auto-player's play (play_autoplayer.h) — every note hit, every sustain
// held to its end — judged by stepPlay one millisecond of song time per frame, as the
// inspector plays a list. Whammy gains nothing under these rules, so it plays no part. The
// search never assumes a hit the rules would not award: the points come from a real play.
//
// Method.
// 1. Timeline. The list is played once without star power through startPlay and stepPlay with
//    the auto-player's commands. Every frame in which points are scored (a hit, a step of a
//    sustain) or a phrase is completed whole becomes an event: its frame, the points scored in
//    it (solo bonuses left out: star power does not double them) and the phrases completed.
//    Star power changes no hit or sustain, so this one play holds every point of every path;
//    star power on in a frame doubles that frame's points, so it adds them once more. Frames
//    in which nothing can happen (no sustain held, the next note not yet near its window) are
//    stepped over; a test checks this gives the events of the full millisecond-by-millisecond
//    play.
// 2. Segments. Star power switched on in event frame j with q quarters of a bar (it can only be
//    switched on with 2, 3 or 4: the bar fills and empties in whole quarters while off) runs
//    by the rules' own arithmetic (starEnergyAt, the fills of phrases completed meanwhile, the
//    empty bar at STAR_EMPTY) to a frame it runs out in, found by bisection on the tempo map
//    between phrase completions; the points of the frames it covers come from prefix sums.
// 3. Dynamic programme over the events, last to first. V[j][q] is the most extra points the
//    events from j on can give with star power off and q quarters in the bar:
//        V[n][q] = 0
//        V[j][q] = max( V[j+1][min(4, q + phrases completed in j)],
//                       extra of the segment (j, q) + V[first event after it ends][0] )  q >= 2
//    The best score is the score without star power plus V[0][0]; the choices taken from the
//    start give the activations. It costs O(events x (phrases a segment crosses + log frames)).
//
// Drums are searched as a drummer who switches star power on with its button plays them: the
// timeline is played with the button chosen (fills switch nothing on) and every event frame is
// a candidate. A drummer who plays fills can switch it on only at a fill's last note, so for
// them the figure is what the button would reach; TPathRules.mayActivate is where a fills-only
// rule would restrict the candidates.
//
// Activation candidates are the event frames (every frame that scores a point or completes a
// phrase, each allowed by the instrument's activation rule). Switching on in a frame without
// an event does the same as in the next event frame, except that it runs out earlier; those
// earlier ends are not searched. Exact over the candidates: a brute force over every set of
// activation frames on small charts gets the same maximum (tests).
#pragma once

#include <vector>

#include "chart/chart.h"
#include "play/play_state.h"

struct TPathActivation {
    int start;  // song time (ms) of the frame star power is switched on in
    int end;    // song time of the last frame it is on in (it runs out at the end of it)
};

struct TBestPath {
    int score = 0;             // the highest score reachable
    int noStarPowerScore = 0;  // the score of the same play without star power
    std::vector<TPathActivation> activations;
    int phrasesUsed = 0;  // phrases whose fill the activations spend (not wasted on a full bar,
                          // not left over at the end)
    int phrases = 0;      // phrases completed whole in the play
    int events = 0;       // activation candidates searched
};

// Which frames an instrument may switch star power on in. Today every instrument switches it
// on with the button whenever the bar allows; a rule that allows it only at certain notes (the
// end of a drum fill) fills in mayActivate, given the player's play and the frame's position
// and the notes judged in it, and the search offers only those frames.
struct TPathRules {
    bool (*mayActivate)(const TPlayerPlay& pp, int pos, int firstNote, int endNote) = nullptr;
};

// The points and phrases of each event frame of one list's play without star power.
struct TPathEvent {
    int pos;     // song time of the frame
    int points;  // points scored in it at the streak multiplier (no solo bonus)
    int phrases; // phrases completed whole in it
    bool mayActivate;
};

struct TPathTimeline {
    std::vector<TPathEvent> events;
    int score = 0;  // final score without star power, solo bonuses included
    int phrases = 0;
};

// Plays the list (difficulty, instrument, or the one chooseChartList falls back to) without
// star power and collects its events. everyFrame steps every millisecond (for the check of
// the stepped-over frames). Returns 0, or -1 when the chart has no list to play.
int pathTimeline(const TTrackInfo& chart, int difficulty, int instrument, TPathTimeline& out,
                 bool everyFrame = false, const TPathRules& rules = TPathRules());

// The best path of the list. Returns 0, or -1 when the chart has no list to play.
int findBestPath(const TTrackInfo& chart, int difficulty, int instrument, TBestPath& out,
                 const TPathRules& rules = TPathRules());

// The search's second half alone, for a timeline already made.
void bestPathOf(const TPathTimeline& timeline, const std::vector<TBeatLine>* beats,
                TBestPath& out);
