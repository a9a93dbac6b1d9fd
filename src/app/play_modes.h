// What Play and Practice share between choosing a song and its end.
#pragma once

enum { SONG_BACK = -1, SONG_QUIT = 0, SONG_OVER = 2 };

// Stage menu, player set-up (back leads to the stage menu), loading screen and the song with its
// restarts. SONG_BACK: the player backed out of the stage menu (back to the song list);
// SONG_QUIT: quit from the pause menu; SONG_OVER: the song ended.
int runSongScreens();
// The same screens up to and including the loading screen, without playing: SONG_BACK or 0.
// With offerReplay the set-up screen also offers "Watch replay".
int prepareSongScreens(bool offerReplay = false);
