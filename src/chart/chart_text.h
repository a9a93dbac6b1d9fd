// The reader of `.chart` files: the text chart format of community song folders. It fills a
// TChartSource in the file's own ticks; the chart builder applies the rules of play.
#pragma once

#include "chart/chart_source.h"

enum {
    CHART_TEXT_OK = 0,
    CHART_TEXT_EMPTY = 1,      // no section at all: not a chart
    CHART_TEXT_TOO_LARGE = 2,  // refused: more than CHART_TEXT_MAX_SIZE bytes
};
// Longer inputs are refused whole; a real chart is well under a megabyte.
const long CHART_TEXT_MAX_SIZE = 64L * 1024 * 1024;
// A part with more notes than this keeps the first ones and says so.
enum { CHART_TEXT_MAX_EVENTS = 1000000 };

// Reads a `.chart` image of size bytes (UTF-8 with or without byte-order mark, UTF-16 LE/BE
// with one; LF or CRLF) into out: resolution, offset, metadata, audio stream names, tempo map,
// time signatures, sections, end, and the Guitar, Bass and Drum parts. What it leaves out or
// bends becomes a line in out.warnings. Never reads outside data[0..size).
int parseChartText(const unsigned char* data, long size, TChartSource& out);

// Reads only the [Song] section (name, artist, album, genre, charter, year, resolution, offset,
// streams): enough to list a song without song.ini.
int parseChartSongSection(const unsigned char* data, long size, TChartSource& out);
