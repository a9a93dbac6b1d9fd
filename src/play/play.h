// A play as a value: the chart lists each player plays, each player's set-up and state, and the
// rules that move that state on by one frame of commands. Nothing here reads a device, plays a
// sound or draws: the game feeds commands in, turns the events that come out into sounds and
// stem mutes, and draws from the play. The same steps run live, in a replay, in the inspector
// and in tests, so they all come to the same score.
#pragma once

#include "chart/chart.h"
#include "play/play_notes.h"
#include "play/play_state.h"

// Starts a play of chart for the set-ups (count of them, at most MAX_PLAYERS): each player gets
// the chart list of their choice, or the nearest one the chart has. qualityOn, speedPercent and
// range are taken as given; notes before range.start are left out of the play.
void startPlay(TPlay& play, const TTrackInfo& chart, const TPlayerSetup* setups,
               const int* numbers, int count, int qualityOn, int speedPercent,
               TTimeRange range);

// One frame: every player's command against the frame's song position. Appends to events what
// happened and changes nothing but the play.
void stepPlay(TPlay& play, const TPlayInput& input, TPlayEvents& events);

// Whether the note at index i is taken by fretting alone for this player now: a tap always, a
// hammer-on while the player has a streak.
bool playedByFretting(const TPlayerPlay& pp, int i);
// Whether the music ended with notes of the player's list still to come, beyond the window of
// the last position played: the chart goes on past its audio.
bool chartOutlastsMusic(const TPlay& play, const TPlayerPlay& pp);
// Number of players whose quality is above 0.
int playersAlive(const TPlay& play);
// The player of the play whose record number is n, or null.
const TPlayerPlay* playerOfNumber(const TPlay& play, int n);

// The chart list a choice plays: the chosen one; else Guitar and Bass stand in for each other at
// the same difficulty; else the chosen instrument and then the others, each at the chosen
// difficulty and then the harder ones (wrapping to Easy). With none at all the choice stays.
void chooseChartList(const TTrackInfo& chart, int difficulty, int instrument,
                     int* playDifficulty, int* playInstrument);
