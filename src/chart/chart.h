// The chart: for each of four difficulties and three instruments one list of notes in time order,
// with the star-power phrases and solos of each list, the song's sections and its beat lines.
// The game plays the global `track`; song loading (chart_load.h) fills it from notes.mid or
// notes.chart through the chart builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One note or chord of a list. Times and lengths are whole milliseconds of song time.
class TNote {
public:
    int32_t frets;   // lane mask: bit k for lane k (0..4); more than one bit is a chord;
                     // 0 is an open note, strummed with no fret held
    int32_t time;    // when it must be played, song delay included; may be negative
    int32_t length;  // sustain: note-off minus note-on (of a chord, its longest note)
    int32_t type;    // NOTE_*: 0 strummed single, 1 strummed chord, 2 hammer-on (a single, or
                     // a chord the chart forces), 3 tap
    // A chord whose notes end apart: each lane's own length (0 where the chord has no note),
    // and endsApart set. Otherwise endsApart is 0 and every lane ends with length.
    int32_t laneLength[5];
    int32_t endsApart;
    // Drum notes only (0 elsewhere), as masks in the pad bits of frets (PAD_*): the pads struck
    // as cymbals (pro kits), the accented and the ghost pads, and doubleKick 1 when the note's
    // kick is a 2x kick, played only with the Expert+ option.
    int32_t cymbals;
    int32_t accents;
    int32_t ghosts;
    int32_t doubleKick;
    TNote* next;

    // Whether the held fret mask plays this note: a chord (two or more frets, whatever its
    // type) wants exactly its frets; an open note wants no fret at all; a single note wants its
    // fret, and any other frets held must lie on lower lanes (their mask is smaller), so a player
    // may keep lower frets down.
    bool match(int heldFrets) const;
    // May be played by fretting alone: hammer-ons (while the player has a streak) and taps
    // (always); judging decides which applies.
    bool fretOnly() const;
};

enum { NOTE_SINGLE = 0, NOTE_CHORD = 1, NOTE_HAMMER_ON = 2, NOTE_TAP = 3 };
enum { INSTRUMENT_COUNT = 3, DIFFICULTY_COUNT = 4 };
enum { INSTRUMENT_DRUM = 2 };

// The pads of a drum note (the frets of a drum list's notes). PAD_GREEN is the green of four-lane
// and pro kits and the orange of a five-lane kit, whose green is PAD_FIVE_GREEN.
enum {
    PAD_KICK = 1,
    PAD_RED = 2,
    PAD_YELLOW = 4,
    PAD_BLUE = 8,
    PAD_GREEN = 16,
    PAD_FIVE_GREEN = 32,
    DRUM_PADS = 6,
};
// The kit a song's drum lists are charted for, decided once per song.
enum { DRUM_KIT_FOUR = 0, DRUM_KIT_PRO = 1, DRUM_KIT_FIVE = 2 };

// A stretch of song time in milliseconds, both ends inclusive, song delay included.
struct TTimeRange {
    int32_t start;
    int32_t end;
};

// A named part of the song ("Verse 1", "Solo"), from the chart's events.
struct TSection {
    int32_t time;
    std::string name;
};

// A beat line of the tempo map: one per beat of the time signature; measure marks the first
// beat of a measure.
struct TBeatLine {
    int32_t time;
    bool measure;
};

// A drum roll: inside it the pads are struck as fast as the player can, and points come in as
// for a held sustain.
struct TDrumRoll {
    int32_t start;
    int32_t end;  // inclusive
    int lanes;    // 1 or 2
    int pads;     // the pads the roll is played on (PAD_*), from the notes it covers
};

class TDifficulty {
public:
    TNote* notes[INSTRUMENT_COUNT] = {nullptr, nullptr, nullptr};  // per instrument; null = none
    // Per instrument, in time order; empty when the list has none or does not exist.
    std::vector<TTimeRange> starPower[INSTRUMENT_COUNT];
    std::vector<TTimeRange> solos[INSTRUMENT_COUNT];
    // The drum list's fills (star-power activation) and rolls, in time order.
    std::vector<TTimeRange> drumFills;
    std::vector<TDrumRoll> drumRolls;

    TDifficulty() = default;
    TDifficulty(const TDifficulty&) = delete;
    TDifficulty& operator=(const TDifficulty&) = delete;
    ~TDifficulty() { reset(); }

    // Frees the three lists of this difficulty (and their phrases), leaving the heads null.
    void reset();
};

enum { CHART_FILE_NAME_SIZE = 256 };
// Larger chart files are not read: a real chart is well under a megabyte.
const long CHART_FILE_MAX_SIZE = 64L * 1024 * 1024;

class TTrackInfo {
public:
    TDifficulty difficulty[DIFFICULTY_COUNT];
    std::vector<TSection> sections;  // in time order
    std::vector<TBeatLine> beats;    // in time order, from the first beat to past the last note
    int format = 0;                  // CHART_SOURCE_* of the file read
    int drumKit = DRUM_KIT_FOUR;     // DRUM_KIT_* of the drum lists
    char file[CHART_FILE_NAME_SIZE] = "";  // the chart file's name within the song folder
    // The chart file's modification time (ns) and size as it was read, -1 when nothing was
    // read: the library cache keeps them and needs no second look at the file.
    int64_t fileTime = -1, fileSize = -1;
    // Plain-language lines about what the last load dropped or bent, for the song authors'
    // checker.
    std::vector<std::string> warnings;
    int droppedLists = 0;  // lists the last load dropped for holding fewer than 10 notes

    // Frees all twelve lists and forgets sections, beats, file, warnings and counts.
    void reset();
    // Wrapping 32-bit sum of time + frets + length over every note of every list.
    int32_t calcSignature() const;
};

extern TTrackInfo track;
extern char instrumentName[INSTRUMENT_COUNT][32];
extern char difficultyName[DIFFICULTY_COUNT][32];

// Frees one list from its head on.
void freeNoteList(TNote*& head);
// Number of notes in a list.
int countNotes(const TNote* head);
