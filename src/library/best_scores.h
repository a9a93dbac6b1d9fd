// The best possible score of every list of the chosen song, and the best path of each, worked
// out on a thread of their own from a copy of the chart, so no frame waits for them. The
// scores are kept with the song's record in the library cache; the paths only for the song
// last chosen.
#pragma once

#include "chart/chart.h"
#include "play/play_path.h"

// Starts the search for the song in songDir, whose chart has just been loaded (a copy of it is
// taken). A search still running for another song is told to stop and left behind once it has.
void startBestScores(const char* songDir, const TTrackInfo& chart);
// Whether the search for songDir has finished.
bool bestScoresDone(const char* songDir);
// The best possible score of a list of songDir: -1 while unknown (not searched, still running,
// or the chart has no such list).
int bestScoreOf(const char* songDir, int difficulty, int instrument);
// The best path of a list of the song last started, once its search has finished. False while
// it runs or when the list does not exist.
bool bestPathFor(int difficulty, int instrument, TBestPath& out);
// Waits for the search to finish (tools, tests and the end of the program; never a frame).
void waitBestScores();
