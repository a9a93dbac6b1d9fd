// Reads a song's notes.mid (a Standard MIDI File) into the global chart `track`.
#pragma once

#include "chart/chart.h"

// Reads the file at path into track, whose lists should be empty. Returns 0 when the file was
// read (also when it is no MIDI file) and -1 when it cannot be opened, is empty, cannot be
// buffered or reads short; those failures print one message on standard output.
int open_midi(const char* path);

// Reads a MIDI file image of size bytes into track. Never reads outside data[0..size).
void parseMidi(const unsigned char* data, long size);

// Inserts one note into track: key 60..64, 72..76, 84..88, 96..100 picks difficulty and lane.
// A note starting at the same time as one already in the list adds its lane to that note and
// keeps that note's length; otherwise the new note goes before the first later note.
void set_note(int instrument, int key, int start, int length);

// What the last read of a MIDI file met besides its notes: the song authors' checker reports
// from it what the reader silently drops or works around.
struct TMidiReport {
    bool midiHeader;      // the file starts with "MThd"
    bool usableDivision;  // ticks per quarter note; false for 0 or time-code (SMPTE) timing
    int division;         // the header's division word
    int trackChunks;      // track chunks read, at most 4
    bool cutShort[4];     // the track's data ran out (or broke) before its end-of-track event
    int heldKeys[4];      // chart keys of the track switched on and never switched off
    int firstHeldKey[4];  // the lowest of them, -1 when none
};
extern TMidiReport midiReport;
