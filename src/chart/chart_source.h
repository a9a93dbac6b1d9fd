// What a chart file says, before any rule of play is applied: notes, markers and phrases in the
// file's own ticks, the tempo map and the events. The `.chart` and `.mid` readers fill one of
// these; the chart builder turns it into the play lists of `track` (milliseconds, note kinds,
// hammer-on and sustain rules of the file's format, song delay). Keeping the readers free of
// rules lets both formats share one tempo map and one set of note-kind rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart.h"

enum {
    CHART_SOURCE_NONE = 0,       // nothing read
    CHART_SOURCE_TEXT = 1,       // notes.chart
    CHART_SOURCE_MIDI = 2,       // notes.mid with named tracks
    CHART_SOURCE_MIDI_OLD = 3,   // notes.mid without known track names: positional tracks, 200 ms rule
};

// Lane numbers of a source note. Five-fret: 0..4 green..orange, LANE_OPEN for an open note.
// Drums: 0 kick, 1 red, 2 yellow, 3 blue, 4 four-lane green / five-lane orange,
// LANE_DRUM_FIVE_GREEN for the five-lane green and LANE_DRUM_DOUBLE_KICK for a 2x kick.
enum { LANE_OPEN = 5, LANE_DRUM_FIVE_GREEN = 6, LANE_DRUM_DOUBLE_KICK = 7 };

// Strength of a drum note as the file marks it.
enum { DRUM_PLAIN = 0, DRUM_ACCENT = 1, DRUM_GHOST = 2 };
// A `.chart` drum mark on one tick: a cymbal flag (lane 2..4) or a dynamic (lane 1..4, or
// LANE_DRUM_FIVE_GREEN for lane 5).
enum { DRUM_MARK_CYMBAL = 0, DRUM_MARK_ACCENT = 1, DRUM_MARK_GHOST = 2 };
struct TDrumMark {
    int64_t tick;
    int kind;  // DRUM_MARK_*
    int lane;
};

struct TTempoChange {
    int64_t tick;
    uint32_t usPerQuarter;  // > 0; readers drop zero tempos and keep the previous one
};

struct TTimeSignature {
    int64_t tick;
    int numerator;
    int denominator;  // 2^e
};

struct TSourceNote {
    int64_t tick;
    int64_t length;  // ticks, >= 0
    int lane;        // see LANE_* above
    int dynamic = DRUM_PLAIN;  // `.mid` drums with chart dynamics: from the note's velocity
};

// A stretch of ticks, both ends inclusive (a phrase of length 0 covers its start tick).
struct TTickRange {
    int64_t start;
    int64_t end;
};

struct TTextEvent {
    int64_t tick;
    std::string text;  // section name, already stripped of "section " / "prc_" and brackets
};

// One instrument at one difficulty as the file has it.
struct TSourceList {
    bool present = false;                // the file has this part (even with few notes)
    std::vector<TSourceNote> notes;      // any order; the builder sorts stably by tick
    std::vector<int64_t> flipTicks;      // `.chart` N 5: flip strum/hammer-on of every note there
    std::vector<TTickRange> forceHopo;   // `.mid` b+5: notes starting inside are hammer-ons
    std::vector<TTickRange> forceStrum;  // `.mid` b+6: notes starting inside are strummed
    std::vector<TTickRange> taps;        // `.chart` N 6 (start = end = tick), `.mid` 104 / SysEx
    std::vector<TTickRange> starPower;   // `.chart` S 2, `.mid` 116 (or 103 in older charts)
    std::vector<TTickRange> solos;       // `.chart` E solo..soloend, `.mid` 103 (when not SP)
    // Drums.
    std::vector<TDrumMark> drumMarks;    // `.chart` N 66..68, 34..38, 40..44
    std::vector<TTickRange> toms[3];     // `.mid` 110..112: yellow, blue, green are toms inside
    std::vector<TTickRange> fills;       // `.chart` S 64 (end tick included), `.mid` 120..124
    std::vector<TTickRange> rolls[2];    // one-lane, two-lane: `.chart` S 65 / 66, `.mid` 126 / 127
};

struct TChartSource {
    int format = CHART_SOURCE_NONE;
    int resolution = 192;                 // ticks per quarter note, > 0
    double offsetSeconds = 0;             // `.chart` [Song] Offset; 0 for `.mid`
    std::vector<TTempoChange> tempos;     // any order; none at tick 0 means 120 BPM there
    std::vector<TTimeSignature> signatures;  // only for beat lines; never changes timing
    std::vector<TTextEvent> sections;
    // Drum kit evidence (cymbal flags / tom markers, five-lane green); song.ini's pro_drums /
    // five_lane_drums win over it (drumKitOf).
    bool proDrumMarkers = false;
    bool fiveLaneGreen = false;
    int64_t endTick = -1;                 // an `[end]` event, -1 when none
    TSourceList lists[DIFFICULTY_COUNT][INSTRUMENT_COUNT];
    // Song metadata found in the chart itself (`.chart` [Song]); song.ini wins over it.
    std::string name, artist, album, genre, charter, year;
    // `.chart` *Stream keys, by stem name ("song", "guitar", "bass", "drums_2", ...), relative
    // or absolute as written; the audio side uses them only when no stem file has the name.
    std::vector<std::pair<std::string, std::string>> streams;
    // Plain-language lines about what was dropped or bent, for `chordvolt-inspect check`.
    std::vector<std::string> warnings;
};

// One line for TChartSource::warnings, formatted like printf (cut at 511 characters).
std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The song.ini values that change how a chart is read (-1 / 0 = not set).
struct TChartRules {
    int delayMs = 0;              // song.ini delay; when 0, the `.chart` Offset is used instead
    int64_t hopoFrequency = -1;   // hopo_frequency, in file ticks
    bool eighthNoteHopo = false;  // eighthnote_hopo: threshold res/2
    int64_t sustainCutoff = -1;   // sustain_cutoff_threshold, in file ticks
    int multiplierNote = 0;       // multiplier_note / star_power_note: 103 or 116
    int proDrums = -1;            // pro_drums: -1 unset, 0/1
    int fiveLaneDrums = -1;       // five_lane_drums: -1 unset, 0/1
};
