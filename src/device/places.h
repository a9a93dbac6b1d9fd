// Where the platform keeps the game's things. Each backend's build links one of
// places_desktop.cpp and places_handheld.cpp, so no other code asks which platform it runs on.
#pragma once

// The folder of the second song library: on a desktop the user's music
// ("$HOME/Music/Chordvolt", empty without a home), on the handheld the SD card's top-level
// "songs" folder.
void secondSongFolder(char* path, unsigned size);

// True when the game may be started from anywhere and looks for its folder (the desktop);
// the handheld's launcher always starts it in its own folder.
bool gameFolderIsSearched();

// How many players can play on this machine at once: four on a desktop, each on a controller
// or key set of their own; one on the handheld, whose pad is its only input.
int localPlayersMax();
