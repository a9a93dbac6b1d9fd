// chordvolt-inspect's parts that live in files of their own.
#pragma once
#include <string>

// "check SONGDIR": one plain-language line for each thing in the song folder that the game
// silently drops, bends or cannot use. Returns 1 when the game could not play the song at all,
// else 0.
int checkSong(const std::string& songDir);
