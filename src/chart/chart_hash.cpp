/*
 * Feeds a built chart into SHA-256 as a flat run of integers, for one list or for the whole chart.
 * Both entry points start with their own tag, then share one list writer, which walks the linked
 * notes, then the ranges, then the drum data. Each variable-length run is preceded by its count or
 * flag, so different content cannot run together into the same bytes. The order of the writes is
 * the format: moving, adding or dropping one changes the hashes that replays and scores are
 * matched by.
 */
#include "chart/chart_hash.h"

#include <cstring>
#include <vector>

namespace {

const char LIST_TAG[] = "chordvolt-list-1";
const char CHART_TAG[] = "chordvolt-chart-1";
const int LANES = 5;

// Shifts the bytes out lowest first, so the result does not depend on the machine's byte order; -1
// goes in as FF FF FF FF.
void putInt(TSha256& hash, int32_t value)
{
    uint32_t v = (uint32_t)value;
    uint8_t bytes[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    hash.add(bytes, 4);
}

// The ranges that hold notes, each as its first note's index and its number of notes.
void putRanges(TSha256& hash, const std::vector<const TNote*>& notes,
               const std::vector<TTimeRange>& ranges)
{
    std::vector<int32_t> covered;
    for (const TTimeRange& r : ranges) {
        int32_t first = -1, count = 0;
        // Stopping at the first note past the end relies on the notes being in time order. Both
        // ends count: with notes at 100, 200 and 300, the range 150..300 gives first 1, count 2.
        for (size_t k = 0; k < notes.size() && notes[k]->time <= r.end; k++) {
            if (notes[k]->time < r.start)
                continue;
            if (first < 0)
                first = (int32_t)k;
            count++;
        }
        if (count > 0) {
            covered.push_back(first);
            covered.push_back(count);
        }
    }
    // The count goes ahead of the pairs, which is why they are collected first.
    putInt(hash, (int32_t)(covered.size() / 2));
    for (int32_t v : covered)
        putInt(hash, v);
}

void putList(TSha256& hash, const TTrackInfo& chart, int d, int instrument)
{
    const TDifficulty& difficulty = chart.difficulty[d];
    bool drums = instrument == INSTRUMENT_DRUM;
    std::vector<const TNote*> notes;
    for (const TNote* n = difficulty.notes[instrument]; n; n = n->next)
        notes.push_back(n);
    putInt(hash, (int32_t)notes.size());
    for (const TNote* n : notes) {
        putInt(hash, n->time);
        putInt(hash, n->frets);
        putInt(hash, n->length);
        putInt(hash, n->type);
        putInt(hash, n->endsApart ? 1 : 0);
        if (n->endsApart)
            for (int lane = 0; lane < LANES; lane++)
                putInt(hash, n->laneLength[lane]);
        if (drums) {
            putInt(hash, n->cymbals);
            putInt(hash, n->accents);
            putInt(hash, n->ghosts);
            putInt(hash, n->doubleKick);
        }
    }
    putRanges(hash, notes, difficulty.starPower[instrument]);
    putRanges(hash, notes, difficulty.solos[instrument]);
    putRanges(hash, notes, drums ? difficulty.drumFills : std::vector<TTimeRange>());
    if (!drums)
        return;
    // The kit decides which input plays a pad, and rolls score by time, not by note.
    putInt(hash, chart.drumKit);
    putInt(hash, (int32_t)difficulty.drumRolls.size());
    for (const TDrumRoll& roll : difficulty.drumRolls) {
        putInt(hash, roll.start);
        putInt(hash, roll.end);
        putInt(hash, roll.lanes);
        putInt(hash, roll.pads);
    }
}

}  // namespace

// difficulty and instrument index the chart's arrays unchecked, so both must be in range.
void chartListHash(const TTrackInfo& chart, int difficulty, int instrument,
                   uint8_t digest[SHA256_SIZE])
{
    TSha256 hash;
    hash.add(LIST_TAG, strlen(LIST_TAG));
    putList(hash, chart, difficulty, instrument);
    hash.finish(digest);
}

void chartHash(const TTrackInfo& chart, uint8_t digest[SHA256_SIZE])
{
    TSha256 hash;
    hash.add(CHART_TAG, strlen(CHART_TAG));
    putInt(hash, (int32_t)chart.beats.size());
    for (const TBeatLine& beat : chart.beats)
        putInt(hash, beat.time);
    for (int d = 0; d < DIFFICULTY_COUNT; d++) {
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            // A list without notes counts as lacking, even if it has phrases or rolls.
            bool present = chart.difficulty[d].notes[i] != nullptr;
            putInt(hash, present ? 1 : 0);
            if (present)
                putList(hash, chart, d, i);
        }
    }
    hash.finish(digest);
}
