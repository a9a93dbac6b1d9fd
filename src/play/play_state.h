// A play as a value: the chart lists each player plays, each player's set-up and state, and what
// happened in a frame. The rules that move it on are in play/play.h.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "chart/chart.h"
#include "play/play_rules.h"
#include "player/player.h"

// The eight inputs of a drum kit, as bits of TPlayCommand::drumHits. A kit with no cymbals
// sends the pads only; a four-lane chart takes a pad or its cymbal alike.
enum {
    DRUM_IN_KICK = 1,
    DRUM_IN_RED = 2,
    DRUM_IN_YELLOW_PAD = 4,
    DRUM_IN_BLUE_PAD = 8,
    DRUM_IN_GREEN_PAD = 16,
    DRUM_IN_YELLOW_CYMBAL = 32,
    DRUM_IN_BLUE_CYMBAL = 64,
    DRUM_IN_GREEN_CYMBAL = 128,
    DRUM_INPUTS = 8,
};

// What one player does in one frame.
struct TPlayCommand {
    int player = 0;          // index into TPlay::players
    int frets = 0;           // lanes held, bit k = lane k
    int drumHits = 0;        // drums: the inputs struck this frame (DRUM_IN_*)
    // Drums: each input's strength 1..127 where the input reports one, 0 where it does not.
    unsigned char velocity[DRUM_INPUTS] = {0, 0, 0, 0, 0, 0, 0, 0};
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
    int doubleKick = 0;      // drums on Expert: Expert+, the 2x kicks are played
    int drumStarButton = 0;  // drums: star power by its button instead of by fills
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

    // Drum fills: while star power is ready a fill shows, and hitting its last note switches
    // star power on. fillEnd < fillStart: no fill showing.
    int fillIndex = 0;        // the chart's fills: first not yet begun
    int fillStart = 0;
    int fillEnd = -1;
    int fillLive = 0;         // the fill being played came up with star power ready
    int fillLastNote = -1;    // its last note
    int readyMeasure = -1;    // drum lists without fills: the measure star power became ready in
    // Drum rolls and dynamics.
    int rollIndex = 0;        // first roll not yet over
    int rollHitTime = INT32_MIN / 2;  // song position of the last strike on its pads
    int rollScored = INT32_MIN;  // how far into it points were given, ms of song time
    int dynamicHits = 0;      // accents and ghosts struck with the right strength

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
    // Drums: the kit the list is charted for, each note's pads to strike (a 2x kick only on
    // Expert+) and the pads struck so far, the fills and rolls.
    int drumKit = DRUM_KIT_FOUR;
    std::vector<int> pads;
    std::vector<int> padsHit;
    const std::vector<TTimeRange>* fills = nullptr;
    const std::vector<TDrumRoll>* rolls = nullptr;
};

// What happened in a frame, in the order it happened.
enum EPlayEvent {
    PLAY_EVENT_HIT,              // note = the note hit
    PLAY_EVENT_MISS,             // a note passed or was skipped unplayed (note, or -1 for skips)
    PLAY_EVENT_OVERSTRUM,        // a strum, or a drum strike, that played nothing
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
    std::vector<int32_t> measures;  // the times of the measure lines, for fills of drum lists
                                    // that have none
    int lastPos = INT32_MIN;       // song position of the last frame stepped
    int over = 0;                  // the song is over (music ended, range done or all failed)
    int endedByMusic = 0;          // it was over because the music had ended
    int bandStreak = 0;            // notes hit by the band since any player's last miss
    int bestBandStreak = 0;
    int badCommands = 0;           // commands ignored: unknown player, lanes outside the neck,
                                   // time running backwards
};
