// Shared by the chart fuzz targets: what every chart the builder makes must keep, whatever the
// file. A broken invariant stops the fuzzer with the input that broke it.
#pragma once
#include "chart/chart.h"
#include "chart/chart_source.h"

static void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

static void checkChartInvariants(const TTrackInfo& chart)
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            const TNote* head = chart.difficulty[d].notes[i];
            check(!head || countNotes(head) >= 10);
            for (const TNote* n = head; n; n = n->next) {
                // Drum notes have a sixth pad, the five-lane green.
                check(n->frets >= 0 && n->frets < (i == INSTRUMENT_DRUM ? 64 : 32));
                check(n->type >= NOTE_SINGLE && n->type <= NOTE_TAP);
                check(n->length >= 0);
                bool chord = (n->frets & (n->frets - 1)) != 0;
                if (chord)
                    check(n->type != NOTE_SINGLE);
                else
                    check(n->type != NOTE_CHORD);
                check(n->next == nullptr || n->next->time > n->time);
            }
            // Only a forcing marker makes the first note a hammer-on.
            check(!head || head->type != NOTE_HAMMER_ON || chart.format != CHART_SOURCE_MIDI_OLD);
            for (const TTimeRange& r : chart.difficulty[d].starPower[i])
                check(r.start <= r.end);
            for (const TTimeRange& r : chart.difficulty[d].solos[i])
                check(r.start <= r.end);
        }
    }
    chart.calcSignature();
}
