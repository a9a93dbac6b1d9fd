// Fuzz target for the .chart reader and the chart builder: any bytes as notes.chart. The image
// is read in place from libFuzzer's buffer of exactly its size, so any read past the end is
// caught. The chart that comes out must keep the chart's invariants.
#include <cstddef>
#include <cstdint>

#include "chart/chart_builder.h"
#include "chart/chart_text.h"

static void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

static void checkRanges(const std::vector<TTimeRange>& ranges)
{
    for (size_t k = 0; k < ranges.size(); k++) {
        check(ranges[k].end >= ranges[k].start);
        check(k == 0 || ranges[k].start >= ranges[k - 1].start);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TChartSource source;
    parseChartText(data, (long)size, source);
    check(source.resolution > 0);
    // Every bit of song.ini that changes the rules, taken from the input's first bytes.
    TChartRules rules;
    if (size > 0) {
        rules.hopoFrequency = data[0] & 1 ? data[0] * 3 : -1;
        rules.eighthNoteHopo = (data[0] & 2) != 0;
        rules.sustainCutoff = data[0] & 4 ? data[0] : -1;
        rules.delayMs = data[0] & 8 ? -(int)data[0] * 1000 : 0;
    }
    buildChart(source, rules, track);
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            const TNote* head = track.difficulty[d].notes[i];
            check(!head || countNotes(head) >= 10);
            for (const TNote* n = head; n; n = n->next) {
                // Drum notes have a sixth pad, the five-lane green.
                check(n->frets >= 0 && n->frets < (i == INSTRUMENT_DRUM ? 64 : 32));
                check(n->type >= NOTE_SINGLE && n->type <= NOTE_TAP);
                check(n->length >= 0);
                check(n->next == nullptr || n->next->time > n->time);
                if (i == 2)
                    check(n->type == NOTE_SINGLE || n->type == NOTE_CHORD);
                if (n->type == NOTE_CHORD)
                    check((n->frets & (n->frets - 1)) != 0);
            }
            checkRanges(track.difficulty[d].starPower[i]);
            checkRanges(track.difficulty[d].solos[i]);
        }
    }
    for (size_t k = 1; k < track.sections.size(); k++)
        check(track.sections[k].time >= track.sections[k - 1].time);
    check(track.beats.size() <= 200000);
    track.calcSignature();
    track.reset();
    return 0;
}
