// Play: choosing a song, the screens before it, the song with its restarts and the results, and
// what Practice shares of them.
#pragma once

class TMenu;
class TDefaultMenuItem;

// The main menu's "Play": song list, set-up, the song and its results until the player backs
// out of the song list. Returns 0, so the player lands back on the main menu.
int quickPlay(TMenu* menu, TDefaultMenuItem* item);

enum { SONG_BACK = -1, SONG_QUIT = 0, SONG_OVER = 2 };

// Stage menu, player set-up (back leads to the stage menu), loading screen and the song with its
// restarts. SONG_BACK: the player backed out of the stage menu (back to the song list);
// SONG_QUIT: quit from the pause menu; SONG_OVER: the song ended.
int runSongScreens();
// The same screens up to and including the loading screen, without playing: SONG_BACK or 0.
// With offerReplay the set-up screen also offers "Watch replay", with band it seats a band.
int prepareSongScreens(bool offerReplay = false, bool band = false);
