// The best-path search against the rules themselves: small charts whose best activations are
// known by hand, and a brute force that plays every set of activation frames through stepPlay
// on small random charts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "chart/chart.h"
#include "play/play.h"
#include "play/play_autoplayer.h"
#include "play/play_path.h"

namespace {

enum { G = 1, R = 2, Y = 4 };
const int EXPERT = 3, GUITAR = 0;

struct TSpec {
    int time;
    int frets;
    int length;
    int type;
};

void setList(TTrackInfo& chart, const std::vector<TSpec>& notes,
             const std::vector<TTimeRange>& phrases)
{
    TNote** tail = &chart.difficulty[EXPERT].notes[GUITAR];
    for (const TSpec& spec : notes) {
        TNote* note = new TNote();
        note->time = spec.time;
        note->frets = spec.frets;
        note->length = spec.length;
        note->type = spec.type;
        for (int k = 0; k < 5; k++)
            note->laneLength[k] = (spec.frets & (1 << k)) ? spec.length : 0;
        *tail = note;
        tail = &note->next;
    }
    chart.difficulty[EXPERT].starPower[GUITAR] = phrases;
}

// Notes from `from` every `gap` ms, green and red by turns.
void addRun(std::vector<TSpec>& notes, int from, int gap, int count)
{
    for (int k = 0; k < count; k++)
        notes.push_back(TSpec{from + gap * k, k % 2 ? R : G, 0, NOTE_SINGLE});
}

int lastEnd(const TPlay& play)
{
    int end = INT_MIN;
    for (const TNote* note : play.players[0].notes)
        end = std::max(end, note->time + note->length);
    return end + 1000;
}

TPlay startExpert(const TTrackInfo& chart)
{
    TPlayerSetup setup;
    setup.difficulty = EXPERT;
    setup.instrument = GUITAR;
    TPlay play;
    startPlay(play, chart, &setup, nullptr, 1, 1, 100, TTimeRange{INT32_MIN, INT32_MAX});
    return play;
}

void step(TPlay& play, TPlayCommand command, int pos, TPlayEvents& events)
{
    TPlayInput input;
    input.time = pos;
    input.songPos = pos;
    input.commandCount = 1;
    input.command[0] = command;
    stepPlay(play, input, events);
}

// The auto-player's play, one frame a millisecond, pressing star power in the first frame at or
// after each of the times.
int playWith(const TTrackInfo& chart, const std::vector<int>& times)
{
    TPlay play = startExpert(chart);
    TAutoPlayer autoPlayer;
    TPlayEvents events;
    size_t next = 0;
    int end = lastEnd(play);
    for (int pos = play.players[0].notes[0]->time - 1000; pos <= end; pos++) {
        TPlayCommand command = autoPlayerCommand(autoPlayer, play, 0, pos);
        if (next < times.size() && pos >= times[next]) {
            command.starPower = true;
            next++;
        }
        step(play, command, pos, events);
    }
    return play.players[0].state.score;
}

// Every way of switching star power on in the candidate frames, each played to the end: the
// play is copied wherever pressing would switch it on, and both ways go on.
struct TBruteForce {
    const std::vector<char>* candidate;  // by frame, from `first`
    int first, end;
    int best = INT_MIN;
    int plays = 0;

    void explore(TPlay play, TAutoPlayer autoPlayer, int pos)
    {
        TPlayEvents events;
        for (; pos <= end; pos++) {
            TPlayCommand command = autoPlayerCommand(autoPlayer, play, 0, pos);
            if ((*candidate)[pos - first] && starPowerReady(play, 0)) {
                TPlay on = play;
                TPlayCommand press = command;
                press.starPower = true;
                step(on, press, pos, events);
                explore(on, autoPlayer, pos + 1);
            }
            step(play, command, pos, events);
        }
        plays++;
        best = std::max(best, play.players[0].state.score);
    }
};

int bruteForce(const TTrackInfo& chart, const TPathTimeline& timeline, int* plays)
{
    TPlay play = startExpert(chart);
    TBruteForce search;
    search.first = play.players[0].notes[0]->time - 1000;
    search.end = lastEnd(play);
    std::vector<char> candidate(search.end - search.first + 1, 0);
    for (const TPathEvent& e : timeline.events)
        candidate[e.pos - search.first] = 1;
    search.candidate = &candidate;
    search.explore(play, TAutoPlayer(), search.first);
    *plays = search.plays;
    return search.best;
}

std::vector<int> starts(const TBestPath& path)
{
    std::vector<int> times;
    for (const TPathActivation& a : path.activations)
        times.push_back(a.start);
    return times;
}

// The search's score is what its activations give when played, and what the brute force finds.
void expectExact(const TTrackInfo& chart, const TBestPath& path)
{
    EXPECT_EQ(playWith(chart, starts(path)), path.score);
    EXPECT_EQ(playWith(chart, {}), path.noStarPowerScore);
    TPathTimeline timeline;
    ASSERT_EQ(pathTimeline(chart, EXPERT, GUITAR, timeline), 0);
    int plays = 0;
    EXPECT_EQ(bruteForce(chart, timeline, &plays), path.score);
}

TEST(BestPath, KnownChartsAreSolvedAsByHand)
{
    // Two phrases, then sparse notes a second apart, then a dense passage of 80 notes 100 ms
    // apart from 30000: half a bar lasts 16 beats of 500 ms, all of the dense passage.
    std::vector<TSpec> dense;
    addRun(dense, 1000, 500, 4);
    addRun(dense, 3000, 1000, 18);
    addRun(dense, 30000, 100, 80);
    // The same phrases, then a long sustain at 10000: star power waits for it.
    std::vector<TSpec> sustain;
    addRun(sustain, 1000, 500, 4);
    addRun(sustain, 3000, 1000, 7);
    sustain.push_back(TSpec{10000, G, 8000, NOTE_SINGLE});
    addRun(sustain, 19000, 1000, 2);
    // The dense passage, and a third phrase on the last note: nothing is left to double.
    std::vector<TSpec> late = dense;
    addRun(late, 40000, 500, 2);
    struct TCase {
        const char* name;
        std::vector<TSpec> notes;
        std::vector<TTimeRange> phrases;
        std::vector<TPathActivation> activations;
        int phrasesUsed;
        int phrasesCompleted;
    } cases[] = {
        {"two phrases kept for the dense passage", dense, {{1000, 1500}, {2000, 2500}},
         {{30000, 38000}}, 2, 2},
        {"star power waits for the sustain", sustain, {{1000, 1500}, {2000, 2500}},
         {{10000, 18000}}, 2, 2},
        {"a phrase the song ends after", late, {{1000, 1500}, {2000, 2500}, {40500, 40500}},
         {{30000, 38000}}, 2, 3},
        {"a bar filled only by the last notes", std::vector<TSpec>(dense.begin(), dense.begin() + 4),
         {{1000, 1500}, {2000, 2500}}, {}, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setList(chart, c.notes, c.phrases);
        TBestPath path;
        ASSERT_EQ(findBestPath(chart, EXPERT, GUITAR, path), 0);
        ASSERT_EQ(path.activations.size(), c.activations.size());
        for (size_t k = 0; k < c.activations.size(); k++) {
            EXPECT_EQ(path.activations[k].start, c.activations[k].start);
            EXPECT_EQ(path.activations[k].end, c.activations[k].end);
        }
        EXPECT_EQ(path.phrasesUsed, c.phrasesUsed);
        EXPECT_EQ(path.phrases, c.phrasesCompleted);
        if (c.activations.empty())
            EXPECT_EQ(path.score, path.noStarPowerScore);
        else
            EXPECT_GT(path.score, path.noStarPowerScore);
        expectExact(chart, path);
    }
}

// A small random chart: singles, chords, hammer-ons and sustains at uneven gaps, phrases over
// some of them, and a tempo map that changes speed halfway.
void randomChart(std::mt19937& random, TTrackInfo& chart)
{
    std::vector<TSpec> notes;
    int time = 1000;
    int count = 16 + random() % 10;
    for (int k = 0; k < count; k++) {
        time += 60 + random() % 700;
        int frets = 1 << (random() % 3);
        int type = NOTE_SINGLE;
        int kind = random() % 6;
        if (kind == 0) {
            frets |= 1 << (3 + random() % 2);
            type = NOTE_CHORD;
        } else if (kind == 1 && k > 0 && notes.back().frets != frets) {
            type = NOTE_HAMMER_ON;
        }
        int length = random() % 3 == 0 ? (int)(random() % 1500) : 0;
        notes.push_back(TSpec{time, frets, length, type});
    }
    std::vector<TTimeRange> phrases;
    for (int k = 0; k + 1 < count; k += 2 + random() % 4)
        phrases.push_back(TTimeRange{notes[k].time, notes[k + (random() % 2)].time});
    setList(chart, notes, phrases);
    int beat = 300 + random() % 300;
    for (int t = 0; t < time + 3000; t += t < time / 2 ? beat : beat / 2)
        chart.beats.push_back(TBeatLine{t, false});
}

TEST(BestPath, EqualsABruteForceOverEveryActivationOnRandomCharts)
{
    std::mt19937 random(20261218);
    int withStarPower = 0;
    for (int c = 0; c < 12; c++) {
        SCOPED_TRACE(c);
        TTrackInfo chart;
        randomChart(random, chart);
        TBestPath path;
        ASSERT_EQ(findBestPath(chart, EXPERT, GUITAR, path), 0);
        TPathTimeline timeline;
        ASSERT_EQ(pathTimeline(chart, EXPERT, GUITAR, timeline), 0);
        int plays = 0;
        EXPECT_EQ(bruteForce(chart, timeline, &plays), path.score);
        EXPECT_EQ(playWith(chart, starts(path)), path.score);
        if (!path.activations.empty())
            withStarPower++;
    }
    EXPECT_GE(withStarPower, 6);  // the charts do call for star power
}

// Frames stepped over give the same events as the play of every millisecond.
TEST(BestPath, SteppingOverQuietFramesKeepsEveryEvent)
{
    std::mt19937 random(7);
    for (int c = 0; c < 8; c++) {
        SCOPED_TRACE(c);
        TTrackInfo chart;
        randomChart(random, chart);
        TPathTimeline stepped, every;
        ASSERT_EQ(pathTimeline(chart, EXPERT, GUITAR, stepped), 0);
        ASSERT_EQ(pathTimeline(chart, EXPERT, GUITAR, every, true), 0);
        EXPECT_EQ(stepped.score, every.score);
        ASSERT_EQ(stepped.events.size(), every.events.size());
        for (size_t k = 0; k < every.events.size(); k++) {
            EXPECT_EQ(stepped.events[k].pos, every.events[k].pos);
            EXPECT_EQ(stepped.events[k].points, every.events[k].points);
            EXPECT_EQ(stepped.events[k].phrases, every.events[k].phrases);
        }
    }
}

// Star power switched on only where the instrument's rule allows it: the search offers no
// other frame.
TEST(BestPath, OffersOnlyTheFramesTheActivationRuleAllows)
{
    std::vector<TSpec> notes;
    addRun(notes, 1000, 500, 4);
    addRun(notes, 3000, 1000, 18);
    addRun(notes, 30000, 100, 80);
    TTrackInfo chart;
    setList(chart, notes, {{1000, 1500}, {2000, 2500}});
    TPathRules rules;
    rules.mayActivate = [](const TPlayerPlay&, int pos, int, int) { return pos == 10000; };
    TBestPath path;
    ASSERT_EQ(findBestPath(chart, EXPERT, GUITAR, path, rules), 0);
    ASSERT_EQ(path.activations.size(), 1u);
    EXPECT_EQ(path.activations[0].start, 10000);
    EXPECT_EQ(playWith(chart, starts(path)), path.score);
}

// A drum list whose fill would switch star power on by itself: the search's play without star
// power must stay without it, so its score is that of a drummer who never switches it on.
TEST(BestPath, ADrumFillDoesNotSwitchStarPowerOnInThePlayWithoutIt)
{
    const int DRUM = 2;
    TTrackInfo chart;
    TNote** tail = &chart.difficulty[EXPERT].notes[DRUM];
    for (int k = 0; k < 40; k++) {
        TNote* note = new TNote();
        note->time = 1000 + 250 * k;
        note->frets = k % 2 ? 2 : 1;  // red pad and kick by turns
        *tail = note;
        tail = &note->next;
    }
    // Two phrases make star power ready; the fill after them ends on a note.
    chart.difficulty[EXPERT].starPower[DRUM] = {{1000, 1250}, {1500, 1750}};
    chart.difficulty[EXPERT].drumFills = {{4000, 4500}};

    TPlayerSetup setup;
    setup.difficulty = EXPERT;
    setup.instrument = DRUM;
    setup.drumStarButton = 1;  // nothing but the button switches it on, and it is never pressed
    TPlay play;
    startPlay(play, chart, &setup, nullptr, 1, 1, 100, TTimeRange{INT32_MIN, INT32_MAX});
    TAutoPlayer autoPlayer;
    TPlayEvents events;
    for (int pos = 0; pos <= lastEnd(play); pos++)
        step(play, autoPlayerCommand(autoPlayer, play, 0, pos), pos, events);
    ASSERT_EQ(play.players[0].state.activations, 0);

    TBestPath path;
    ASSERT_EQ(findBestPath(chart, EXPERT, DRUM, path), 0);
    EXPECT_EQ(path.noStarPowerScore, play.players[0].state.score);
    EXPECT_GT(path.score, path.noStarPowerScore);
}

TEST(BestPath, AChartWithoutTheListHasNoPath)
{
    TTrackInfo chart;
    TBestPath path;
    EXPECT_EQ(findBestPath(chart, EXPERT, GUITAR, path), -1);
    EXPECT_EQ(findBestPath(chart, 7, GUITAR, path), -1);
    EXPECT_EQ(path.score, 0);
}

}  // namespace
