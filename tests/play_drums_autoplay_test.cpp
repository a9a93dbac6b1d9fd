// The auto-player on drums: every drum list of the demo songs read as each kit kind, and a small
// pro chart with cymbals, toms, dynamics, 2x kicks, a fill and a roll, played frame by frame
// through stepPlay at 60 frames a second, hit whole.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "chart/chart_builder.h"
#include "chart/chart_text.h"
#include "chart/midi.h"
#include "game/autoplay.h"
#include "play/play.h"
#include "play/play_drums.h"
#include "support/midi_writer.h"

namespace {

const int EXPERT = 3, DRUM = INSTRUMENT_DRUM;

std::string readAll(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

struct TOutcome {
    int notes = 0;
    int hits = 0;
    int activations = 0;
    int score = 0;
};

// Plays the drum list of one difficulty with the auto-player (star-power presses included),
// from a second before the first note to past the last.
TOutcome autoPlay(const TTrackInfo& chart, int difficulty, int expertPlus, double energy = 0)
{
    TPlayerSetup setup;
    setup.instrument = DRUM;
    setup.difficulty = difficulty;
    setup.doubleKick = expertPlus;
    int number = 0;
    TPlay play;
    startPlay(play, chart, &setup, &number, 1, 1, 100, TTimeRange{INT32_MIN, INT32_MAX});
    TPlayerPlay& pp = play.players[0];
    pp.state.starEnergy = energy;
    resetAutoPlayer();
    TOutcome out;
    out.notes = (int)pp.notes.size();
    if (pp.notes.empty())
        return out;
    TPlayEvents events;
    int end = pp.notes.back()->time + 1000;
    for (int pos = pp.notes.front()->time - 1000, frame = 0; pos <= end; frame++) {
        TPlayInput input;
        input.time = pos;
        input.songPos = pos;
        input.commandCount = 1;
        input.command[0] = autoPlayerCommand(play, 0, pos);
        input.command[0].starPower = autoPlayerStarPower(play, 0);
        stepPlay(play, input, events);
        pos = pp.notes.front()->time - 1000 + (int)((frame + 1) * 1000LL / 60);
    }
    for (int32_t progress : pp.progress)
        out.hits += progress != 0;
    out.activations = pp.state.activations;
    out.score = pp.state.score;
    return out;
}

TEST(DrumAutoPlayer, PlaysEveryDemoDrumListOnEveryKit)
{
    const char* const songs[] = {"circuit_breaker", "lantern_waltz", "tidal_shift", "voltage_avenue"};
    struct TKit {
        int proDrums, fiveLane, want;
    };
    const TKit kits[] = {{-1, -1, DRUM_KIT_FOUR}, {1, -1, DRUM_KIT_PRO}, {-1, 1, DRUM_KIT_FIVE}};
    for (const char* song : songs) {
        std::string file = readAll(std::string(CHORDVOLT_SOURCE_DIR "/data/songs/") + song + "/notes.mid");
        ASSERT_FALSE(file.empty()) << song;
        for (const TKit& kit : kits) {
            TChartRules rules;
            rules.proDrums = kit.proDrums;
            rules.fiveLaneDrums = kit.fiveLane;
            TChartSource src;
            ASSERT_EQ(parseMidiSource(reinterpret_cast<const unsigned char*>(file.data()),
                                      (long)file.size(), rules, src), 0);
            TTrackInfo chart;
            ASSERT_EQ(buildChart(src, rules, chart), CHART_BUILD_OK);
            ASSERT_EQ(chart.drumKit, kit.want);
            for (int d = 0; d < 4; d++) {
                if (!chart.difficulty[d].notes[DRUM])
                    continue;
                SCOPED_TRACE(std::string(song) + " kit " + std::to_string(kit.want) +
                             " difficulty " + std::to_string(d));
                TOutcome o = autoPlay(chart, d, d == EXPERT);
                EXPECT_GT(o.notes, 0);
                EXPECT_EQ(o.hits, o.notes);
            }
        }
    }
}

// One tick a millisecond (res 192 at 312.5 BPM), measures of 4 beats of 192 ms.
std::string proChart()
{
    std::string text = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 312500\n}\n"
                       "[ExpertDrums]\n{\n";
    for (int k = 0; k < 40; k++) {
        int t = 1000 + 250 * k;
        text += "  " + std::to_string(t) + " = N 0 0\n";                 // kick
        text += "  " + std::to_string(t) + " = N " + std::to_string(2 + k % 3) + " 0\n";
        if (k % 2)
            text += "  " + std::to_string(t) + " = N " + std::to_string(66 + k % 3) + " 0\n";
        if (k % 5 == 0)
            text += "  " + std::to_string(t + 120) + " = N 32 0\n";      // 2x kick alone
        if (k % 7 == 0)
            text += "  " + std::to_string(t) + " = N 1 0\n  " + std::to_string(t) + " = N 34 0\n";
        if (k % 9 == 0)
            text += "  " + std::to_string(t + 60) + " = N 1 0\n  " + std::to_string(t + 60) + " = N 40 0\n";
    }
    text += "  3000 = S 64 500\n  6000 = S 65 400\n  8000 = S 64 1000\n}\n";
    return text;
}

TEST(DrumAutoPlayer, PlaysProAndExpertPlusWithFillsAndRolls)
{
    std::string text = proChart();
    TChartSource src;
    ASSERT_EQ(parseChartText(reinterpret_cast<const unsigned char*>(text.data()), (long)text.size(), src),
              CHART_TEXT_OK);
    TTrackInfo chart;
    ASSERT_EQ(buildChart(src, TChartRules(), chart), CHART_BUILD_OK);
    ASSERT_EQ(chart.drumKit, DRUM_KIT_PRO);
    ASSERT_EQ(chart.difficulty[EXPERT].drumFills.size(), 2u);
    ASSERT_EQ(chart.difficulty[EXPERT].drumRolls.size(), 1u);

    TOutcome plain = autoPlay(chart, EXPERT, 0, 0.5);
    TOutcome plus = autoPlay(chart, EXPERT, 1, 0.5);
    EXPECT_EQ(plain.hits, plain.notes);
    EXPECT_EQ(plus.hits, plus.notes);
    EXPECT_EQ(plus.notes, plain.notes + 8);  // the eight ticks that hold only a 2x kick
    // Star power is ready from the start: the first fill switches it on, and with the bar
    // drained the second fill is played as plain notes.
    EXPECT_EQ(plain.activations, 1);
    EXPECT_EQ(plus.activations, 1);
    // The roll over the middle of the chart scores beyond the notes' own points.
    TTrackInfo noRoll;
    ASSERT_EQ(buildChart(src, TChartRules(), noRoll), CHART_BUILD_OK);
    noRoll.difficulty[EXPERT].drumRolls.clear();
    EXPECT_GT(plain.score, autoPlay(noRoll, EXPERT, 0, 0.5).score);
}

}  // namespace
