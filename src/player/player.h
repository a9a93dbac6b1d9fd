// The five player records, shared by the set-up screen, the play, the stage scripts and the
// settings file, and the colour tables. They sit in a layer of their own, just above the device
// layer, so that every one of those can include them without reaching up.
#pragma once

const int MAX_PLAYERS = 5;

// A player's persistent choices (the settings file keeps them) and whether they take part in the
// songs of the current selection. What happens in a song is the play's (play/play.h).
struct TPlayer {
    int difficulty;     // persistent: 0 Easy .. 3 Expert
    int instrument;     // persistent: 0 Guitar, 1 Bass, 2 Drum; also the stem muted on a miss
    // While the set-up screen has put the nearest part of the current song in place of a
    // choice the song lacks (in instrument and difficulty above), the player's own choice, which
    // the settings file keeps and the next song starts from; partHeld is 0 when none is held.
    int partHeld;
    int ownInstrument;
    int ownDifficulty;
    int hyperspeed;     // persistent: 0..5, index into hyperSpeedFactor
    int playing;
    int ready;
    int leftyFlip;      // persistent
    int precisionMode;  // persistent
    int expertPlus;     // persistent: drums on Expert play the 2x kicks too
    int drumStarButton; // persistent: drums switch star power on with its button, not with fills
    char name[16];      // persistent, at most 15 characters, always terminated
};

extern TPlayer player[MAX_PLAYERS];
extern int perPlayerQuality;  // 1: quality moves and players can fail (quick play); 0: practice
extern int playerInMenu[MAX_PLAYERS];  // set-up screen: 0 main, 1 instrument, 2 difficulty, 4 options

// Colours are R, G, B in 0..255, passed to the drawing primitives by pointer.
extern const int keyColor[5][3];
extern const int darkKeyColor[5][3];
extern const int grayColor[3];
extern const int noColor[3];
extern const int openColor[3];  // open notes: a bar across the whole neck
extern const int starColor[3];  // notes of a star-power phrase, the energy bar, the active neck

// The player's own instrument and difficulty, also while a song's part stands in for them.
int ownInstrument(const TPlayer& p);
int ownDifficulty(const TPlayer& p);
// Plays `instrument` and `difficulty` in the current song, the player's own choice held aside
// when it differs (a choice the song lacks).
void holdOwnPart(TPlayer& p, int instrument, int difficulty);
// The player's own choice back in instrument and difficulty, nothing held.
void putBackOwnPart(TPlayer& p);

