// The play loop, note judging and the play screen: one song played once, frame by frame.
#pragma once

#include "chart/chart.h"

class T3DModel;
class TNote;
struct TPlayer;

// Plays the loaded song on the selected stage with every joined player until it ends or the
// player leaves. 0 = "Quit" from the pause menu (stream left paused), 1 = "Restart" (stream left
// running; the caller seeks back and calls again), 2 = the song finished or every player failed.
int playGame();
// 1 (the game): every frame of playGame is drawn. 0: the loop judges without drawing, for
// running a chart through the game's rules without a display (chordvolt-inspect play). Read once
// per frame after its input, so a frame source may set it frame by frame: a replay watched in
// the window draws only the last of the recorded frames it hands on at once.
extern int playScreenDrawn;

// The stretch of song time a play covers, ms, by default the whole song. Practice plays one
// stretch at a time: notes before its start are left out of the play (not judged, not missed),
// and the play ends, as at the end of the song, once the song position reaches its end.
extern TTimeRange playRange;
const TTimeRange WHOLE_SONG = {INT32_MIN, INT32_MAX};

// One frame of judging for one active player against the frame's song position pos (the frame
// sample's, which the play loop takes from the play clock, audio/playClock.h).
void judgePlayer(int player, int pos);
// A hit of the note at the frame's song position pos.
void hitNote(TNote* note, int player, int pos);
// Whether the note is taken by fretting alone (no strum) for this player now: a tap always, a
// hammer-on while the player has a streak.
bool playedByFretting(const TNote& note, const TPlayer& record);
void misNote(int player);
// How long a streak message shows, ms: drawn while younger, cleared by the next update after.
const int STREAK_MESSAGE_MS = 3000;
// The frame's update step for a player's streak message: one STREAK_MESSAGE_MS old or older
// is cleared (messageTime -1). Drawing only reads the message.
void expireStreakMessage(TPlayer& record, int now);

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

// The models a neck's notes are drawn with: the gem, the hammer-on ring and the dark base. A
// null one is drawn with the matching default model.
struct TNoteModels {
    T3DModel* note;
    T3DModel* pull;
    T3DModel* base;
};
// The models of the current play (the stage's own, or the defaults).
TNoteModels playNoteModels();

// What the play screen needs from the loop for one frame.
struct TPlayFrame {
    int pos;          // song position of this frame, ms
    int intro;        // neck still swinging up
    int ending;       // neck swinging down
    int timeBase;     // frameTime() at the first frame of the play, or when the ending began
    int pauseCursor;  // -1 playing, 0..2 the highlighted pause menu entry
};

// Draws one whole play frame (stage, necks, HUD, texts, pause overlay) and flips it.
void drawPlayFrame(const TPlayFrame& frame);

// Cell n of the 4 x 4 effect atlas on a square quad at the current drawing position.
void drawEffect(int cell, float halfSize, int alpha);
void drawEffect(int cell, float halfSize, int const* color, int alpha);
