// The five player records, shared by the set-up screen, the play loop, judging, the play screen,
// the stage scripts and the settings file, and the tables the gameplay rules are tuned by. They
// sit in a layer of their own, just above the device layer, so that every one of those can
// include them without reaching up.
#pragma once

class TNote;

const int MAX_PLAYERS = 5;

struct TPlayer {
    int score;
    int streak;
    int bestStreak;
    int multiplier;      // 1..4 during play, 0 at the very start of a song
    int difficulty;      // persistent: 0 Easy .. 3 Expert
    int instrument;      // persistent: 0 Guitar, 1 Bass, 2 Drum; also the stem muted on a miss
    int playDifficulty;  // the chart actually played (may fall back from difficulty)
    int playInstrument;
    // While the set-up screen has put the nearest part of the current song in place of a
    // choice the song lacks (in instrument and difficulty above), the player's own choice, which
    // the settings file keeps and the next song starts from; partHeld is 0 when none is held.
    int partHeld;
    int ownInstrument;
    int ownDifficulty;
    int hyperspeed;  // persistent: 0..5, index into hyperSpeedFactor
    int quality;     // rock meter 0..1000, 500 at the start; 0 = failed
    int playing;
    int ready;
    int visibleTime;  // ms before its time a note appears at the far end of the neck
    int leftyFlip;      // persistent
    int precisionMode;  // persistent
    char name[16];      // persistent, at most 15 characters, always terminated
    char message[32];   // pop-up over the neck
    int messageTime;    // frameTime() when message was set, -1 = none showing
    TNote* firstNote;   // first note of the played list that may still be on screen
    TNote* nextNote;    // first note not yet judged
    TNote* heldNote;    // last hit note whose sustain may be held, or null

    // Star power of the current song (game/star_power.h).
    double starEnergy;   // the energy bar, 0 .. 1
    int starActive;      // star power on: every point counts double
    double starBeat;     // while active, the beat position the energy has drained up to
    int starPhrases;     // phrases of the played list whose notes have all been judged
    int starPhrasesHit;  // of those, the phrases with every note hit
    int activations;     // times star power was switched on
    int phraseIndex;     // the first phrase of the played list not yet settled
    int phraseNotes;     // notes of that phrase judged so far
    int phraseBroken;    // one of them went unhit
    TNote* phraseNote;   // the first judged note not yet counted toward a phrase

    // Solos of the current song (game/solo.h).
    int soloIndex;       // the first solo of the played list not yet over
    int soloNotes;       // notes of that solo, -1 until counted
    int soloHits;        // of those, the ones hit so far
    int soloShowing;     // the song has reached that solo: its running percentage shows
    TNote* soloNote;     // the first judged note not yet counted toward a solo
    int soloBonus;       // bonus points of the last solo that ended
    int soloBonusPercent;  // its notes hit, in whole percent rounded down
    int soloBonusTime;   // frameTime() when that bonus was given, -1 = none showing

    // Timing of the hits of the current song: the song position of the hit minus the note's
    // time, summed (negative = early), and the number of hits.
    long long hitOffsetSum;
    int timedHits;
    // Timing feedback of the latest hit, shown as a mark at the strike line for a moment.
    int hitMark;      // HIT_MARK_NONE, _EARLY, _ON_TIME or _LATE
    int hitMarkTime;  // frameTime() of that hit
    int hitMarkFrets; // lanes of the note hit (0: an open note)
};

enum { HIT_MARK_NONE = 0, HIT_MARK_EARLY, HIT_MARK_ON_TIME, HIT_MARK_LATE };
// A hit within this fraction of the hit window either side of the note's time is on time.
const double HIT_ON_TIME_FRACTION = 0.25;
// How long the mark of a hit stays, ms.
const int HIT_MARK_MS = 400;

extern TPlayer player[MAX_PLAYERS];
extern int perPlayerQuality;  // 1: quality moves and players can fail (quick play); 0: practice
extern int playerInMenu[MAX_PLAYERS];  // set-up screen: 0 main, 1 instrument, 2 difficulty, 4 options

extern const int showTime[4];            // by difficulty, ms
extern const float hyperSpeedFactor[6];  // by hyperspeed
extern const int qualityUp[4];           // by difficulty, gained per hit
extern const int qualityDown[4];         // by difficulty, lost per miss or wrong strum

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

// How long before its time a note is first shown: showTime by difficulty times the hyperspeed
// factor, in single precision, truncated. Out-of-range choices are taken at the nearest end.
int visibleTimeFor(int difficulty, int hyperspeed);
