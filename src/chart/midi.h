// Reads a song's notes.mid (a Standard MIDI File) into a chart source: notes, markers and phrases
// in the file's own ticks, the tempo map and the events. The chart builder turns the source into
// the play lists of the global chart `track`.
#pragma once

#include <vector>

#include "chart/chart.h"
#include "chart/chart_source.h"

// Reads a MIDI file image of size bytes into out (which should be fresh), never reading outside
// data[0..size). Tracks are found by name (PART GUITAR or T1 GEMS, PART BASS else PART RHYTHM,
// PART DRUMS, EVENTS); a file in which no track carries a known name is read by track position
// (Guitar, Guitar, Bass, Drum) and marked CHART_SOURCE_MIDI_OLD. rules.multiplierNote picks the
// star-power note. What the reader drops or bends goes into out.warnings, one plain line each.
// Returns 0 when the file was read (perhaps only up to some damage) and -1 when it cannot be
// timed at all: no "MThd" header, a header cut short, time-code (SMPTE) or zero division; then
// out.format stays CHART_SOURCE_NONE and out.warnings says why.
int parseMidiSource(const unsigned char* data, long size, const TChartRules& rules, TChartSource& out);

// Reads the file at path into image. Returns 0 on success and -1 when it cannot be opened, is
// empty, cannot be buffered or reads short; those failures (except the empty file) print one
// line on standard error, "MIDI: open fail: PATH", "MIDI: file too large: PATH" or
// "MIDI: truncated file: PATH", so they never mix with what a program prints on standard output.
int readMidiImage(const char* path, std::vector<unsigned char>& image);

// Reads the file at path into track, replacing what it held, with no song delay. Returns 0 when
// the file was read (also when it is no MIDI file, which leaves the chart empty) and -1 on the
// failures of readMidiImage.
int open_midi(const char* path);

// Reads a MIDI file image of size bytes into track, replacing what it held, with no song delay.
void parseMidi(const unsigned char* data, long size);

