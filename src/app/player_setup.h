// The player set-up screen: each player's instrument, difficulty and options, the high-score
// grid of the song, Ready.
#pragma once

#include "menu/menu.h"

class TSongInfo;
struct TPlayer;

// A set-up menu row: smaller and closer together than a main-menu row, from the middle of the
// screen down.
class TPlayerMenuItem : public TDefaultMenuItem {
public:
    TPlayerMenuItem(const char* text, TMenuCallback callback) : TDefaultMenuItem(text, callback) {}
    void draw(TMenu* menu, int row) override;
    void drawSelected(TMenu* menu, int row) override;
};

// Choices offered in the player menu (bit mask for playerMenu).
// PLAYER_MENU_BAND lets more players join (as many as the machine seats, at most four);
// without it the screen is player 0's alone and any band's devices go back to nobody.
enum {
    PLAYER_MENU_DIFFICULTY = 1,
    PLAYER_MENU_INSTRUMENT = 2,
    PLAYER_MENU_REPLAY = 4,
    PLAYER_MENU_BAND = 8,
};

// Runs the set-up screen: 1 when every joined player is ready to play, 0 when backed out (with
// nobody joined). Player 0 joins with GREEN; with PLAYER_MENU_BAND on a machine for more than
// one player, a button pressed on a device of nobody then seats the next free player, who gets
// that device.
// It offers only the instruments and difficulties the song's chart has; when the song lacks
// the player's own choice, the nearest part it has is played and said so, and the own choice
// is held aside (player.h) for the settings and the next song.
int playerMenu(int choices);
// The set-up screen's line for a part played in place of the player's own choice: "No Guitar
// Easy in this song: Guitar Expert instead" ("" when the player plays their own choice).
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
// Drums: Expert+ (the 2x kicks played on Expert, with high scores of its own) and star power by
// its button instead of by fills.
int playerMenuOptionExpertPlus(TMenu* menu, TDefaultMenuItem* item);
int playerMenuOptionDrumStarButton(TMenu* menu, TDefaultMenuItem* item);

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
