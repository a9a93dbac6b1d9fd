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
