// Reads a song's notes.mid (a Standard MIDI File) into a chart source: notes, markers and phrases
// in the file's own ticks, the tempo map and the events. The chart builder turns the source into
// the play lists of the global chart `track`.
#pragma once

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
