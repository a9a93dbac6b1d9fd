// The replays kept in the game folder's replays/ folder: every finished quick play is written
// there, and the folder keeps the best run of each song, instrument and difficulty plus the
// last REPLAYS_KEPT_RECENT plays; older ones are deleted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern const char* const REPLAY_FOLDER;
const int REPLAYS_KEPT_RECENT = 20;

// Writes the journal of a finished quick play with its score (the file name holds a running
// number and the score) and applies the keep rule. Returns 0, or an errno value.
int keepQuickPlayReplay(const std::vector<uint8_t>& journal, int score);

// The kept replays of one song, instrument and difficulty, newest first, as paths.
std::vector<std::string> replaysOf(const std::string& song, int instrument, int difficulty);
