// Whether the game can play a song at all, and if not, why, in words for the player. The song
// list refuses such a song with this reason; chordvolt-inspect's "check" says the same.
#pragma once

class TSongInfo;

// Texts of the reasons (also printed by the inspector).
extern const char* const UNPLAYABLE_NO_CHART;  // "No chart the game can read"
extern const char* const UNPLAYABLE_NO_NOTES;  // "No notes in the parts the game plays"
extern const char* const UNPLAYABLE_NO_AUDIO;  // "No music the game can play"

// True when the song at songDir (whose scanned record is info: chart kind and note counts)
// has a chart with notes and at least one stem that decodes. Otherwise false, with the reason
// (one of the texts above) in reason: a chart file that is no chart at all (random bytes) counts
// as no chart, not as a chart without notes. Opens the song's stems, and reads the chart again
// when it gave no notes: for one song the player picks, not for a whole library.
bool songPlayable(const char* songDir, const TSongInfo& info, char* reason, int size);

// The audio half alone: the number of the song's stems (the preview left out) that decode.
int playableStemCount(const char* songDir);
