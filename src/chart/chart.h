// The chart: for each of four difficulties and three instruments one list of notes in time order.
// Exactly one chart exists, the global `track`; the MIDI reader fills it when a song is loaded.
#pragma once

#include <cstdint>

// One note or chord of a list. Times and lengths are whole milliseconds of song time.
class TNote {
public:
    int32_t frets;   // lane mask: bit k for lane k (0..4); more than one bit is a chord
    int32_t time;    // when it must be played, song delay included; may be negative
    int32_t length;  // sustain: note-off minus note-on
    int32_t type;    // 0 strummed single note, 1 chord, 2 hammer-on
    int32_t hit[5];  // per player, how far the note has been played; 0 = not hit
    TNote* next;

    // Whether the held fret mask plays this note: a chord wants exactly its frets; a single note
    // wants its fret, and any other frets held must lie on lower lanes (their mask is smaller),
    // so a player may keep lower frets down.
    bool match(int heldFrets) const;
};

enum { NOTE_SINGLE = 0, NOTE_CHORD = 1, NOTE_HAMMER_ON = 2 };
enum { INSTRUMENT_COUNT = 3, DIFFICULTY_COUNT = 4 };

class TDifficulty {
public:
    TNote* notes[INSTRUMENT_COUNT] = {nullptr, nullptr, nullptr};  // per instrument; null = none

    TDifficulty() = default;
    TDifficulty(const TDifficulty&) = delete;
    TDifficulty& operator=(const TDifficulty&) = delete;
    ~TDifficulty() { reset(); }

    // Frees the three lists of this difficulty, leaving the heads null.
    void reset();
};

class TTrackInfo {
public:
    TDifficulty difficulty[DIFFICULTY_COUNT];

    // Frees all twelve lists.
    void reset();
    // Replaces the chart by the one in songDir/notes.mid, shifted by the current song's delay.
    // A chart that cannot be read leaves every list empty.
    void load(const char* songDir);
    // Classifies every list, drops lists of fewer than 10 notes and adds delay to every time.
    // load() ends with this; the fuzz targets call it on a chart read from memory.
    void finish(int delay);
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
