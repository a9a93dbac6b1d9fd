#include "game/replay.h"

#include <cstring>

#include "audio/play_clock.h"
#include "chart/chart.h"
#include "chart/chart_hash.h"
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

static_assert(MAX_PLAYERS <= JOURNAL_PLAYERS_MAX, "a journal holds every player record");
static_assert(JOURNAL_HASH_SIZE == SHA256_SIZE, "a journal holds a whole chart hash");

// Player record p's choices as a journal keeps them.
static TJournalPlayer journalPlayer(int p)
{
    const TPlayer& pl = player[p];
    TJournalPlayer jp;
    jp.number = p;
    jp.instrument = pl.instrument;
    jp.difficulty = pl.difficulty;
    jp.hyperspeed = pl.hyperspeed;
    jp.precision = pl.precisionMode ? 1 : 0;
    jp.lefty = pl.leftyFlip ? 1 : 0;
    jp.drums = (pl.expertPlus ? JOURNAL_EXPERT_PLUS : 0) |
               (pl.drumStarButton ? JOURNAL_DRUM_STAR_BUTTON : 0);
    jp.name = pl.name;
    return jp;
}

TJournalHeader playJournalHeader(int kind, const char* song)
{
    TJournalHeader header;
    header.gameVersion = PLAY_RULES_VERSION;
    header.kind = kind;
    header.seeds = randomSeeds();
    header.calibration = calibrationOffset();
    header.song = song ? song : "";
    header.chartSignature = chartSignature();
    chartHash(track, header.chartHash);
    header.players.clear();
    for (int p = 0; p < MAX_PLAYERS; p++)
        if (player[p].playing)
            header.players.push_back(journalPlayer(p));
    // Nobody has joined yet (a run's journal starts before the first song): record 0 stands in.
    if (header.players.empty())
        header.players.push_back(journalPlayer(0));
    return header;
}

bool journalFitsChart(const TJournalHeader& header)
{
    if (!journalHasChartHash(header))
        return header.chartSignature == chartSignature();
    uint8_t hash[SHA256_SIZE];
    chartHash(track, hash);
    return memcmp(hash, header.chartHash, SHA256_SIZE) == 0;
}

void applyJournalSettings(const TJournalHeader& header)
{
    // A play's journal says who played: exactly its players join. A run's players join as the
    // run goes, so only the choices of its records are put back.
    if (header.kind != JOURNAL_RUN)
        for (TPlayer& pl : player)
            pl.playing = 0;
    for (const TJournalPlayer& jp : header.players) {
        if (jp.number < 0 || jp.number >= MAX_PLAYERS)
            continue;
        TPlayer& pl = player[jp.number];
        pl.instrument = jp.instrument;
        pl.difficulty = jp.difficulty;
        pl.hyperspeed = jp.hyperspeed;
        pl.precisionMode = jp.precision;
        pl.leftyFlip = jp.lefty;
        pl.expertPlus = (jp.drums & JOURNAL_EXPERT_PLUS) != 0;
        pl.drumStarButton = (jp.drums & JOURNAL_DRUM_STAR_BUTTON) != 0;
        if (header.kind != JOURNAL_RUN)
            pl.playing = 1;
    }
    setCalibrationOffset(header.calibration);
    setRandomSeeds(header.seeds);
}
