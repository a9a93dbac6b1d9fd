// The current play as tests read and stage it: record p's player, its state and its notes'
// progress.
#pragma once

#include "game/game.h"

// Record p's player in the current play; a scratch player when p takes no part.
TPlayerPlay& playerPlay(int p);
// Its state.
TPlayerState& playState(int p);
// Joins record p alone on the loaded chart at instrument and difficulty and starts the current
// play, for a test that then sets what was played.
TPlayerPlay& stagePlay(int p, int instrument, int difficulty);
