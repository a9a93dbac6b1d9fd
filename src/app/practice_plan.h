// What practice plays: the song's sections, the stretch between a start and an end section,
// the measure of count-in before it, the hit rate of one pass and the speed step-up.
#pragma once
#include <vector>

#include "chart/chart.h"

struct TPracticeSection {
    int time;       // ms of song time
    char name[32];
};

// The chart's sections in time order; a chart without any gets one every 8 measures of its
// beat lines, "Measure 1", "Measure 9", ...; without beat lines either, one "Measure 1" at 0.
std::vector<TPracticeSection> practiceSections(const TTrackInfo& chart);

// Where the song ends for practice: the last beat line or the end of the last note, whichever
// is later.
int practiceSongEnd(const TTrackInfo& chart);

// The stretch from section `first` to the end of section `last` (the next section's start, or
// the song's end after the last one). Indexes are kept within the list and in order.
TTimeRange practiceStretch(const std::vector<TPracticeSection>& sections, int first, int last,
                           int songEnd);

// The count-in before `start`: the measure before it (the measure holding `start` when it is
// not a measure start) with its beats. Before the first measure line, or without any, one
// measure of the first measure's beats (4 beats of 500 ms without beat lines) ending at
// `start`. Returns the count-in's start; `clicks` gets its beat times.
int practiceCountIn(const TTrackInfo& chart, int start, std::vector<int>& clicks);

// Notes of player p's played list within the stretch (start inclusive, end exclusive) and how
// many of them the player hit.
void stretchHits(int p, const TTimeRange& stretch, int* hits, int* notes);

// The speed after a pass: 5 % faster after a pass of 90 % or better (rate in hundredths of a
// percent), never beyond 100 %.
int steppedUpSpeed(int speed, int rate);

// What the player chose to practise.
struct TPracticeChoice {
    int first = 0;  // section indexes of the stretch
    int last = 0;
    int speed = 100;  // percent
    bool stepUp = false;
    bool loop = false;  // each pass starts the next at once, until a quit from the pause menu
    bool showPath = false;  // the neck marks where the best path switches star power on
};

// "m:ss" of a song time (negative times read as 0:00).
void formatSongTime(char* out, int size, int ms);
