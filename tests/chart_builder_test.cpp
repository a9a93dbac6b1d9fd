// The chart builder: note kinds, hammer-on and sustain rules per format, timing, delay, phrases,
// sections and beat lines, on chart sources written by hand.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "chart/chart_builder.h"
#include "support/midi_writer.h"

namespace {

// Runs buildChart on hand-made TChartSource values and compares the chart it fills with expected
// numbers. Most cases share one path: msSource gives a source whose ticks read as milliseconds,
// the test adds notes to one list, pad lengthens that list where the case is short, and rows
// flattens the built note list for comparison. Tables of named cases cover note kinds, uneven
// chords, tempo and delay. The later tests each build a single source for phrases, beat lines, the
// old MIDI rules or broken input. The last one skips the builder and asks TNote itself how it
// matches held frets.
const int TEXT = CHART_SOURCE_TEXT, MID = CHART_SOURCE_MIDI, OLD = CHART_SOURCE_MIDI_OLD;
// Lane numbers as a source note carries them. A built note holds a mask instead, with bit 1 <<
// lane set for each lane, so G and B together come out as 1 + 8 = 9.
const int G = 0, R = 1, Y = 2, B = 3, O = 4, OPEN = LANE_OPEN;
const int EXPERT = 3, GUITAR = 0, DRUM = 2;

// Walks the linked list to its null end and copies time, frets, length and type into plain rows,
// so whole lists compare with one EXPECT_EQ. A null head, which is what a dropped list has, gives
// an empty vector.
std::vector<TNoteRow> rows(const TNote* n)
{
    std::vector<TNoteRow> out;
    for (; n; n = n->next)
        out.push_back({n->time, n->frets, n->length, n->type});
    return out;
}

// A source whose one tick lasts one millisecond, so expected times read as ticks.
TChartSource msSource(int format, int resolution)
{
    TChartSource src;
    src.format = format;
    src.resolution = resolution;
    // Tempos are microseconds per quarter note and a quarter is resolution ticks long, so
    // resolution * 1000 makes each tick 1000 microseconds. A resolution of 0 also makes this tempo
    // 0.
    src.tempos.push_back({0, (uint32_t)resolution * 1000});
    return src;
}

// Ten orange notes long after the case's notes, so every list is long enough to keep.
void pad(TSourceList& list)
{
    list.present = true;
    // The builder drops lists of fewer than ten notes, and these ten reach that minimum alone.
    // They start at tick 1000000 and stand 10000 apart, so they sort after the case's notes and
    // never come close enough to change their kind or cut their sustains.
    for (int k = 0; k < 10; k++)
        list.notes.push_back({1000000 + 10000 * k, 0, O});
}

// One row of the kind table. The cases fill it by position, so moving a field or adding one in the
// middle shifts the meaning of every longer case. Fields from rules onward have defaults, and a
// case stops at the last one it needs.
struct TKindCase {
    const char* name;
    int format;
    int resolution;
    std::vector<TSourceNote> notes;
    std::vector<TNoteRow> want;  // the first rows of Expert Guitar
    TChartRules rules = TChartRules();
    // Ticks of .chart N 5 flips. They are single ticks, unlike the three range lists below, whose
    // start and end both count as inside.
    std::vector<int64_t> flips = {};
    std::vector<TTickRange> forceHopo = {}, forceStrum = {}, taps = {};
    int instrument = GUITAR;
};

// Builds one case through the same steps for every format and returns as many leading rows as the
// case expects. The chart belongs to the caller, so the rows are read while its notes still exist.
std::vector<TNoteRow> buildRows(const TKindCase& c, TTrackInfo& chart)
{
    TChartSource src = msSource(c.format, c.resolution);
    TSourceList& list = src.lists[EXPERT][c.instrument];
    list.notes = c.notes;
    list.flipTicks = c.flips;
    list.forceHopo = c.forceHopo;
    list.forceStrum = c.forceStrum;
    list.taps = c.taps;
    pad(list);
    // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and so
    // cannot be used in a function that returns a vector.
    EXPECT_EQ(buildChart(src, c.rules, chart), CHART_BUILD_OK);
    std::vector<TNoteRow> got = rows(chart.difficulty[EXPERT].notes[c.instrument]);
    // Cuts off the padding notes. It only shrinks: a list that came out too short keeps its size,
    // so the comparison in the test fails and prints what was really built.
    if (got.size() > c.want.size())
        got.resize(c.want.size());
    return got;
}

// The song.ini rules a case sets. The cases pass -1 for a number that is not given: with
// hopoFrequency at -1 the eighth-note flag decides the threshold, while 30 overrides that flag.
TChartRules withRule(int64_t hopoFrequency, bool eighthNote, int64_t cutoff)
{
    TChartRules r;
    r.hopoFrequency = hopoFrequency;
    r.eighthNoteHopo = eighthNote;
    r.sustainCutoff = cutoff;
    return r;
}

// Each threshold is tested on both sides, as the last gap that hammers on and the first that does
// not. At resolution 480 a .chart gives 65 * 480 / 192 = 162.5, floored to 162, so 162 hammers on
// and 163 is strummed. A named .mid gives 480 / 3 + 1 = 161. Gaps run from the previous note,
// which is why the third note of such a case stands at 325 = 162 + 163.
std::vector<TKindCase> kindCases()
{
    // Expected rows read time, fret mask, length, type. Type 0 is a strummed single note, 1 a
    // strummed chord, 2 a hammer-on and 3 a tap. For example {48, 3, 0, 1} is green and red
    // together at 48 ms, without sustain, strummed.
    return {
        // Thresholds: .chart floor(65 res / 192), named .mid floor(res / 3) + 1.
        {".chart res 192: R 65 ticks after G", TEXT, 192, {{0, 0, G}, {65, 0, R}}, {{0, 1, 0, 0}, {65, 2, 0, 2}}},
        {".chart res 192: R 66 ticks after G", TEXT, 192, {{0, 0, G}, {66, 0, R}}, {{0, 1, 0, 0}, {66, 2, 0, 0}}},
        {".chart res 480: 162 / 163", TEXT, 480, {{0, 0, G}, {162, 0, R}, {325, 0, G}},
         {{0, 1, 0, 0}, {162, 2, 0, 2}, {325, 1, 0, 0}}},
        {".mid res 480: R 161 ticks after G", MID, 480, {{0, 0, G}, {161, 0, R}}, {{0, 1, 0, 0}, {161, 2, 0, 2}}},
        {".mid res 480: R 162 ticks after G", MID, 480, {{0, 0, G}, {162, 0, R}}, {{0, 1, 0, 0}, {162, 2, 0, 0}}},
        {".mid res 192: 65 / 66", MID, 192, {{0, 0, G}, {65, 0, R}, {131, 0, G}},
         {{0, 1, 0, 0}, {65, 2, 0, 2}, {131, 1, 0, 0}}},
        // song.ini: eighthnote_hopo gives res / 2, hopo_frequency wins over it.
        {"eighthnote_hopo res 192: 96 / 97", TEXT, 192, {{0, 0, G}, {96, 0, R}, {193, 0, G}},
         {{0, 1, 0, 0}, {96, 2, 0, 2}, {193, 1, 0, 0}}, withRule(-1, true, -1)},
        {"hopo_frequency 30 beats eighthnote_hopo", MID, 192, {{0, 0, G}, {30, 0, R}, {61, 0, G}},
         {{0, 1, 0, 0}, {30, 2, 0, 2}, {61, 1, 0, 0}}, withRule(30, true, -1)},
        // Lanes and chords.
        {"same lane again", TEXT, 192, {{0, 0, G}, {48, 0, G}}, {{0, 1, 0, 0}, {48, 1, 0, 0}}},
        {"chord after a single: never a natural hammer-on", TEXT, 192,
         {{0, 0, Y}, {48, 0, G}, {48, 0, R}}, {{0, 4, 0, 0}, {48, 3, 0, 1}}},
        {"single after a chord holding its lane", MID, 480, {{0, 0, G}, {0, 0, R}, {100, 0, R}},
         {{0, 3, 0, 1}, {100, 2, 0, 0}}},
        {"single after a chord without its lane", MID, 480, {{0, 0, G}, {0, 0, R}, {100, 0, Y}},
         {{0, 3, 0, 1}, {100, 4, 0, 2}}},
        {"first note is strummed", TEXT, 192, {{5, 0, R}}, {{5, 2, 0, 0}}},
        // .chart N 5 flips, N 6 taps.
        {"N 5 on a same-lane note", TEXT, 192, {{0, 0, G}, {48, 0, G}}, {{0, 1, 0, 0}, {48, 1, 0, 2}},
         TChartRules(), {48}},
        {"N 5 on a chord", TEXT, 192, {{0, 0, Y}, {48, 0, G}, {48, 0, R}}, {{0, 4, 0, 0}, {48, 3, 0, 2}},
         TChartRules(), {48}},
        {"N 5 on a natural hammer-on", TEXT, 192, {{0, 0, G}, {48, 0, R}}, {{0, 1, 0, 0}, {48, 2, 0, 0}},
         TChartRules(), {48}},
        {"N 5 with N 6 is a tap", TEXT, 192, {{0, 0, G}, {300, 0, R}}, {{0, 1, 0, 0}, {300, 2, 0, 3}},
         TChartRules(), {300}, {}, {}, {{300, 300}}},
        {"N 5 means nothing in a .mid", MID, 480, {{0, 0, G}, {48, 0, G}}, {{0, 1, 0, 0}, {48, 1, 0, 0}},
         TChartRules(), {48}},
        // .mid markers set the kind outright; taps beat them; ranges include both ends.
        {"force strum on a natural hammer-on", MID, 480, {{0, 0, G}, {100, 0, R}},
         {{0, 1, 0, 0}, {100, 2, 0, 0}}, TChartRules(), {}, {}, {{100, 110}}},
        {"force hammer-on on a same-lane note and a chord", MID, 480,
         {{0, 0, G}, {1000, 0, G}, {2000, 0, G}, {2000, 0, B}},
         {{0, 1, 0, 0}, {1000, 1, 0, 2}, {2000, 9, 0, 2}}, TChartRules(), {}, {{900, 2000}}},
        {"tap range ending on a note", MID, 480, {{0, 0, G}, {500, 0, R}, {1000, 0, Y}},
         {{0, 1, 0, 3}, {500, 2, 0, 3}, {1000, 4, 0, 0}}, TChartRules(), {}, {{0, 600}}, {}, {{0, 500}}},
        // Open notes.
        {"open notes have no frets", MID, 480, {{0, 0, G}, {100, 0, OPEN}, {200, 0, OPEN}},
         {{0, 1, 0, 0}, {100, 0, 0, 2}, {200, 0, 0, 0}}},
        {"an open note beside fretted notes is left out", TEXT, 192, {{0, 0, OPEN}, {0, 0, R}},
         {{0, 2, 0, 0}}},
        // Sustains: .mid cut-off below res / 3, .chart none, song.ini's threshold for both.
        {".mid res 480 lengths 159 / 160", MID, 480, {{0, 159, G}, {1000, 160, G}},
         {{0, 1, 0, 0}, {1000, 1, 160, 0}}},
        {".chart length 1 stays", TEXT, 192, {{0, 1, G}}, {{0, 1, 1, 0}}},
        {"sustain_cutoff_threshold 50", TEXT, 192, {{0, 49, G}, {1000, 50, G}},
         {{0, 1, 0, 0}, {1000, 1, 50, 0}}, withRule(-1, false, 50)},
        {"duplicates keep the longest", TEXT, 192, {{0, 100, G}, {0, 300, G}, {0, 200, G}},
         {{0, 1, 300, 0}}},
        {"a sustain ends at the lane's next note", TEXT, 192, {{0, 500, G}, {200, 0, R}, {300, 100, G}},
         {{0, 1, 300, 0}, {200, 2, 0, 0}, {300, 1, 100, 0}}},
        {"chord notes ending apart: the longest", TEXT, 192, {{0, 100, G}, {0, 400, R}}, {{0, 3, 400, 1}}},
        {"notes given out of order", TEXT, 192, {{300, 0, Y}, {0, 0, G}, {100, 0, R}},
         {{0, 1, 0, 0}, {100, 2, 0, 0}, {300, 4, 0, 0}}},
        // Drums: no hammer-ons, no taps; the five-lane green plays on lane 4.
        {"drums ignore flips, taps and closeness", TEXT, 192,
         {{0, 0, 1}, {10, 0, 2}, {20, 0, 0}, {20, 0, 3}, {30, 0, LANE_DRUM_FIVE_GREEN}},
         {{0, 2, 0, 0}, {10, 4, 0, 0}, {20, 9, 0, 1}, {30, 16, 0, 0}}, TChartRules(), {10},
         {}, {}, {{0, 30}}, DRUM},
    };
}

TEST(ChartBuilder, NoteKindsAndSustainsFollowTheFormatsRules)
{
    for (const TKindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        // A new chart for each case, so nothing built for one can show up in the next.
        TTrackInfo chart;
        EXPECT_EQ(buildRows(c, chart), c.want);
    }
}

// Each note of a chord keeps its own length. Only a chord whose notes end apart is marked, with
// every lane's length (0 where it has no note); drums have no sustains to hold lane by lane.
TEST(ChartBuilder, ChordsWhoseNotesEndApartKeepEachLength)
{
    // The chord under test is the first note of its list. length is the longest of its notes, and
    // lanes stays all zero unless endsApart is set, even for a single note that has a sustain.
    struct TCase {
        const char* name;
        int instrument;
        std::vector<TSourceNote> notes;
        int length;
        int endsApart;
        std::vector<int> lanes;
    } cases[] = {
        {"green long, red short", GUITAR, {{0, 1000, G}, {0, 0, R}}, 1000, 1, {1000, 0, 0, 0, 0}},
        {"both the same", GUITAR, {{0, 500, G}, {0, 500, B}}, 500, 0, {0, 0, 0, 0, 0}},
        {"a single note", GUITAR, {{0, 700, Y}}, 700, 0, {0, 0, 0, 0, 0}},
        {"three lanes, two lengths", GUITAR, {{0, 300, R}, {0, 900, Y}, {0, 300, O}}, 900, 1,
         {0, 300, 900, 0, 300}},
        {"drums", DRUM, {{0, 1000, G}, {0, 0, R}}, 1000, 0, {0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChartSource src = msSource(TEXT, 192);
        TSourceList& list = src.lists[EXPERT][c.instrument];
        list.notes = c.notes;
        // One chord alone would be dropped as too short a list, leaving the null head that the
        // ASSERT_NE below stops on before it is read.
        pad(list);
        TTrackInfo chart;
        ASSERT_EQ(buildChart(src, TChartRules(), chart), CHART_BUILD_OK);
        const TNote* chord = chart.difficulty[EXPERT].notes[c.instrument];
        ASSERT_NE(chord, nullptr);
        EXPECT_EQ(chord->length, c.length);
        EXPECT_EQ(chord->endsApart, c.endsApart);
        EXPECT_EQ(std::vector<int>(chord->laneLength, chord->laneLength + 5), c.lanes);
    }
}

TEST(ChartBuilder, TempoMapTimesTicks)
{
    // Expected times are worked out at resolution 192. In the first case 768 ticks are 4 quarters
    // of 500 ms, or 2000 ms, and tick 960 is one more quarter at 1000 ms, so 3000. Ticks before
    // the first tempo run at 500 ms a quarter: 1344 ticks are 7 quarters, or 3500 ms. In the
    // rounding case one tick lasts about 2.6 ms and becomes 3.
    struct {
        const char* name;
        std::vector<TTempoChange> tempos;
        std::vector<std::pair<int64_t, int>> ticksToMs;
    } cases[] = {
        {"120 then 60 BPM", {{0, 500000}, {768, 1000000}}, {{768, 2000}, {960, 3000}, {0, 0}}},
        {"first tempo at 1344", {{1344, 1000000}}, {{192, 500}, {1344, 3500}, {1536, 4500}}},
        {"no tempo at all", {}, {{192, 500}}},
        {"the last of one tick wins", {{0, 250000}, {0, 1000000}}, {{192, 1000}}},
        {"given out of order", {{384, 250000}, {0, 1000000}}, {{384, 2000}, {576, 2250}}},
        {"a zero tempo keeps the one before", {{0, 500000}, {192, 0}}, {{384, 1000}}},
        {"rounding to the nearest", {{0, 500001}}, {{192, 500}, {288, 750}, {1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempoMap map;
        map.build(c.tempos, 192);
        for (const auto& t : c.ticksToMs)
            EXPECT_EQ(roundMs(map.msAt(t.first)), t.second) << "tick " << t.first;
    }
    // A tick near the end of the 64-bit range is timed without overflow and stops at the end
    // of the 32-bit millisecond range.
    TTempoMap map;
    // The second tempo sits a few ticks before the largest tick, so timing INT64_MAX crosses a
    // tempo change right at the edge of the range, while INT64_MAX / 2 is still inside the first
    // tempo.
    map.build({{0, 500000}, {INT64_MAX - 5, 1}}, 192);
    EXPECT_EQ(roundMs(map.msAt(INT64_MAX)), INT32_MAX);
    EXPECT_EQ(roundMs(map.msAt(INT64_MAX / 2)), INT32_MAX);
}

TEST(ChartBuilder, DelayIsSongIniElseOffsetNeverBoth)
{
    // A delay other than 0 wins outright: 2.0 s with delay 500 gives 500, not 2500. With delay 0 a
    // .chart falls back to its offset, so -0.1234 s becomes -123 ms, while a .mid ignores the
    // offset and stays at 0.
    struct {
        double offset;
        int delay;
        int format;
        int want;
    } cases[] = {
        {2.0, 2000, TEXT, 2000}, {2.0, 0, TEXT, 2000}, {2.0, 500, TEXT, 500}, {0, -250, TEXT, -250},
        {-0.1234, 0, TEXT, -123}, {0, 0, TEXT, 0},     {2.0, 0, MID, 0},      {0, 40, OLD, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " s, delay " + std::to_string(c.delay));
        TChartSource src = msSource(c.format, 480);
        src.offsetSeconds = c.offset;
        // Exactly ten notes, the fewest a list may have, so no padding is needed. The first is at
        // tick 0, which makes its built time equal to the shift itself.
        for (int k = 0; k < 10; k++)
            src.lists[EXPERT][GUITAR].notes.push_back({1000 * k, 0, G});
        src.sections.push_back({3000, "Verse"});
        src.lists[EXPERT][GUITAR].starPower.push_back({1000, 2000});
        TChartRules rules;
        rules.delayMs = c.delay;
        TTrackInfo chart;
        ASSERT_EQ(buildChart(src, rules, chart), CHART_BUILD_OK);
        ASSERT_NE(chart.difficulty[EXPERT].notes[GUITAR], nullptr);
        EXPECT_EQ(chart.difficulty[EXPERT].notes[GUITAR]->time, c.want);
        // The second note, the section and the phrase must move by the same amount as the first
        // note. Otherwise they would drift apart from the notes they belong to.
        EXPECT_EQ(chart.difficulty[EXPERT].notes[GUITAR]->next->time, 1000 + c.want);
        ASSERT_EQ(chart.sections.size(), 1u);
        EXPECT_EQ(chart.sections[0].time, 3000 + c.want);
        if (c.format != OLD) {
            ASSERT_EQ(chart.difficulty[EXPERT].starPower[GUITAR].size(), 1u);
            EXPECT_EQ(chart.difficulty[EXPERT].starPower[GUITAR][0].start, 1000 + c.want);
        }
    }
}

TEST(ChartBuilder, PhrasesSectionsAndShortLists)
{
    TChartSource src = msSource(TEXT, 192);
    TSourceList& guitar = src.lists[EXPERT][GUITAR];
    for (int k = 0; k < 12; k++)
        guitar.notes.push_back({100 * k, 0, k % 5});
    // Given in reverse order to show that phrases come out sorted by start. The phrase from 100 to
    // 100 has no length, yet it is kept, since its end counts as inside and a note stands on tick
    // 100.
    guitar.starPower = {{500, 700}, {100, 100}};
    guitar.solos = {{200, 900}};
    TSourceList& bass = src.lists[2][1];  // Hard Bass: 9 notes, dropped with its phrases
    bass.present = true;
    for (int k = 0; k < 9; k++)
        bass.notes.push_back({100 * k, 0, G});
    bass.starPower = {{0, 100}};
    src.sections = {{900, "Chorus"}, {0, "Intro"}};
    TTrackInfo chart;
    ASSERT_EQ(buildChart(src, TChartRules(), chart), CHART_BUILD_OK);

    const TDifficulty& expert = chart.difficulty[EXPERT];
    ASSERT_EQ(expert.starPower[GUITAR].size(), 2u);
    EXPECT_EQ(expert.starPower[GUITAR][0].start, 100);
    EXPECT_EQ(expert.starPower[GUITAR][0].end, 100);
    EXPECT_EQ(expert.starPower[GUITAR][1].start, 500);
    EXPECT_EQ(expert.starPower[GUITAR][1].end, 700);
    ASSERT_EQ(expert.solos[GUITAR].size(), 1u);
    EXPECT_EQ(expert.solos[GUITAR][0].end, 900);
    // A short list loses its notes and its phrases together, so no phrase is left without notes to
    // complete it.
    EXPECT_EQ(chart.difficulty[2].notes[1], nullptr);
    EXPECT_TRUE(chart.difficulty[2].starPower[1].empty());
    ASSERT_EQ(chart.sections.size(), 2u);
    EXPECT_EQ(chart.sections[0].name, "Intro");
    EXPECT_EQ(chart.sections[1].time, 900);
    bool warned = false;
    // Searches for the line instead of comparing the whole list, so other warnings may be present
    // in any order.
    for (const std::string& line : chart.warnings)
        warned = warned || line == "Hard Bass has only 9 notes; the game drops a part with fewer than 10";
    EXPECT_TRUE(warned);
}

// Beat lines: a 6/8 bar is six eighths (res / 2 ticks each), a change of signature starts a
// measure, and the lines run to the last note's end.
TEST(ChartBuilder, BeatLinesFollowTheTimeSignature)
{
    TChartSource src = msSource(TEXT, 192);
    // At resolution 192 an eighth is 96 ticks, so a 6/8 bar is 576 and the change at 1152 falls
    // exactly after two bars. From there a beat is a quarter of 192 ticks, two to the measure.
    src.signatures = {{0, 6, 8}, {1152, 2, 4}};
    for (int k = 0; k < 10; k++)
        src.lists[EXPERT][GUITAR].notes.push_back({100 * k, 0, G});
    // Ends at 1700, past its start at 1500. Lines at 1152, 1344 and 1536 fit before that end and
    // the next, at 1728, does not; if the sustain were not counted, the line at 1536 would be
    // missing.
    src.lists[EXPERT][GUITAR].notes.push_back({1500, 200, G});
    TTrackInfo chart;
    ASSERT_EQ(buildChart(src, TChartRules(), chart), CHART_BUILD_OK);
    std::vector<std::pair<int, bool>> got;
    for (const TBeatLine& b : chart.beats)
        got.push_back({b.time, b.measure});
    // Twelve eighths with a measure at 0 and 576, then three quarters with a measure at 1152 and
    // 1536. The count starts again at the signature change.
    std::vector<std::pair<int, bool>> want;
    for (int k = 0; k < 12; k++)
        want.push_back({96 * k, k % 6 == 0});
    for (int k = 0; k < 3; k++)
        want.push_back({1152 + 192 * k, k % 2 == 0});
    EXPECT_EQ(got, want);
}

// Charts whose tracks carry no known name keep the rules the game always had for them: times
// truncated to whole milliseconds, notes on one millisecond joined with the length of the first
// released, and the 200 ms hammer-on rule on milliseconds.
TEST(ChartBuilder, UnnamedMidiKeepsItsOldRules)
{
    TChartSource src;
    src.format = OLD;
    src.resolution = 480;
    src.tempos = {{0, 500000}};  // 480 ticks = 500 ms; 1 tick = 1.0417 ms
    TSourceList& list = src.lists[EXPERT][GUITAR];
    // Times here are ticks, not milliseconds, because this source sets its own tempo. The notes
    // make eleven rows once the first two join, enough to keep the list without padding, so the
    // whole list can be compared.
    list.notes = {
        {0, 480, G},    {0, 240, R},          // chord 0 ms, first released: 250 ms
        {960, 100, Y},  {961, 100, B},        // 1000 and 1001.04 ms: two notes
        {1152, 10, G},                        // 1200 ms: 199 ms after B, other lane: hammer-on
        {1344, 10, R},                        // 1400 ms: 200 ms after: strummed
        {1345, 10, G},                        // 1401.04 ms -> 1401: hammer-on
        {1920, 1, Y},                         // length 1.04 ms truncates to 1
        {2400, 0, G}, {2880, 0, G}, {3360, 0, G}, {3840, 0, G},
    };
    TChartRules rules;
    // The shift comes on top of the converted times: tick 961 is 1001.04 ms, truncated to 1001,
    // and lands at 901. The gaps between notes are unchanged by it.
    rules.delayMs = -100;
    TTrackInfo chart;
    ASSERT_EQ(buildChart(src, rules, chart), CHART_BUILD_OK);
    // Lengths are truncated as well: 100 ticks are 104.17 ms and give 104, 10 ticks give 10. The
    // blue note at 901 is a hammer-on because it comes 1 ms after yellow on another lane.
    std::vector<TNoteRow> want = {{-100, 3, 250, 1},  {900, 4, 104, 0},  {901, 8, 104, 2},
                                  {1100, 1, 10, 2},   {1300, 2, 10, 0},  {1301, 1, 10, 2},
                                  {1900, 4, 1, 0},    {2400, 1, 0, 0},   {2900, 1, 0, 0},
                                  {3400, 1, 0, 0},    {3900, 1, 0, 0}};
    EXPECT_EQ(rows(chart.difficulty[EXPERT].notes[GUITAR]), want);
}

TEST(ChartBuilder, BrokenSourcesGiveEmptyChartsNotCrashes)
{
    TTrackInfo chart;
    // No notes in any list. The result is a code of its own, distinct from the one for a bad
    // resolution below.
    TChartSource none;
    EXPECT_EQ(buildChart(none, TChartRules(), chart), CHART_BUILD_NOTHING);

    // Ten valid notes, so only the resolution of 0 can be the reason for refusing. The chart must
    // then hold no notes for this list.
    TChartSource zero = msSource(TEXT, 0);
    for (int k = 0; k < 10; k++)
        zero.lists[EXPERT][GUITAR].notes.push_back({k, 0, G});
    EXPECT_EQ(buildChart(zero, TChartRules(), chart), CHART_BUILD_BAD_RESOLUTION);
    EXPECT_EQ(chart.difficulty[EXPERT].notes[GUITAR], nullptr);

    // Notes near the end of the tick range, unknown lanes, negative ticks and lengths: kept in
    // range, bounded beat lines, strictly increasing times.
    TChartSource wild = msSource(TEXT, 1);
    TSourceList& list = wild.lists[EXPERT][GUITAR];
    // Start plus length would pass the end of the 64-bit range here, so the end of such a note
    // cannot come from a plain addition.
    for (int k = 0; k < 10; k++)
        list.notes.push_back({INT64_MAX - k, INT64_MAX, k % 5});
    // Lane 9 does not exist and the length is negative. If these notes were kept, the list would
    // have enough distinct times to survive, and the check for an empty list below would fail.
    for (int k = 0; k < 10; k++)
        list.notes.push_back({k, -5, 9});
    list.notes.push_back({-10, 0, G});
    list.starPower.push_back({INT64_MAX - 3, INT64_MAX});
    // With this denominator a beat is 4 / 2^30 of a tick, and the last note is near the end of the
    // range. Without a bound, the number of beat lines would exhaust memory.
    wild.signatures.push_back({0, 1, 1 << 30});
    ASSERT_EQ(buildChart(wild, TChartRules(), chart), CHART_BUILD_OK);
    EXPECT_LE(chart.beats.size(), 200000u);
    std::vector<TNoteRow> got = rows(chart.difficulty[EXPERT].notes[GUITAR]);
    EXPECT_TRUE(got.empty());  // all ten fall on the last millisecond: one note, list dropped
    EXPECT_FALSE(chart.warnings.empty());
}

TEST(ChartBuilder, OpenNotesAndTapsPlayInJudging)
{
    // An open note has an empty mask, so it matches only when no fret is held.
    TNote open{};
    open.frets = 0;
    EXPECT_TRUE(open.match(0));
    EXPECT_FALSE(open.match(1));
    TNote forcedChord{};
    // Being a hammer-on does not loosen a chord: mask 5 is green and yellow, and both a missing
    // fret (4) and an extra one (7) must fail.
    forcedChord.frets = 5;
    forcedChord.type = NOTE_HAMMER_ON;
    EXPECT_TRUE(forcedChord.match(5));
    EXPECT_FALSE(forcedChord.match(4));
    EXPECT_FALSE(forcedChord.match(7));
    TNote tap{};
    // A single yellow note. Holding green below it as well (4 | 1 = 5) still matches, which the
    // chord above does not allow for its extra fret.
    tap.frets = 4;
    tap.type = NOTE_TAP;
    EXPECT_TRUE(tap.fretOnly());
    EXPECT_TRUE(tap.match(4 | 1));
}

}  // namespace
