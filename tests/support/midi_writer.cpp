/*
 * Assembles Standard MIDI Files in memory and writes them to disk, either alone or as a song
 * folder. The track methods reduce to raw event bytes stored with an absolute tick, and nothing is
 * ordered or encoded until body() turns the ticks into delta times. chunk() wraps that body with
 * its length, and midiFile() puts the header in front of the chunks. generatedChart() drives the
 * whole path with a repeatable pattern, while chartList() goes the other way and flattens notes
 * already loaded into the global track.
 */
#include "support/midi_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "chart/chart.h"

TMidiTrackWriter& TMidiTrackWriter::event(uint32_t tick, const TBytes& bytes)
{
    events.push_back({tick, bytes});
    return *this;
}

TMidiTrackWriter& TMidiTrackWriter::noteOn(uint32_t tick, int key, int velocity, int channel)
{
    return event(tick, {(uint8_t)(0x90 | channel), (uint8_t)key, (uint8_t)velocity});
}

TMidiTrackWriter& TMidiTrackWriter::noteOff(uint32_t tick, int key, int channel)
{
    return event(tick, {(uint8_t)(0x80 | channel), (uint8_t)key, 64});
}

// With length 0 both events share a tick, and the stable sort in body() still keeps the note-on
// first.
TMidiTrackWriter& TMidiTrackWriter::note(uint32_t tick, uint32_t length, int key)
{
    noteOn(tick, key);
    return noteOff(tick + length, key);
}

TMidiTrackWriter& TMidiTrackWriter::tempo(uint32_t tick, uint32_t us)
{
    // The tempo is a 24-bit big-endian number, so 500000 becomes 07 A1 20; bits above the 24th are
    // dropped.
    return event(tick, {0xFF, 0x51, 0x03, (uint8_t)(us >> 16), (uint8_t)(us >> 8), (uint8_t)us});
}

TMidiTrackWriter& TMidiTrackWriter::timeSignature(uint32_t tick, int clocksPerClick)
{
    // The denominator is stored as a power of two, so 4, 2 means 4/4; the final 8 is the number of
    // 32nd notes per quarter.
    return event(tick, {0xFF, 0x58, 0x04, 4, 2, (uint8_t)clocksPerClick, 8});
}

TMidiTrackWriter& TMidiTrackWriter::timeSignature(uint32_t tick, int numerator,
                                                  int denominatorPower, int clocksPerClick)
{
    return event(tick, {0xFF, 0x58, 0x04, (uint8_t)numerator, (uint8_t)denominatorPower,
                        (uint8_t)clocksPerClick, 8});
}

TMidiTrackWriter& TMidiTrackWriter::text(uint32_t tick, const std::string& text)
{
    TBytes bytes = {0xFF, 0x01};
    appendVarLen(bytes, (uint32_t)text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    return event(tick, bytes);
}

TMidiTrackWriter& TMidiTrackWriter::phrase(uint32_t tick, int difficulty, int kind, bool start)
{
    // In a MIDI file F0 is followed by a length: 08 counts the bytes after it, including the
    // closing F7.
    return event(tick, {0xF0, 0x08, 0x50, 0x53, 0x00, 0x00, (uint8_t)difficulty, (uint8_t)kind,
                        (uint8_t)(start ? 1 : 0), 0xF7});
}

TMidiTrackWriter& TMidiTrackWriter::trackName(uint32_t tick, const std::string& name)
{
    TBytes bytes = {0xFF, 0x03};
    appendVarLen(bytes, (uint32_t)name.size());
    bytes.insert(bytes.end(), name.begin(), name.end());
    return event(tick, bytes);
}

TMidiTrackWriter& TMidiTrackWriter::withoutEnd()
{
    end = false;
    return *this;
}

// Sorts a copy, so the writer stays unchanged and can take more events afterwards. Ticks 0, 480,
// 480 come out as deltas 0, 480, 0.
TBytes TMidiTrackWriter::body() const
{
    std::vector<TEvent> sorted = events;
    // The sort must be stable: events on one tick keep their insertion order, which running status
    // data depends on.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TEvent& a, const TEvent& b) { return a.tick < b.tick; });
    TBytes out;
    uint32_t last = 0;
    for (const TEvent& e : sorted) {
        appendVarLen(out, e.tick - last);
        last = e.tick;
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    if (end)
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
}

TBytes TMidiTrackWriter::chunk() const
{
    TBytes data = body();
    TBytes out = {'M', 'T', 'r', 'k'};
    appendBig32(out, (uint32_t)data.size());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Writes 7 bits per byte, highest group first, with the top bit set on all but the last byte. For
// example, 480 = 3 * 128 + 96 gives 83 60.
void appendVarLen(TBytes& out, uint32_t value)
{
    // Five groups of 7 bits are enough for any 32-bit value.
    uint8_t groups[5];
    int n = 0;
    // The body runs at least once, so 0 still yields one byte.
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1)
        out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

void appendBig32(TBytes& out, uint32_t value)
{
    out.insert(out.end(), {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
                           (uint8_t)value});
}

TBytes midiHeader(int format, int tracks, int division)
{
    TBytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    out.insert(out.end(), {(uint8_t)(format >> 8), (uint8_t)format, (uint8_t)(tracks >> 8),
                           (uint8_t)tracks, (uint8_t)(division >> 8), (uint8_t)division});
    return out;
}

TBytes midiFile(int format, int division, const std::vector<TMidiTrackWriter>& tracks)
{
    TBytes out = midiHeader(format, (int)tracks.size(), division);
    for (const TMidiTrackWriter& t : tracks) {
        TBytes c = t.chunk();
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

bool writeFile(const std::string& path, const TBytes& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // too, as buffered data may fail only then.
    return fclose(f) == 0 && ok;
}

bool writeFile(const std::string& path, const std::string& text)
{
    return writeFile(path, TBytes(text.begin(), text.end()));
}


void writeSong(const std::string& dir, const std::string& ini, const TBytes& midi)
{
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    writeFile(dir + "/song.ini", ini);
    // With empty midi an existing notes.mid is left as it is.
    if (!midi.empty())
        writeFile(dir + "/notes.mid", midi);
}

// Needs trackCount of at least 1, because track 0 is always filled in. Names repeat after the
// third instrument track.
TBytes generatedChart(int notesPerList, int trackCount)
{
    std::vector<TMidiTrackWriter> tracks(trackCount);
    tracks[0].trackName(0, "Generated").tempo(0, 500000).timeSignature(0, 24);
    // Track 0 carries the tempo map; the notes go into the named instrument tracks 1..3.
    const char* const names[] = {"PART GUITAR", "PART BASS", "PART DRUMS"};
    for (int t = 1; t < trackCount; t++) {
        tracks[t].trackName(0, names[(t - 1) % 3]);
        for (int d = 0; d < 4; d++) {
            for (int n = 0; n < notesPerList; n++) {
                uint32_t tick = 120 + (uint32_t)n * 115;  // 115 ticks = ~120 ms at 120 bpm
                // The lane moves by 7 % 5 = 2 per note, so difficulty 0 runs 0, 2, 4, 1, 3; adding
                // d shifts the start for each difficulty.
                int lane = (n * 7 + d) % 5;
                tracks[t].note(tick, 60, 60 + 12 * d + lane);
                // Every eighth note gains a second lane, two further on, so it never doubles the
                // first. Its 90 ticks still end before the next note, 115 ticks later.
                if (n % 8 == 0)
                    tracks[t].note(tick, 90, 60 + 12 * d + (lane + 2) % 5);
            }
        }
    }
    return midiFile(1, 480, tracks);
}

std::vector<TNoteRow> chartList(int d, int instrument)
{
    std::vector<TNoteRow> rows;
    for (const TNote* n = track.difficulty[d].notes[instrument]; n; n = n->next)
        rows.push_back({n->time, n->frets, n->length, n->type});
    return rows;
}
