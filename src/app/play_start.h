// Where and how a song's play starts: who has joined, the lead-in before the first note, and
// playing from the lead-in until the play is not restarted.
#pragma once

// Before a song no player has joined yet; a player whose device reports a guitar or drum
// controller joins at once.
void resetPlayerRecords();
// Where play starts: the earliest first note of the chart, at most 2000 ms (2000 when empty).
int chartStartTime();
// The lead-in seek for a start time: 3 s before it, in frames (negative).
int leadInFrame(int startTimeMs);
// Seeks the current provider to the lead-in of the loaded chart. Stems that have played to
// their end stay ended whatever the seek, so music that still reports its end after the seek
// is opened again (reloadSongAudio) and sought again: a play after one that reached the end
// of its music starts from its lead-in like any other. The music opened again is read in as
// it plays; loadingScreen after this reads it in first.
void seekToLeadIn();
// Runs playGame from the lead-in (seekToLeadIn) until it is not a restart, and returns its
// result. Every play starts afresh (play/play.h): the first, a restart, a retry and the replay
// of any of them alike.
int playFromLeadIn();
// The same for a new play: the new-high-score marks of the play before are forgotten first.
int playWithRestarts();
