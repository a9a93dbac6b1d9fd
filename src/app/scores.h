// The score keeping after a song: hits and hit rates, the high-score table update and the score
// server, and which players made a new high score.
#pragma once

// Notes in the chart list the player played and how many of them the player hit.
void playerHits(int p, int* hits, int* notes);
// Hit rate in hundredths of a percent (0 when the list is empty).
int hitRate(int hits, int notes);
// Records every finished player's result in the current song's table, submits it, and saves
// the table when a cell changed. Returns 1 when the table changed.
int recordResults();

// The new-high-score marks recordResults leaves for the result screen.
int isNewHighscore(int p);
// Clears those marks (a new play has no new high score until its results are recorded).
void forgetNewHighscores();
