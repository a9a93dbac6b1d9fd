// The play loop: one song played once, frame by frame, and the play it leaves for the screens
// after it.
#pragma once

#include "chart/chart.h"
#include "play/play.h"

// Plays the loaded song on the selected stage with every joined player until it ends or the
// player leaves. 0 = "Quit" from the pause menu (stream left paused), 1 = "Restart" (stream left
// running; the caller seeks back and calls again), 2 = the song finished or every player failed.
int playGame();
// 1 (the game): every frame of playGame is drawn. 0: the loop judges without drawing, for
// running a chart through the game's rules without a display (chordvolt-inspect play). Read once
// per frame after its input, so a frame source may set it frame by frame: a replay watched in
// the window draws only the last of the recorded frames it hands on at once.
extern int playScreenDrawn;

// The stretch of song time a play covers, ms, by default the whole song. Practice plays one
// stretch at a time: notes before its start are left out of the play (not judged, not missed),
// and the play ends, as at the end of the song, once the song position reaches its end.
extern TTimeRange playRange;
const TTimeRange WHOLE_SONG = {INT32_MIN, INT32_MAX};

// The play of the song being played, or of the last one once playGame has returned: the results,
// high scores, practice, replays and the stage read it.
const TPlay& currentPlay();
// The same play to change: for tests and screenshots that stage a play's state by hand.
TPlay& stagedCurrentPlay();
// The player of currentPlay who plays as record number p; an empty player (no notes, nothing
// scored) when p does not take part.
const TPlayerPlay& playedBy(int p);
// Starts currentPlay for every joined player record on the loaded chart, with the driver's rules
// (perPlayerQuality, the play speed, playRange). playGame does this first; tests and tools that
// step a play themselves call it too.
void startCurrentPlay();
// One frame of currentPlay with the input, events handed to their sounds and mutes.
void stepCurrentPlay(const TPlayInput& input);
