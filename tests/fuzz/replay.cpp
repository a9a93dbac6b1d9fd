// Fuzz target for replay files: any bytes as a journal, read as the game and the inspector read
// one. Reading must stop within the file, every header field (each player's too) must come out in its range, a song
// folder must be a plain relative name, and a replaying source must run on past the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/journal.h"
#include "device/journal_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so the sanitizer sees any read past it.
    std::vector<uint8_t> bytes(data, data + size);
    TJournalReader reader;
    if (reader.open(bytes.data(), bytes.size()) != 0)
        return 0;
    const TJournalHeader& h = reader.header();
    if (h.kind < 0 || h.kind > JOURNAL_PRACTICE || h.calibration < -500 || h.calibration > 500 ||
        h.players.empty() || h.players.size() > (size_t)JOURNAL_PLAYERS_MAX)
        __builtin_trap();
    unsigned numbers = 0;
    for (const TJournalPlayer& p : h.players) {
        if (p.number < 0 || p.number >= JOURNAL_PLAYERS_MAX || (numbers & (1u << p.number)) ||
            p.hyperspeed > 5 || p.instrument > 2 || p.difficulty > 3 ||
            p.name.size() > JOURNAL_NAME_MAX)
            __builtin_trap();
        numbers |= 1u << p.number;
    }
    if (!h.song.empty() && !safeJournalSongPath(h.song))
        __builtin_trap();
    TFrameSample s;
    int got;
    uint32_t frames = 0;
    while ((got = reader.next(s)) > 0) {
        frames++;
        if (s.touchRead > 1 || s.axes > 1 || s.song > 1 || s.songEnded > 1 || s.time < 0 ||
            s.whammy < 0.0f || s.whammy > 1.0f)
            __builtin_trap();
    }
    if (frames > JOURNAL_FRAMES_MAX)
        __builtin_trap();

    // The replaying source over the same bytes: its frames, then a few past the end.
    TReplayingSource source(bytes);
    for (uint32_t k = 0; k < frames + 3 && k < 100000; k++)
        source.take(s);
    return 0;
}
