// Finding a song's chart file; TTrackInfo::load reads it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"

enum { CHART_FILE_NONE = 0, CHART_FILE_TEXT = 1, CHART_FILE_MIDI = 2 };
enum { CHART_LOAD_OK = 0, CHART_LOAD_UNREADABLE = 1, CHART_LOAD_DAMAGED = 2 };

// Which chart file of songDir the game reads: notes.mid (any case) when it exists, else
// notes.chart, else a .chart whose name marks forced notes ("[Y]", "[F]", "(Y)", "(F)"), else
// any other .chart (the first by name). Writes the file's name into name and returns
// CHART_FILE_*.
int findChartFile(const char* songDir, char* name, int size);

struct dirent;

// findChartFile's choice made one entry of the folder's listing at a time, so that a listing
// read for other reasons too (the library scan's) serves it without reading the folder again.
// Entries are checked for being regular files by the type the listing gives, or by a stat of
// the path where it gives none (links, some file systems).
struct TChartChoice {
    int kind = CHART_FILE_NONE;
    char name[CHART_FILE_NAME_SIZE] = "";
    void consider(const char* songDir, const struct dirent* entry);

private:
    int bestRank = 3;  // of the .chart chosen so far
};

// The audio files the song's `.chart` names in its [Song] section (MusicStream, GuitarStream, ...)
// as (stem name, path as written) pairs; empty when the song's chart is MIDI or names none. The
// audio side uses them only for stems that have no file of their own name.
std::vector<std::pair<std::string, std::string>> chartAudioStreams(const char* songDir);
