// The song list: folders and songs of the library, sorted, searched and filtered, with the
// highlighted song's details, preview and album art.
#pragma once

class TDirEntry;

// Runs the song list until a song is chosen: that song, or null when the player backs out of
// the top level or the library holds no song. `current` is highlighted first (in its folder).
TDirEntry* selectSong(TDirEntry* current);
// Tests and screenshots set this so each frame of the song list waits for the highlighted
// song's art to be decoded; the game never waits (the art appears when it is ready).
extern bool songListWaitsForArt;

// The song list's rows on screen at once (one less while the search line is open).
const int SONG_LIST_ROWS = 8;
// The song list's line of button hints: the fret marks in their colours with what each does.
void buildSongListHints(char* out, int size);
// Where the highlight is in a list, as the song list shows it: "312 / 2,075" (selected counts
// from 0).
void formatListPosition(char* out, int size, int selected, int count);
