// A play as a value: the chart lists each player plays, each player's set-up and state, and what
// happened in a frame. The rules that move it on are in play/play.h.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/chart.h"
#include "play/play_rules.h"
#include "player/player.h"

// What one player does in one frame.
struct TPlayCommand {
    int player = 0;          // index into TPlay::players
    int frets = 0;           // lanes held, bit k = lane k
    bool strum = false;      // the strum bar was pressed this frame
    bool starPower = false;  // the star-power button was pressed this frame
    float whammy = 0.0f;     // 0 at rest .. 1 pushed all the way
    bool pause = false;      // the pause button was pressed this frame
};

// One frame of a play: its time, its song position and every player's command.
struct TPlayInput {
    int time = 0;            // wall clock of the frame, ms (timing of messages and marks)
    int songPos = 0;         // song position the frame is judged at, ms
    bool songEnded = false;  // the music has played to its end
    bool paused = false;     // the play is paused: nothing is judged, the song's end still counts
    int commandCount = 0;
    TPlayCommand command[MAX_PLAYERS];
};

// A player's choices for a play.
struct TPlayerSetup {
    int instrument = 0;  // 0 Guitar, 1 Bass, 2 Drum; also the stem a miss mutes
    int difficulty = 0;  // 0 Easy .. 3 Expert
    int hyperspeed = 0;  // 0..5
    int leftyFlip = 0;
    int precisionMode = 0;
};

enum { HIT_MARK_NONE = 0, HIT_MARK_EARLY, HIT_MARK_ON_TIME, HIT_MARK_LATE };

// How far one player is through the play. Positions in the list are indices into the player's
// notes (TPlayerPlay::notes); -1 (or the list's size, for nextNote) means none.
struct TPlayerState {
    int score = 0;
    int streak = 0;
    int bestStreak = 0;
    int multiplier = MULTIPLIER_START;
    int quality = QUALITY_START;  // 0..1000; 0 = failed
    int playDifficulty = 0;       // the list actually played (may fall back from the choice)
    int playInstrument = 0;
    int visibleTime = 0;  // ms before its time a note appears at the far end of the neck
    char message[32] = "";  // pop-up over the neck ("50 Streak!")
    int messageTime = -1;   // frame time when message was set, -1 = none showing
    int firstNote = 0;      // first note that may still be on screen
    int nextNote = 0;       // first note not yet judged
    int heldNote = -1;      // last hit note whose sustain may be held
    int laneHeld[PLAY_LANES] = {-1, -1, -1, -1, -1};  // a chord whose notes end apart: the note
                                                      // each lane still sustains on its own

    // Star power.
    double starEnergy = 0;  // the bar, 0..1
    int starActive = 0;     // on: every point counts double
    double starBeat = 0;    // while on, the beat position the bar last held starFrom at
    double starFrom = 0;    // while on, the bar at starBeat: it drains from there by beats, so
                            // how long it lasts does not depend on how often frames come
    int starPhrases = 0;    // phrases of the list whose notes have all been judged
    int starPhrasesHit = 0; // of those, the ones with every note hit
    int activations = 0;
    int phraseIndex = 0;    // first phrase not yet settled
    int phraseNotes = 0;    // notes of that phrase judged so far
    int phraseBroken = 0;   // one of them went unhit
    int phraseNote = 0;     // first judged note not yet counted toward a phrase

    // Solos.
    int soloIndex = 0;      // first solo not yet over
    int soloNotes = -1;     // notes of that solo, -1 until counted
    int soloHits = 0;
    int soloShowing = 0;    // the song has reached that solo
    int soloNote = 0;       // first judged note not yet counted toward a solo
    int soloBonus = 0;      // bonus of the last solo that ended
    int soloBonusPercent = 0;
    int soloBonusTime = -1; // frame time that bonus was given, -1 = none showing

    // Timing of the hits: song position minus note time, summed (negative = early), and count.
    long long hitOffsetSum = 0;
    int timedHits = 0;
    int hitMark = HIT_MARK_NONE;  // the latest hit's mark at the strike line
    int hitMarkTime = 0;
    int hitMarkFrets = 0;

    // The player's latest command, for the frets and whammy the neck shows.
    int frets = 0;
    float whammy = 0.0f;
};

// One player of a play: who, what they play, and how far they are.
struct TPlayerPlay {
    int number = 0;  // the player record and input this player comes from
    TPlayerSetup setup;
    TPlayerState state;
    std::vector<const TNote*> notes;  // the played list, in time order
    std::vector<int32_t> progress;    // per note: ms after its time scored so far; 0 = not hit
    const std::vector<TTimeRange>* starPhrases = nullptr;  // of the played list, may be empty
    const std::vector<TTimeRange>* solos = nullptr;
};

// What happened in a frame, in the order it happened.
enum EPlayEvent {
    PLAY_EVENT_HIT,              // note = the note hit
    PLAY_EVENT_MISS,             // a note passed or was skipped unplayed (note, or -1 for skips)
    PLAY_EVENT_OVERSTRUM,        // a strum that played nothing
    PLAY_EVENT_SUSTAIN_END,      // note = the note whose sustain ended
    PLAY_EVENT_PHRASE_COMPLETE,  // value = 1 when every note of it was hit
    PLAY_EVENT_STAR_POWER_ON,
    PLAY_EVENT_STAR_POWER_OFF,
    PLAY_EVENT_SOLO_BONUS,       // value = the bonus
    PLAY_EVENT_PLAYER_FAILED,
    PLAY_EVENT_SONG_OVER,        // player = -1
};

struct TPlayEvent {
    int type;
    int player;  // index into TPlay::players, -1 for the whole play
    int note;    // index into that player's notes, -1 when none
    int value;
};

// The events of one frame. stepPlay clears it first; it keeps its capacity, so a play frame
// does not allocate once startPlay has reserved room.
typedef std::vector<TPlayEvent> TPlayEvents;

// A play: who plays what, and how far everyone is.
struct TPlay {
    int playerCount = 0;
    TPlayerPlay players[MAX_PLAYERS];
    int qualityOn = 1;             // the meter moves and players can fail (quick play); 0: practice
    int speedPercent = 100;        // the song's speed: a slowed song narrows the window in song time
    TTimeRange range = {INT32_MIN, INT32_MAX};  // the stretch played; the end ends the play
    const std::vector<TBeatLine>* beats = nullptr;  // the tempo map star power drains by
    int lastPos = INT32_MIN;       // song position of the last frame stepped
    int over = 0;                  // the song is over (music ended, range done or all failed)
    int endedByMusic = 0;          // it was over because the music had ended
    int badCommands = 0;           // commands ignored: unknown player, lanes outside the neck,
                                   // time running backwards
};
