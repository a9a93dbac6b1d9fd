// Fuzz target for the MIDI chart reader: any bytes as notes.mid. The image is read in place
// from libFuzzer's buffer of exactly its size, so any read past the end is caught. The chart
// that comes out must keep the chart's invariants.
#include <cstddef>
#include <cstdint>

#include "chart/midi.h"

static void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    track.reset();
    parseMidi(data, (long)size);
    track.finish(0);
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            const TNote* head = track.difficulty[d].notes[i];
            check(!head || countNotes(head) >= 10);
            for (const TNote* n = head; n; n = n->next) {
                check(n->frets > 0 && n->frets < 32);
                bool chord = (n->frets & (n->frets - 1)) != 0;
                check(chord == (n->type == NOTE_CHORD));
                check(n->next == nullptr || n->next->time > n->time);
            }
            check(!head || head->type != NOTE_HAMMER_ON);
        }
    }
    track.calcSignature();
    track.reset();
    return 0;
}
