// Song loading and the loading screen.
#pragma once

class TDirEntry;

// Makes `song` the current song: builds its four-stem provider (paused, nothing read yet),
// loads its chart and installs the provider. Returns 0.
int loadSongData(TDirEntry* song);
// Opens the current song's stems again in a new paused provider that replaces the current one;
// the chart stays as it is. 0, or -1 without a current song.
int reloadSongAudio();
// Shows the loading progress until the current provider has read every stem into memory.
void loadingScreen();
// Percentage of the current provider's preloading that is done (truncated).
int preloadPercent();
// The current song's folder below ./songs, empty for a song elsewhere (the second song folder):
// what a replay names its song by.
void currentSongName(char* name, int size);
