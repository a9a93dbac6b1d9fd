// The screens between the main menu and a song, and after it: the song list, song loading and
// the loading screen, the player set-up screen, the result screen and the high-score update
// (those two have headers of their own, included here for the screens that use everything).
#pragma once

#include <cstdint>
#include <vector>

#include "app/results.h"
#include "app/scores.h"
#include "menu/menu.h"

class TDirEntry;
class TDirList;
class TSongInfo;

// ---- Song list and loading ----------------------------------------------------------------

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

// ---- Player set-up ---------------------------------------------------------------------------

// A set-up menu row: smaller and closer together than a main-menu row, from the middle of the
// screen down.
class TPlayerMenuItem : public TDefaultMenuItem {
public:
    TPlayerMenuItem(const char* text, TMenuCallback callback) : TDefaultMenuItem(text, callback) {}
    void draw(TMenu* menu, int row) override;
    void drawSelected(TMenu* menu, int row) override;
};

// Choices offered in the player menu (bit mask for playerMenu).
enum { PLAYER_MENU_DIFFICULTY = 1, PLAYER_MENU_INSTRUMENT = 2, PLAYER_MENU_REPLAY = 4 };

// Runs the set-up screen for player 0: 1 when the player is ready to play, 0 when backed out.
// It offers only the instruments and difficulties the song's chart has; when the song lacks
// the player's own choice, the nearest part it has is played and said so, and the own choice
// is held aside (player.h) for the settings and the next song.
int playerMenu(int choices);
// The set-up screen's line for a part played in place of the player's own choice: "No Guitar
// Easy in this song: Guitar Expert instead" ("" when the player plays their own choice).
struct TPlayer;
void buildPartNotice(const TPlayer& p, char* line, int size);

int playerMenuMarkReady(TMenu* menu, TDefaultMenuItem* item);
// "Watch replay" (PLAYER_MENU_REPLAY): watchKeptReplay, then back to the set-up.
int playerMenuWatchReplay(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOpenInstrument(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOpenDifficulty(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOpenOptions(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOptionLefty(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOptionPrecision(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOptionHyperspeed(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOptionChangeName(TMenu* menu, TDefaultMenuItem* item);

// The left edge of the set-up menus' rows (screen coordinates); the panel behind them reaches
// from -PLAYER_PANEL_HALF_WIDTH to +PLAYER_PANEL_HALF_WIDTH, wide enough for "Change name".
const float PLAYER_MENU_TEXT_X = -0.33f;
const float PLAYER_PANEL_HALF_WIDTH = 0.4f;

// The high-score grid of the set-up screen for the loaded chart and `info`: lines[2 * i] is
// instrument i's score line, lines[2 * i + 1] its hit-rate line (empty without any chart).
const int GRID_LINE_SIZE = 64;
extern const char* const gridHeading;
void buildHighscoreGrid(const TSongInfo* info, char lines[6][GRID_LINE_SIZE]);
// Who holds the records of one chart, for the line under the grid: "Best: 56789 Alice,
// 85.84% Bob"; "No high score yet" when the cell is empty. A record without a name shows "?".
void buildRecordHolders(const TSongInfo* info, int instrument, int difficulty, char* line,
                        int size);

// ---- Quick play and practice ---------------------------------------------------------------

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
// Plays a journal of the loaded song back in the window with its music (game/replay.h), at the
// speed it was recorded: every recorded frame whose time has come is played, the last of them
// drawn. The viewer's Pause (or Back) stops it and offers "Resume" and "Leave replay". After it
// the player records and the notes' hit marks are what they were before (the result screen's
// play). A journal recorded on another chart of the song says so and does not play.
void watchReplay(const std::vector<uint8_t>& journal);
// The newest kept replay (replays/) of the current song for player 0's instrument and
// difficulty, after the loading screen; a message when there is none or it cannot be played.
void watchKeptReplay();

// ---- Settings --------------------------------------------------------------------------------

int volumeSettingsMenu(TMenu* menu, TDefaultMenuItem* item);
int changeWizVolume(TMenu* menu, TDefaultMenuItem* item);
int changeEffectVolume(TMenu* menu, TDefaultMenuItem* item);
int changeGuitarVolume(TMenu* menu, TDefaultMenuItem* item);
int changeBassVolume(TMenu* menu, TDefaultMenuItem* item);
int changeDrumVolume(TMenu* menu, TDefaultMenuItem* item);
int changeRhythmVolume(TMenu* menu, TDefaultMenuItem* item);
int changeNetFeatures(TMenu* menu, TDefaultMenuItem* item);

// The settings menu's rows, built in one place so an entry is easy to add.
void buildSettingsMenu(TMenu* menu);
