// Fuzz target for the MIDI chart reader: any bytes as notes.mid. The image is read in place
// from libFuzzer's buffer of exactly its size, so any read past the end is caught. The chart
// that comes out must keep the chart's invariants.
#include <cstddef>
#include <cstdint>

#include "chart/midi.h"
#include "chart_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    track.reset();
    parseMidi(data, (long)size);
    checkChartInvariants(track);
    track.reset();
    return 0;
}
