#include "game/replay.h"

#include "audio/play_clock.h"
#include "chart/chart.h"
#include "player/player.h"

namespace {

const uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;
const uint64_t FNV_PRIME = 0x100000001B3ull;

void mix(uint64_t& hash, int32_t value)
{
    uint32_t v = (uint32_t)value;
    for (int k = 0; k < 4; k++) {
        hash ^= (v >> (8 * k)) & 0xFF;
        hash *= FNV_PRIME;
    }
}

void mixRanges(uint64_t& hash, const std::vector<TTimeRange>& ranges)
{
    mix(hash, (int32_t)ranges.size());
    for (const TTimeRange& r : ranges) {
        mix(hash, r.start);
        mix(hash, r.end);
    }
}

}  // namespace

uint64_t chartSignature()
{
    uint64_t hash = FNV_OFFSET;
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            // Each list is marked off, so notes moved from one list to the next still count.
            mix(hash, d * INSTRUMENT_COUNT + i);
            for (const TNote* n = track.difficulty[d].notes[i]; n; n = n->next) {
                mix(hash, n->time);
                mix(hash, n->frets);
                mix(hash, n->length);
                mix(hash, n->type);
                // What drums add to a note, only where it adds anything, so that the
                // signature of a chart without it stays what it was before drums had it.
                if (n->cymbals | n->accents | n->ghosts | n->doubleKick) {
                    mix(hash, n->cymbals);
                    mix(hash, n->accents);
                    mix(hash, n->ghosts);
                    mix(hash, n->doubleKick);
                }
            }
            mixRanges(hash, track.difficulty[d].starPower[i]);
            mixRanges(hash, track.difficulty[d].solos[i]);
        }
        const TDifficulty& list = track.difficulty[d];
        if (!list.drumFills.empty() || !list.drumRolls.empty()) {
            mixRanges(hash, list.drumFills);
            for (const TDrumRoll& roll : list.drumRolls) {
                mix(hash, roll.start);
                mix(hash, roll.end);
                mix(hash, roll.lanes * 64 + roll.pads);
            }
        }
    }
    if (track.drumKit != DRUM_KIT_FOUR)
        mix(hash, track.drumKit);
    return hash;
}

TJournalHeader playJournalHeader(int kind, const char* song)
{
    const TPlayer& pl = player[0];
    TJournalHeader header;
    header.gameVersion = PLAY_RULES_VERSION;
    header.kind = kind;
    header.seeds = randomSeeds();
    header.hyperspeed = pl.hyperspeed;
    header.precision = pl.precisionMode ? 1 : 0;
    header.lefty = pl.leftyFlip ? 1 : 0;
    header.calibration = calibrationOffset();
    header.song = song ? song : "";
    header.instrument = pl.instrument;
    header.difficulty = pl.difficulty;
    header.chartSignature = chartSignature();
    header.expertPlus = pl.expertPlus ? 1 : 0;
    header.drumStarButton = pl.drumStarButton ? 1 : 0;
    return header;
}

void applyJournalSettings(const TJournalHeader& header)
{
    TPlayer& pl = player[0];
    pl.instrument = header.instrument;
    pl.difficulty = header.difficulty;
    pl.hyperspeed = header.hyperspeed;
    pl.precisionMode = header.precision;
    pl.leftyFlip = header.lefty;
    pl.expertPlus = header.expertPlus;
    pl.drumStarButton = header.drumStarButton;
    setCalibrationOffset(header.calibration);
    setRandomSeeds(header.seeds);
}
