// The pieces of one play frame, shared by the files of the play screen. drawPlayFrame puts them
// together in their fixed order; tests reach the single pieces through this header.
#pragma once

#include <vector>

#include "play/play_path.h"
#include "render/view.h"

class T3DModel;
struct TPlay;
struct TPlayerPlay;

// Where the neck sits on screen; the intro and ending animations move neckY and neckTilt.
struct TDisplayLoc {
    float neckY, neckZ;
    float viewLeft, viewRight, viewBottom, viewTop;
    float neckTilt;
    float textLeft, textHalfWidth;
};
extern TDisplayLoc displayLoc;

// Play-screen art of the current play, loaded by playGame (stage first, then ./gfx).
extern int neckTexture;
extern int effectTexture;
extern T3DModel* noteModel;
extern T3DModel* notePullModel;
extern T3DModel* noteBgModel;
extern const float noteModelType[4];  // light vector of every note model

// What the play screen needs from the loop for one frame.
struct TPlayFrame {
    int pos;          // song position of this frame, ms
    int intro;        // neck still swinging up
    int ending;       // neck swinging down
    int timeBase;     // frameTime() at the first frame of the play, or when the ending began
    int pauseCursor;  // -1 playing, 0..2 the highlighted pause menu entry
    int playerAway = -1;  // a player (record number) whose controller went away, -1 none
};

// The models a neck's notes are drawn with: the gem, the hammer-on ring and the dark base. A
// null one is drawn with the matching default model.
struct TNoteModels {
    T3DModel* note;
    T3DModel* pull;
    T3DModel* base;
};
// The models of the current play (the stage's own, or the defaults).
TNoteModels playNoteModels();

// Where one player's picture goes when several share the screen (render/view.h): everything of
// the player (neck, meters, texts) is drawn through it. Player n of count: side by side in one row, their necks' near ends at the bottom; on a
// screen under BAND_ROW_MIN_HEIGHT pixels high at most two a row, in rows.
const int BAND_ROW_MIN_HEIGHT = 480;
TScreenArea playerArea(int n, int count, int screenHeight);
// The area the next drawing of a player goes through, and the frustum (as setFrustum takes it
// for the whole screen) through that area.
void usePlayerArea(const TScreenArea& area);
void setPlayerFrustum(float left, float right, float bottom, float top);

// Draws one whole play frame of the play (stage, necks, HUD, texts, pause overlay) and flips it.
void drawPlayFrame(const TPlay& play, const TPlayFrame& frame);

// Cell n of the 4 x 4 effect atlas on a square quad at the current drawing position.
void drawEffect(int cell, float halfSize, int alpha);
void drawEffect(int cell, float halfSize, int const* color, int alpha);

// Where the neck of this frame sits: neckY and neckTilt after the intro or ending swing.
struct TNeckPose {
    float y;
    float tilt;
};
TNeckPose neckPose(const TPlayFrame& frame);

// How long the mark of a hit stays, ms.
const int HIT_MARK_MS = 400;

// Lane k's position across the neck (-0.8 .. 0.8, mirrored for a lefty player).
float lanePosition(int lane, int lefty);

// The drawing functions only read the player of the play they are given: its notes, their
// progress, the state and the frets and whammy of its latest command.
//
// The neck of one active player with depth test: danger pulse, the scrolling strip, the beat
// lines, the star-power glow, the fret markers, then every visible note with its tail, the
// notes drawn with the given models.
void drawNeck(const TPlay& play, const TPlayerPlay& player, int pos, const TNeckPose& pose,
              const TNoteModels& models);

// The pieces of a neck that the drum neck shares: placing the next primitive at (tx, ty, tz) of
// the neck frame turned (rotY, rotX2, rotZ), the neck's length (tz of its far end is minus it),
// and a note head in model slot `slot` at lane `lane`'s colour.
const float NECK_LENGTH = 6.0f;
void neckFrame(const TNeckPose& pose, float tx, float ty, float tz, float rotY, float rotX2,
               float rotZ);
void drawHead(const TNote& note, int lane, int slot, float x, float z, int const* color,
              int alpha, const TNeckPose& pose, const TNoteModels& models);
// Drums: the pads' markers at the strike line with the kick line across them, and the notes:
// the kick a bar across the neck, toms as gems, cymbals as flat rimmed plates, accents ringed in
// white, ghosts small and faint, a fill shaded with its last note starred, rolls as lanes.
void drawDrumMarkers(const TPlayerPlay& pp, const TNeckPose& pose);
void drawDrumNotes(const TPlay& play, const TPlayerPlay& pp, int pos, const TNeckPose& pose,
                   const TNoteModels& models);
// The items beside and over the neck without depth test: quality meter, streak dots,
// multiplier badge, the early / late mark of the latest hit, battery warning and the flames of
// a held note.
void drawNeckHud(const TPlayerPlay& player, const TNeckPose& pose);
// The best path's marks on the neck (practice): at each activation's start a line in the star
// colour and, from a beat before it, the label "Star power now"; at its end a white line where
// star power runs out. An empty list shows none.
void showBestPath(const std::vector<TPathActivation>& activations);
// The label of the best path's next activation, drawn over the neck when one is a beat away.
void drawBestPathLabel(int pos);

// The section whose name shows at song position pos: the last one begun, for SECTION_NAME_MS
// from its start; null when none shows.
const int SECTION_NAME_MS = 2000;
const char* sectionNameAt(int pos);
// Where the multiplier badge stands across the neck's plane (its centre; half size 0.4).
const float MULTIPLIER_BADGE_X = 1.8f;
// Where the streak counter stands in screen coordinates (centre of the number).
const float STREAK_COUNTER_X = 0.5f;
const float STREAK_COUNTER_Y = -0.42f;
// Score, the streak counter and the spinning streak message in screen coordinates.
void drawPlayerTexts(const TPlayerPlay& player);
// The darkened frame with the pause menu, its entry `cursor` (0..2) highlighted.
void drawPauseOverlay(int cursor);
// The same look for any menu over a stopped play: `title` above `count` entries (at most 3),
// entry `cursor` highlighted.
void drawPauseMenu(const char* title, const char* const* entries, int count, int cursor);

// One whole play frame as drawPlayFrame draws it, without the flip, so a menu can be drawn over
// it; and the frame drawPlayFrame drew last. A watched replay's own pause menu draws the frame
// it stopped on again under itself.
void drawPlayScene(const TPlay& play, const TPlayFrame& frame);
const TPlayFrame& lastPlayFrame();

// The angle in degrees at which a streak message of the given age (ms) is drawn. It grows with
// the logarithm of the age; ages below 1 ms count as 1 ms, so the frame in which the message
// was set (and a clock that stepped back) draws it at the starting angle of 140 degrees.
float streakMessageAngle(int ageMs);
