// Loading a song's chart: finding its chart file in the song folder, reading it and building the
// play lists. A chart file's kind is CHART_SOURCE_NONE, _TEXT (a .chart) or _MIDI (notes.mid).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "chart/chart_source.h"

struct TChartRules;

enum { CHART_LOAD_OK = 0, CHART_LOAD_UNREADABLE = 1, CHART_LOAD_DAMAGED = 2 };

// Replaces chart by the one in songDir: notes.mid when it exists, else notes.chart (or the best
// other .chart file), read with the song.ini values in rules (delay included). A chart that
// cannot be read leaves every list empty. Returns 0, or a CHART_LOAD_* code.
int loadChart(TTrackInfo& chart, const char* songDir, const TChartRules& rules);
// The same with the chart file already chosen: kind is CHART_SOURCE_NONE, _TEXT or _MIDI and
// name the file's name in songDir (with CHART_SOURCE_NONE, a missing notes.mid is reported as
// loadChart does).
int loadChartFile(TTrackInfo& chart, const char* songDir, int kind, const char* name,
                  const TChartRules& rules);

// Which chart file of songDir the game reads: notes.mid (any case) when it exists, else
// notes.chart, else a .chart whose name marks forced notes ("[Y]", "[F]", "(Y)", "(F)"), else
// any other .chart (the first by name). Writes the file's name into name and returns
// CHART_SOURCE_NONE, CHART_SOURCE_TEXT or CHART_SOURCE_MIDI.
int findChartFile(const char* songDir, char* name, int size);

struct dirent;

// findChartFile's choice made one entry of the folder's listing at a time, so that a listing
// read for other reasons too (the library scan's) serves it without reading the folder again.
// Entries are checked for being regular files by the type the listing gives, or by a stat of
// the path where it gives none (links, some file systems).
struct TChartChoice {
    int kind = CHART_SOURCE_NONE;
    char name[CHART_FILE_NAME_SIZE] = "";
    void consider(const char* songDir, const struct dirent* entry);

private:
    int bestRank = 3;  // of the .chart chosen so far
};

// The audio files the song's `.chart` names in its [Song] section (MusicStream, GuitarStream, ...)
// as (stem name, path as written) pairs; empty when the song's chart is MIDI or names none. The
// audio side uses them only for stems that have no file of their own name.
std::vector<std::pair<std::string, std::string>> chartAudioStreams(const char* songDir);
