// Drum charts: the kit of a song, pads and cymbals, accents and ghosts, 2x kicks, fills and
// rolls, from small .chart and .mid files written here, read and built as song loading does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_builder.h"
#include "chart/chart_text.h"
#include "chart/midi.h"
#include "support/midi_writer.h"

namespace {

const int EXPERT = 3, HARD = 2, DRUM = INSTRUMENT_DRUM;
const int K = PAD_KICK, R = PAD_RED, Y = PAD_YELLOW, B = PAD_BLUE, G = PAD_GREEN,
          G5 = PAD_FIVE_GREEN;

// A drum note as the tests compare it.
struct TDrumRow {
    int time, pads, cymbals, accents, ghosts, doubleKick;
    bool operator==(const TDrumRow& o) const
    {
        return time == o.time && pads == o.pads && cymbals == o.cymbals && accents == o.accents &&
               ghosts == o.ghosts && doubleKick == o.doubleKick;
    }
};
std::ostream& operator<<(std::ostream& out, const TDrumRow& n)
{
    return out << "{" << n.time << ", pads " << n.pads << ", cym " << n.cymbals << ", acc "
               << n.accents << ", gho " << n.ghosts << ", 2x " << n.doubleKick << "}";
}

TChartRules kitRules(int pro, int five)
{
    TChartRules rules;
    rules.proDrums = pro;
    rules.fiveLaneDrums = five;
    return rules;
}

// A .chart with one tick per millisecond (res 192 at 312.5 BPM) holding the given Expert and
// Hard drum lines, each list padded with ten red notes long after them.
std::string drumChart(const std::vector<std::string>& lines,
                      const std::vector<std::string>& hard = {})
{
    std::string padding;
    for (int k = 0; k < 10; k++)
        padding += "  " + std::to_string(100000 + 1000 * k) + " = N 1 0\n";
    std::string text = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 312500\n}\n"
                       "[ExpertDrums]\n{\n";
    for (const std::string& l : lines)
        text += "  " + l + "\n";
    text += padding + "}\n[HardDrums]\n{\n";
    for (const std::string& l : hard)
        text += "  " + l + "\n";
    return text + padding + "}\n";
}

// A .mid with one tick per millisecond (division 480, 480000 us per quarter) whose PART DRUMS
// track is filled by add, padded with ten Expert and ten Hard red notes long after.
template <typename F>
TBytes drumMidi(F add)
{
    std::vector<TMidiTrackWriter> t(2);
    t[0].tempo(0, 480000);
    t[1].trackName(0, "PART DRUMS");
    add(t[1]);
    for (uint32_t k = 0; k < 10; k++)
        t[1].note(100000 + 1000 * k, 10, 97).note(100000 + 1000 * k, 10, 85);
    return midiFile(1, 480, t);
}

bool buildText(const std::string& text, const TChartRules& rules, TTrackInfo& chart)
{
    TChartSource src;
    if (parseChartText(reinterpret_cast<const unsigned char*>(text.data()), (long)text.size(),
                       src) != CHART_TEXT_OK)
        return false;
    return buildChart(src, rules, chart) == CHART_BUILD_OK;
}

bool buildMidi(const TBytes& file, const TChartRules& rules, TTrackInfo& chart)
{
    TChartSource src;
    if (parseMidiSource(file.data(), (long)file.size(), rules, src) != 0)
        return false;
    return buildChart(src, rules, chart) == CHART_BUILD_OK;
}

// The notes of a drum list before the padding.
std::vector<TDrumRow> drumRows(const TTrackInfo& chart, int d = EXPERT)
{
    std::vector<TDrumRow> rows;
    for (const TNote* n = chart.difficulty[d].notes[DRUM]; n && n->time < 100000; n = n->next)
        rows.push_back({n->time, n->frets, n->cymbals, n->accents, n->ghosts, n->doubleKick});
    return rows;
}

std::vector<std::pair<int, int>> pairs(const std::vector<TTimeRange>& ranges)
{
    std::vector<std::pair<int, int>> out;
    for (const TTimeRange& r : ranges)
        out.push_back({r.start, r.end});
    return out;
}

TEST(DrumCharts, KitIsSongIniThenProMarkersThenFiveLaneGreen)
{
    struct TCase {
        const char* name;
        TChartRules rules;
        std::vector<std::string> chartLines;  // added to a plain four-lane .chart
        std::vector<int> midiKeys;            // added to a plain four-lane .mid
        int want;
    };
    const TCase cases[] = {
        {"plain pads", kitRules(-1, -1), {}, {}, DRUM_KIT_FOUR},
        {"drum sustains alone are no evidence", kitRules(-1, -1), {"500 = N 2 300"}, {}, DRUM_KIT_FOUR},
        {"a cymbal flag / tom marker", kitRules(-1, -1), {"0 = N 66 0"}, {110}, DRUM_KIT_PRO},
        {"a five-lane green", kitRules(-1, -1), {"500 = N 5 0"}, {101}, DRUM_KIT_FIVE},
        {"both kinds of evidence: pro", kitRules(-1, -1), {"500 = N 5 0", "0 = N 67 0"}, {101, 111},
         DRUM_KIT_PRO},
        {"pro_drums = true", kitRules(1, -1), {}, {}, DRUM_KIT_PRO},
        {"five_lane_drums = true", kitRules(-1, 1), {}, {}, DRUM_KIT_FIVE},
        {"both true: pro", kitRules(1, 1), {"500 = N 5 0"}, {101}, DRUM_KIT_PRO},
        {"false forces nothing", kitRules(0, 0), {"0 = N 68 0"}, {112}, DRUM_KIT_PRO},
        {"pro_drums false, five-lane green", kitRules(0, -1), {"500 = N 5 0"}, {101}, DRUM_KIT_FIVE},
        {"five_lane_drums over a cymbal flag", kitRules(-1, 1), {"0 = N 66 0"}, {110}, DRUM_KIT_FIVE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {"0 = N 0 0", "0 = N 2 0", "200 = N 1 0"};
        lines.insert(lines.end(), c.chartLines.begin(), c.chartLines.end());
        TTrackInfo text;
        ASSERT_TRUE(buildText(drumChart(lines), c.rules, text));
        EXPECT_EQ(text.drumKit, c.want);

        TTrackInfo midi;
        ASSERT_TRUE(buildMidi(drumMidi([&](TMidiTrackWriter& t) {
                                  t.note(0, 10, 96).note(0, 10, 98).note(200, 10, 97);
                                  for (int key : c.midiKeys)
                                      t.note(500, 10, key);
                              }),
                              c.rules, midi));
        EXPECT_EQ(midi.drumKit, c.want);
    }
}

TEST(DrumCharts, PadsAndCymbalsFollowEachFormatsRule)
{
    // .chart: a pad is a cymbal when its flag is on its tick; red and kick never are.
    TTrackInfo text;
    ASSERT_TRUE(buildText(drumChart({"0 = N 2 0", "0 = N 66 0",               // yellow cymbal
                                     "100 = N 2 0",                            // yellow tom
                                     "200 = N 3 0", "200 = N 4 0", "200 = N 68 0",  // blue tom, green cymbal
                                     "300 = N 1 0", "300 = N 67 0",            // flag on no pad
                                     "400 = N 0 0", "400 = N 3 0", "400 = N 67 0"}),
                          TChartRules(), text));
    EXPECT_EQ(text.drumKit, DRUM_KIT_PRO);
    EXPECT_EQ(drumRows(text), (std::vector<TDrumRow>{{0, Y, Y, 0, 0, 0},
                                                      {100, Y, 0, 0, 0, 0},
                                                      {200, B | G, G, 0, 0, 0},
                                                      {300, R, 0, 0, 0, 0},
                                                      {400, K | B, B, 0, 0, 0}}));

    // .mid: yellow, blue and green are cymbals unless a tom marker covers their tick (a marker
    // covers [on, off)).
    TTrackInfo midi;
    ASSERT_TRUE(buildMidi(drumMidi([](TMidiTrackWriter& t) {
                              t.note(0, 10, 98);                     // yellow cymbal
                              t.note(100, 10, 98).note(100, 50, 110);  // yellow tom
                              t.note(150, 10, 98);                   // the marker has ended
                              t.note(200, 10, 99).note(200, 10, 100).note(200, 10, 111);
                              t.note(300, 10, 97).note(300, 10, 96);
                          }),
                          TChartRules(), midi));
    EXPECT_EQ(midi.drumKit, DRUM_KIT_PRO);
    EXPECT_EQ(drumRows(midi), (std::vector<TDrumRow>{{0, Y, Y, 0, 0, 0},
                                                      {100, Y, 0, 0, 0, 0},
                                                      {150, Y, Y, 0, 0, 0},
                                                      {200, B | G, G, 0, 0, 0},
                                                      {300, K | R, 0, 0, 0, 0}}));

    // Without a pro kit nothing is a cymbal; the five-lane green is its own pad only on a
    // five-lane kit and the green elsewhere.
    TTrackInfo four;
    ASSERT_TRUE(buildText(drumChart({"0 = N 2 0", "0 = N 66 0", "100 = N 4 0", "200 = N 5 0"}),
                          kitRules(-1, 1), four));
    EXPECT_EQ(four.drumKit, DRUM_KIT_FIVE);
    EXPECT_EQ(drumRows(four), (std::vector<TDrumRow>{{0, Y, 0, 0, 0, 0},
                                                      {100, G, 0, 0, 0, 0},
                                                      {200, G5, 0, 0, 0, 0}}));
    TTrackInfo pro;
    ASSERT_TRUE(buildText(drumChart({"100 = N 4 0", "200 = N 5 0"}), kitRules(1, -1), pro));
    EXPECT_EQ(drumRows(pro), (std::vector<TDrumRow>{{100, G, 0, 0, 0, 0}, {200, G, 0, 0, 0, 0}}));
}

TEST(DrumCharts, AccentsAndGhosts)
{
    // .chart: N 34..38 accent and N 40..44 ghost red, yellow, blue, lane 4, lane 5; a mark on a
    // pad the tick does not have means nothing.
    TTrackInfo text;
    ASSERT_TRUE(buildText(drumChart({"0 = N 1 0", "0 = N 34 0",                   // red accent
                                     "100 = N 2 0", "100 = N 41 0",               // yellow ghost
                                     "200 = N 3 0", "200 = N 4 0", "200 = N 36 0", "200 = N 43 0",
                                     "300 = N 1 0", "300 = N 35 0",               // no yellow there
                                     "400 = N 5 0", "400 = N 38 0",               // five-lane green
                                     "500 = N 0 0"}),
                          TChartRules(), text));
    EXPECT_EQ(text.drumKit, DRUM_KIT_FIVE);
    EXPECT_EQ(drumRows(text), (std::vector<TDrumRow>{{0, R, 0, R, 0, 0},
                                                      {100, Y, 0, 0, Y, 0},
                                                      {200, B | G, 0, B, G, 0},
                                                      {300, R, 0, 0, 0, 0},
                                                      {400, G5, 0, G5, 0, 0},
                                                      {500, K, 0, 0, 0, 0}}));

    // .mid: velocity 127 accent, 1 ghost, only with [ENABLE_CHART_DYNAMICS] in the track.
    auto dynamics = [](bool enabled) {
        return drumMidi([enabled](TMidiTrackWriter& t) {
            if (enabled)
                t.text(0, "[ENABLE_CHART_DYNAMICS]");
            t.noteOn(0, 97, 127).noteOff(10, 97);
            t.noteOn(100, 98, 1).noteOff(110, 98);
            t.noteOn(200, 99, 100).noteOff(210, 99);
            t.noteOn(300, 96, 127).noteOff(310, 96);  // the kick takes no accent
        });
    };
    TTrackInfo on, off;
    ASSERT_TRUE(buildMidi(dynamics(true), TChartRules(), on));
    ASSERT_TRUE(buildMidi(dynamics(false), TChartRules(), off));
    EXPECT_EQ(drumRows(on), (std::vector<TDrumRow>{{0, R, 0, R, 0, 0},
                                                    {100, Y, 0, 0, Y, 0},
                                                    {200, B, 0, 0, 0, 0},
                                                    {300, K, 0, 0, 0, 0}}));
    EXPECT_EQ(drumRows(off), (std::vector<TDrumRow>{{0, R, 0, 0, 0, 0},
                                                     {100, Y, 0, 0, 0, 0},
                                                     {200, B, 0, 0, 0, 0},
                                                     {300, K, 0, 0, 0, 0}}));
}

TEST(DrumCharts, DoubleKicksAreMarkedKicks)
{
    // A 2x kick on a tick of its own is a note of its own; beside pads it is the note's kick;
    // beside a plain kick it is that kick. .mid: 95 on Expert only.
    TTrackInfo text;
    ASSERT_TRUE(buildText(drumChart({"0 = N 32 0", "100 = N 32 0", "100 = N 1 0",
                                     "200 = N 32 0", "200 = N 0 0", "300 = N 0 0"}),
                          TChartRules(), text));
    std::vector<TDrumRow> want = {{0, K, 0, 0, 0, 1},
                                  {100, K | R, 0, 0, 0, 1},
                                  {200, K, 0, 0, 0, 0},
                                  {300, K, 0, 0, 0, 0}};
    EXPECT_EQ(drumRows(text), want);
    EXPECT_TRUE(text.warnings.empty()) << text.warnings[0];

    TTrackInfo midi;
    ASSERT_TRUE(buildMidi(drumMidi([](TMidiTrackWriter& t) {
                              t.note(0, 10, 95);
                              t.note(100, 10, 95).note(100, 10, 97);
                              t.note(200, 10, 95).note(200, 10, 96);
                              t.note(300, 10, 96);
                              t.note(300, 10, 83);  // Hard's b - 1: nothing
                          }),
                          TChartRules(), midi));
    EXPECT_EQ(drumRows(midi), want);
    EXPECT_TRUE(drumRows(midi, HARD).empty());
}

TEST(DrumCharts, FillsAndRolls)
{
    // .chart: S 64 covers its end tick too; S 65 / S 66 one- and two-lane rolls cover
    // [tick, tick + length). A roll plays on the pads of the notes it covers.
    TTrackInfo text;
    ASSERT_TRUE(buildText(drumChart({"0 = N 1 0", "100 = N 2 0", "200 = N 3 0", "300 = N 0 0",
                                     "300 = N 1 0", "400 = N 2 0", "500 = N 3 0", "600 = N 1 0",
                                     "100 = S 64 200", "400 = S 65 100", "500 = S 66 200",
                                     "900 = S 65 50", "0 = S 2 50"},
                                    {"0 = N 1 0", "0 = S 64 10"}),
                          TChartRules(), text));
    EXPECT_EQ(pairs(text.difficulty[EXPERT].drumFills), (std::vector<std::pair<int, int>>{{100, 300}}));
    EXPECT_EQ(pairs(text.difficulty[EXPERT].starPower[DRUM]), (std::vector<std::pair<int, int>>{{0, 49}}));
    EXPECT_EQ(pairs(text.difficulty[HARD].drumFills), (std::vector<std::pair<int, int>>{{0, 10}}));
    const std::vector<TDrumRoll>& rolls = text.difficulty[EXPERT].drumRolls;
    ASSERT_EQ(rolls.size(), 2u);  // the roll over no note is left out
    EXPECT_EQ(rolls[0].start, 400);
    EXPECT_EQ(rolls[0].end, 499);
    EXPECT_EQ(rolls[0].lanes, 1);
    EXPECT_EQ(rolls[0].pads, Y);
    EXPECT_EQ(rolls[1].start, 500);
    EXPECT_EQ(rolls[1].end, 699);
    EXPECT_EQ(rolls[1].lanes, 2);
    EXPECT_EQ(rolls[1].pads, B | R);

    // .mid: a fill (any of 120..124, usually all five) ends at the tick before its note-off;
    // rolls 126 / 127 are Expert's, and Hard's too with a velocity of 41 to 50.
    TTrackInfo midi;
    ASSERT_TRUE(buildMidi(drumMidi([](TMidiTrackWriter& t) {
                              for (int key = 120; key <= 124; key++)
                                  t.note(100, 200, key);
                              t.note(0, 10, 97).note(100, 10, 98).note(300, 10, 99);
                              t.noteOn(400, 126, 100).noteOff(500, 126);
                              t.noteOn(600, 127, 45).noteOff(800, 127);
                              t.note(400, 10, 98).note(600, 10, 97).note(700, 10, 99);
                              t.note(600, 10, 85);
                          }),
                          TChartRules(), midi));
    EXPECT_EQ(pairs(midi.difficulty[EXPERT].drumFills), (std::vector<std::pair<int, int>>{{100, 299}}));
    ASSERT_EQ(midi.difficulty[EXPERT].drumRolls.size(), 2u);
    EXPECT_EQ(midi.difficulty[EXPERT].drumRolls[0].end, 499);
    EXPECT_EQ(midi.difficulty[EXPERT].drumRolls[1].pads, R | B);
    ASSERT_EQ(midi.difficulty[HARD].drumRolls.size(), 1u);
    EXPECT_EQ(midi.difficulty[HARD].drumRolls[0].lanes, 2);
    EXPECT_EQ(midi.difficulty[HARD].drumRolls[0].pads, R);
}

}  // namespace
