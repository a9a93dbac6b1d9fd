// The chart builder: turns what a chart file says (a TChartSource in the file's own ticks) into
// the play lists of a TTrackInfo, in milliseconds, with the note kinds, hammer-on and sustain
// rules of the file's format and the song's delay. Both chart readers end here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_source.h"

enum {
    CHART_BUILD_OK = 0,
    CHART_BUILD_NOTHING = 1,         // the source holds no chart (format CHART_SOURCE_NONE)
    CHART_BUILD_BAD_RESOLUTION = 2,  // ticks per quarter note of 0 or less: no note can be timed
};

// Fills out (reset first) from src with the song.ini values in rules. Returns CHART_BUILD_OK or
// one of the codes above; on a failure out stays empty but for its warnings. out.warnings gets
// src.warnings followed by the builder's own lines; out.file is left for the caller.
int buildChart(const TChartSource& src, const TChartRules& rules, TTrackInfo& out);

// Ticks to song time: tempo points sorted by tick (the last of several on one tick wins, zero
// tempos dropped, 120 BPM at tick 0 when the file sets none there). The last tempo runs on.
class TTempoMap {
public:
    // Appends a warning line for each tempo dropped.
    void build(const std::vector<TTempoChange>& tempos, int resolution,
               std::vector<std::string>* warnings = nullptr);
    // Milliseconds from tick 0 to tick, unrounded.
    double msAt(int64_t tick) const;

private:
    struct TPoint {
        int64_t tick;
        double startUs;  // microseconds from tick 0 to this point
        uint32_t usPerQuarter;
    };
    std::vector<TPoint> points;
    int resolution = 192;
};

// The natural hammer-on threshold in file ticks (a single note starting at most this many
// ticks after the previous note may be a hammer-on), by format and song.ini values.
int64_t hopoThreshold(int format, int resolution, const TChartRules& rules);
// Sustains shorter than this many file ticks become 0.
int64_t sustainCutoff(int format, int resolution, const TChartRules& rules);
// The kit of a song's drum lists: song.ini's pro_drums, then its five_lane_drums (both true:
// pro; false forces nothing), then cymbal flags or tom markers (pro), then a five-lane green
// (five); else four-lane. Drum sustains are no evidence: four-lane charts carry stray ones.
int drumKitOf(const TChartSource& src, const TChartRules& rules);
// Whole milliseconds to the nearest, kept inside the 32-bit range.
int32_t roundMs(double ms);
// The delay in milliseconds: song.ini's delay when it is not 0, else the .chart Offset.
int32_t chartDelayMs(const TChartSource& src, const TChartRules& rules);
