// Every number the rules of play are tuned by, in one place. A change to any of them changes the
// score a recorded play comes to: give the rules a new version with it, so that a replay made
// under other rules is refused instead of replayed to another result.
#pragma once

extern const char* const PLAY_RULES_VERSION;  // "chordvolt-rules-2"

// Lanes of a neck: green, red, yellow, blue, orange (bit k of a fret mask is lane k).
const int PLAY_LANES = 5;

// How long before its time a note is first shown, by difficulty (ms), and the factor each
// hyperspeed step multiplies it by. The visible time also sets the hit window.
extern const int showTime[4];
extern const float hyperSpeedFactor[6];
// Half the hit window W as a fraction of the visible time; precision mode halves it.
const double HIT_WINDOW_FRACTION = 0.1;
const double PRECISION_WINDOW_FRACTION = 0.05;
// A hit within this fraction of W either side of the note's time is marked on time.
const double HIT_ON_TIME_FRACTION = 0.25;

// Points: a hit is HIT_POINTS times the multiplier; a held sustain earns one point times the
// multiplier per SUSTAIN_STEP_MS, counted from SUSTAIN_START_MS after the note's time.
const int HIT_POINTS = 50;
const int SUSTAIN_START_MS = 50;
const int SUSTAIN_STEP_MS = 15;
// The multiplier starts at 0 (the first hit of a song scores nothing and makes it 1), goes up one
// step per MULTIPLIER_STEP_NOTES notes in a row up to MULTIPLIER_MAX, and falls to
// MULTIPLIER_AFTER_MISS on a miss.
const int MULTIPLIER_START = 0;
const int MULTIPLIER_AFTER_MISS = 1;
const int MULTIPLIER_STEP_NOTES = 10;
const int MULTIPLIER_MAX = 4;
// Every this many notes in a row the streak is announced, for this long (ms).
const int STREAK_MESSAGE_EVERY = 50;
const int STREAK_MESSAGE_MS = 3000;

// The quality (rock) meter: its start and top, and the steps of a hit and of a miss by difficulty.
const int QUALITY_START = 500;
const int QUALITY_MAX = 1000;
extern const int qualityUp[4];
extern const int qualityDown[4];

// Star power: a phrase hit whole fills STAR_PHRASE_FILL of the bar; with STAR_ACTIVATION_MIN or
// more it can be switched on, doubles every point and drains a full bar per STAR_FULL_BAR_BEATS
// beats of the tempo map (a chart without one beats every STAR_DEFAULT_BEAT_MS).
const double STAR_PHRASE_FILL = 0.25;
const double STAR_ACTIVATION_MIN = 0.5;
const int STAR_FULL_BAR_BEATS = 32;
const int STAR_DEFAULT_BEAT_MS = 500;
const int STAR_POINTS_FACTOR = 2;

// Solos: every note hit in a solo earns this bonus once the solo is over.
const int SOLO_NOTE_BONUS = 100;

// Drums. A roll (a stretch where the player strikes its pads as fast as they can) scores like a
// held sustain while the player has struck one of its pads within the last ROLL_HOLD_MS.
const int ROLL_HOLD_MS = 250;
// An accented pad struck at velocity ACCENT_VELOCITY_MIN or more, or a ghost pad at
// GHOST_VELOCITY_MAX or less, earns DYNAMICS_BONUS_POINTS times the multiplier; only inputs that
// report a velocity (1..127) take part.
const int ACCENT_VELOCITY_MIN = 100;
const int GHOST_VELOCITY_MAX = 40;
const int DYNAMICS_BONUS_POINTS = 25;
// A drum list without fills of its own gets one over every FILL_EVERY_MEASURES-th measure once
// star power is ready, counted from the measure it became ready in.
const int FILL_EVERY_MEASURES = 4;

// A note stays on the neck this long after its end before the play moves past it for drawing.
const int FIRST_NOTE_KEEP_MS = 400;

// How long before its time a note is first shown: showTime by difficulty times the hyperspeed
// factor, in single precision, truncated. Out-of-range choices are taken at the nearest end.
int visibleTimeFor(int difficulty, int hyperspeed);
