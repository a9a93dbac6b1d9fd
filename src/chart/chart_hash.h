// A chart's identity: a SHA-256 of what is played, in one canonical byte form, so that the same
// notes give the same hash whichever file they were read from (notes.mid or notes.chart) and
// whatever the file holds besides them (comments, the order of events on one tick, sections the
// game does not read, metadata). Replays and the score server name a chart by it.
//
// The canonical form (version 1). Every number is a 32-bit little-endian two's-complement
// integer; times and lengths are whole milliseconds of song time as the game plays them (the
// tempo map and the song's delay already applied, lengths after the sustain cut-off).
//   list form:  note count, then per note in time order: time, frets (lane mask, 0 = open),
//               length (the longest of a chord), type (NOTE_*), ends-apart flag (0 or 1) and,
//               only when it is 1, the five lanes' own lengths; then the star-power phrases,
//               the solos and the drum fills, each as a count and, per range in time order that
//               holds at least one note, the index of its first note and its number of notes
//               (play knows a range only by the notes in it, so a phrase's end written at
//               another resolution, or a range with no note, changes nothing). A list that is
//               not drums has no fills (count 0). A drum list's notes each add, after the lane
//               lengths, their cymbal, accent and ghost masks and the 2x-kick flag, and the list
//               ends with the kit (DRUM_KIT_*), the roll count and each roll's start, end, lanes
//               and pads.
//   list hash:  SHA-256 of the ASCII text "chordvolt-list-1" followed by the list form.
//   chart hash: SHA-256 of the ASCII text "chordvolt-chart-1", the beat-line count and each beat
//               line's time (star power drains by them), then for each difficulty 0..3 and
//               within it each instrument 0..2: 0 for a list the chart lacks, or 1 followed by
//               the list form.
#pragma once
#include <cstdint>

#include "chart/chart.h"
#include "device/sha256.h"

// The hash of one list of the chart (a list the chart lacks hashes as an empty one: no notes,
// no ranges).
void chartListHash(const TTrackInfo& chart, int difficulty, int instrument,
                   uint8_t digest[SHA256_SIZE]);
// The hash of the whole chart.
void chartHash(const TTrackInfo& chart, uint8_t digest[SHA256_SIZE]);
