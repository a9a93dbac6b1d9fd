// Builds small Standard MIDI Files and song folders for the chart and library tests, the fuzz
// seeds and the benchmarks. Files go into temporary folders, never into the source tree.
#pragma once
#include "support/temp_dir.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// One track chunk. Events are given at absolute ticks and written in tick order; events at the
// same tick keep the order in which they were added.
class TMidiTrackWriter {
public:
    // Raw event bytes (status byte and data, or only data bytes for running status).
    TMidiTrackWriter& event(uint32_t tick, const TBytes& bytes);
    TMidiTrackWriter& noteOn(uint32_t tick, int key, int velocity = 100, int channel = 0);
    TMidiTrackWriter& noteOff(uint32_t tick, int key, int channel = 0);
    // Note-on at tick and note-off at tick + length.
    TMidiTrackWriter& note(uint32_t tick, uint32_t length, int key);
    TMidiTrackWriter& tempo(uint32_t tick, uint32_t microsecondsPerQuarter);
    // 4/4 with the given MIDI clocks per metronome click.
    TMidiTrackWriter& timeSignature(uint32_t tick, int clocksPerClick);
    // numerator / 2^denominatorPower.
    TMidiTrackWriter& timeSignature(uint32_t tick, int numerator, int denominatorPower,
                                    int clocksPerClick);
    // A text event (meta type 1).
    TMidiTrackWriter& text(uint32_t tick, const std::string& text);
    // The older phrase message F0 08 50 53 00 00 dd mm vv F7: difficulty 0-3 or 0xFF (all),
    // kind 1 open or 4 tap, start true for the phrase's start.
    TMidiTrackWriter& phrase(uint32_t tick, int difficulty, int kind, bool start);
    TMidiTrackWriter& trackName(uint32_t tick, const std::string& name);
    // Leave out the closing end-of-track event.
    TMidiTrackWriter& withoutEnd();

    TBytes body() const;   // delta times and events
    TBytes chunk() const;  // "MTrk", length, body

private:
    struct TEvent {
        uint32_t tick;
        TBytes bytes;
    };
    std::vector<TEvent> events;
    bool end = true;
};

void appendVarLen(TBytes& out, uint32_t value);
void appendBig32(TBytes& out, uint32_t value);
TBytes midiHeader(int format, int tracks, int division);
TBytes midiFile(int format, int division, const std::vector<TMidiTrackWriter>& tracks);

bool writeFile(const std::string& path, const TBytes& data);
bool writeFile(const std::string& path, const std::string& text);

// Creates folder dir with a song.ini holding ini and, unless midi is empty, a notes.mid.
void writeSong(const std::string& dir, const std::string& ini, const TBytes& midi = TBytes());

// A chart for the benchmark and fuzz seeds: a tempo track, then tracks named PART GUITAR,
// PART BASS and PART DRUMS (up to trackCount tracks in all) whose every difficulty gets `notes`
// notes, 120 ms apart at 120 bpm and division 480, lanes cycling, with some chords.
TBytes generatedChart(int notesPerList, int trackCount = 4);

// One note of the chart as the tests compare it.
struct TNoteRow {
    int time, frets, length, type;
    bool operator==(const TNoteRow& o) const
    {
        return time == o.time && frets == o.frets && length == o.length && type == o.type;
    }
};
inline std::ostream& operator<<(std::ostream& out, const TNoteRow& n)
{
    return out << "{" << n.time << ", " << n.frets << ", " << n.length << ", " << n.type << "}";
}
// The notes of track.difficulty[d].notes[instrument], head to end.
std::vector<TNoteRow> chartList(int d, int instrument);
