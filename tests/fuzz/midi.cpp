// Fuzz target for the MIDI chart reader: any bytes as notes.mid. The image is read in place
// from libFuzzer's buffer of exactly its size, so any read past the end is caught. The chart
// that comes out must keep the chart's invariants.
#include <cstddef>
#include <cstdint>

#include "chart/chart_builder.h"
#include "chart/midi.h"
#include "chart_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TChartSource source;
    TChartRules rules;
    parseMidiSource(data, (long)size, rules, source);
    buildChart(source, rules, track);
    checkChartInvariants(track);
    track.reset();
    return 0;
}
