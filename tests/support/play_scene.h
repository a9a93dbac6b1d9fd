// The play screen without the play loop: player 0 set up on a note list built by the test, the
// neck art and fresh note models loaded from an art folder, and the frame that drawPlayFrame
// presents read back. Used by the play-screen tests and the screenshot program.
#pragma once
#include <initializer_list>
#include <vector>

#include "game/game.h"
#include "game/playscreen.h"
#include "support/headless_display.h"

class TScriptedBackend;

// One note of a scene: time and length in ms, lane mask, type (0 single, 1 chord, 2 hammer-on).
struct TSceneNote {
    int time;
    int frets;
    int length;
    int type;
};

// Brings up the headless display with the art of gfxDir, loads its neck.png and
// neck_effects.png into TEXTURE_GAME and fresh note models from it, and sets the scene's play to
// one player (record 0) on Hard at normal speed (visibleTime 1500) with quality 500, the meter
// on, no notes and no streak, star power off with an empty bar. The clock stands at 100000 ms.
// Star phrases and beat lines are the chart's (track): a scene may set those of Hard Guitar,
// the list the player plays, and endPlayScene clears the chart.
TScriptedBackend* startPlayScene(const char* gfxDir);
#ifdef CHORDVOLT_SOURCE_DIR
inline TScriptedBackend* startPlayScene()
{
    return startPlayScene(CHORDVOLT_SOURCE_DIR "/data/gfx");
}
#endif
// Deletes the scene's models and notes and clears the play-screen globals again.
void endPlayScene();

// The play the scene draws: one player (record 0) on the scene's notes. Tests set its state.
TPlay& scenePlay();
TPlayerPlay& scenePlayer();

// Replaces the scene player's note list (firstNote and nextNote at its head, nothing hit, no
// sustain held); returns the head.
TNote* setSceneNotes(const std::vector<TSceneNote>& notes);
inline TNote* setSceneNotes(std::initializer_list<TSceneNote> notes)
{
    return setSceneNotes(std::vector<TSceneNote>(notes));
}
// Note number i of the scene's list.
TNote* sceneNote(int i);

// Holds the given device buttons from the next input update on and reads them in; the scene
// player's frets are those held.
void holdSceneButtons(TScriptedBackend* device, uint32_t buttons);

// Draws one frame of the scene's play with drawPlayFrame and returns the frame as presented.
TFrame drawSceneFrame(const TPlayFrame& frame);
// A frame at song position pos: playing, no intro, no ending.
TPlayFrame sceneFrame(int pos);

// Where a point of the neck at rest (x across, ty above the surface, tz along) appears on a
// frame of the given size, in pixels from the top-left corner.
void neckPixel(float x, float ty, float tz, int width, int height, float* px, float* py);

// A busy moment of a song for screenshots: chords, tails, a held chord with flames, a missed
// note gone grey, hammer-ons, the x4 badge, a streak message spinning, beat lines. Returns its
// position.
int setBusyScene(TScriptedBackend* device);
// A chord whose notes end apart: its long green note held on while later notes on other lanes
// are played, its short red one over. Returns its position.
int setApartChordScene(TScriptedBackend* device);
// A run of open notes (strummed, hammer-on, a sustain being held) between taps and hammer-ons
// on the same lanes, to tell them apart, just after a section began. Returns its position.
int setOpenRunScene(TScriptedBackend* device);
// The scene's player and count - 1 more side by side, each a copy of player 0's state on the
// same notes with a part, a name and a score of their own; the last one has failed while the
// others play on. The band streak stands at 57. endPlayScene makes it one player again.
void setBandScene(int count);
// A drum part on a kit (DRUM_KIT_*): kicks and a 2x kick, toms and (pro) cymbals, an accent and
// a ghost, a roll, and with star power ready a fill coming in. Returns its position;
// endPlayScene puts the player back on frets.
int setDrumScene(TScriptedBackend* device, int kit);
