// The rules of a play as a value: a few frames of commands go into stepPlay, the events and the
// state come out. No device, no audio and no display take part.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "play/play.h"

namespace {

enum { G = 1, R = 2, Y = 4, B = 8, O = 16 };
const int EXPERT = 3, GUITAR = 0;

struct TNoteSpec {
    int time;
    int frets;
    int length;
    int type;
    std::vector<int> laneLengths;  // a chord whose notes end apart: each lane's own length

    TNoteSpec(int time, int frets, int length, int type, std::vector<int> laneLengths = {})
        : time(time), frets(frets), length(length), type(type), laneLengths(std::move(laneLengths))
    {
    }
};

// One frame: the song position and player 0's command.
struct TStep {
    int pos;
    int frets;
    bool strum;
    bool star;
};

// Expert Guitar of a chart made of the given notes, with its star phrases and solos.
void setList(TTrackInfo& chart, const std::vector<TNoteSpec>& notes)
{
    TNote** tail = &chart.difficulty[EXPERT].notes[GUITAR];
    for (const TNoteSpec& spec : notes) {
        TNote* note = new TNote();
        note->time = spec.time;
        note->frets = spec.frets;
        note->length = spec.length;
        note->type = spec.type;
        for (size_t k = 0; k < spec.laneLengths.size() && k < 5; k++)
            note->laneLength[k] = spec.laneLengths[k];
        note->endsApart = !spec.laneLengths.empty();
        *tail = note;
        tail = &note->next;
    }
}

TPlay startExpert(const TTrackInfo& chart, int qualityOn = 1)
{
    TPlayerSetup setup;
    setup.difficulty = EXPERT;  // the window W is 100 ms either side
    setup.instrument = GUITAR;
    int number = 0;
    TPlay play;
    startPlay(play, chart, &setup, &number, 1, qualityOn, 100, TTimeRange{INT32_MIN, INT32_MAX});
    return play;
}

// One letter per event: Hit, Miss, Overstrum, End of a sustain, Phrase complete, Star power on
// and off (s), solo Bonus, Failed, song over (X).
char eventLetter(int type)
{
    static const char letters[] = "HMOEPSsBFX";
    return type >= 0 && type < (int)sizeof letters - 1 ? letters[type] : '?';
}

// Steps the play through the frames; the letters of every event, sustain ends left out unless
// asked for.
std::string run(TPlay& play, const std::vector<TStep>& steps, bool sustainEnds)
{
    std::string letters;
    TPlayEvents events;
    for (const TStep& step : steps) {
        TPlayInput input;
        input.time = step.pos;
        input.songPos = step.pos;
        input.commandCount = 1;
        input.command[0].player = 0;
        input.command[0].frets = step.frets;
        input.command[0].strum = step.strum;
        input.command[0].starPower = step.star;
        stepPlay(play, input, events);
        for (const TPlayEvent& event : events)
            if (sustainEnds || event.type != PLAY_EVENT_SUSTAIN_END)
                letters += eventLetter(event.type);
    }
    return letters;
}

struct TPlayCase {
    const char* name;
    std::vector<TNoteSpec> notes;
    std::vector<TStep> steps;
    bool sustainEnds;
    std::string events;
    int score, streak, quality;
    std::vector<TTimeRange> phrases = {};
    std::vector<TTimeRange> solos = {};
};

TEST(PlayStep, FramesOfCommandsGiveTheEventsAndTheState)
{
    const TPlayCase cases[] = {
        {"a single, then a chord: the first hit scores 0, the second 50",
         {{1000, G, 0, NOTE_SINGLE}, {2000, G | R, 0, NOTE_CHORD}},
         {{1000, G, true, false}, {2000, G | R, true, false}, {2200, 0, false, false}},
         true, "HHEE", 50, 2, 510},
        {"a hammer-on after a miss is not taken by fretting; strummed, it is a hit",
         {{1000, G, 0, NOTE_SINGLE}, {1100, R, 0, NOTE_HAMMER_ON}, {3000, Y, 0, NOTE_SINGLE}},
         {{1150, R, false, false}, {1160, R, true, false}},
         false, "MH", 50, 1, 500 - 17 + 5},
        {"a tap is taken by fretting alone, without a streak",
         {{1000, R, 0, NOTE_TAP}, {3000, Y, 0, NOTE_SINGLE}},
         {{1000, R, false, false}},
         false, "H", 0, 1, 505},
        {"an open note is strummed with no fret; a fret ends its sustain",
         {{1000, 0, 0, NOTE_SINGLE}, {3000, Y, 0, NOTE_SINGLE}},
         {{1000, 0, true, false}, {1050, G, false, false}},
         true, "HE", 0, 1, 505},
        {"a held sustain earns a point per whole 15 ms after the first 50",
         {{1000, Y, 300, NOTE_SINGLE}, {3000, Y, 0, NOTE_SINGLE}},
         {{1000, Y, true, false}, {1200, Y, false, false}, {1500, 0, false, false}},
         true, "HE", 10, 1, 505},
        {"a chord whose notes end apart: green held on under two later notes",
         {{1000, G | R, 1000, NOTE_CHORD, {1000, 0, 0, 0, 0}},
          {1300, Y, 0, NOTE_SINGLE},
          {1600, B, 0, NOTE_SINGLE},
          {5000, O, 0, NOTE_SINGLE}},
         {{1000, G | R, true, false},
          {1100, G, false, false},
          {1300, G | Y, true, false},
          {1600, G | B, true, false},
          {1900, G, false, false},
          {2200, 0, false, false}},
         true, "HHHEEE", 0 + 3 + 50 + 13 + 50 + 20 + 20, 3, 515},
        {"two whole phrases fill half the bar; star power doubles the points, then runs out",
         {{1000, G, 0, NOTE_SINGLE},
          {2000, G, 0, NOTE_SINGLE},
          {3000, G, 0, NOTE_SINGLE},
          {4000, G, 0, NOTE_SINGLE}},
         {{1000, G, true, false},
          {2000, G, true, false},
          {2500, 0, false, true},
          {3000, G, true, false},
          {4000, G, true, false},
          {18500, 0, false, false}},
         false, "HPHPSHHs", 0 + 50 + 100 + 100, 4, 520,
         {{1000, 1000}, {2000, 2000}}},
        {"a solo with two of its three notes hit pays 100 for each when it is over",
         {{1000, G, 0, NOTE_SINGLE},
          {2000, G, 0, NOTE_SINGLE},
          {3000, G, 0, NOTE_SINGLE},
          {5000, G, 0, NOTE_SINGLE}},
         {{1000, G, true, false}, {2200, 0, false, false}, {3000, G, true, false}},
         false, "HMHB", 50 + 200, 1, 500 + 5 - 17 + 5,
         {},
         {{1000, 3000}}},
    };
    for (const TPlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setList(chart, c.notes);
        chart.difficulty[EXPERT].starPower[GUITAR] = c.phrases;
        chart.difficulty[EXPERT].solos[GUITAR] = c.solos;
        TPlay play = startExpert(chart);
        EXPECT_EQ(run(play, c.steps, c.sustainEnds), c.events);
        const TPlayerState& s = play.players[0].state;
        EXPECT_EQ(s.score, c.score);
        EXPECT_EQ(s.streak, c.streak);
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_EQ(play.badCommands, 0);
    }
}

// Thirty wrong strums on Expert empty the meter: the player fails with the thirtieth, strums
// no longer count, and as no player is left the song is over in the next frame.
TEST(PlayStep, APlayerWhoseMeterEmptiesFailsAndTheSongEnds)
{
    TTrackInfo chart;
    setList(chart, {{100000, G, 0, NOTE_SINGLE}});
    TPlay play = startExpert(chart);
    std::vector<TStep> steps;
    for (int k = 0; k < 31; k++)
        steps.push_back({1000 + 10 * k, G, true, false});
    std::string expected;
    for (int k = 0; k < 30; k++)
        expected += "OM";
    EXPECT_EQ(run(play, steps, false), expected + "FX");
    EXPECT_EQ(play.players[0].state.quality, 0);
    EXPECT_EQ(play.over, 1);
    EXPECT_EQ(playersAlive(play), 0);
}

// In practice the meter stays where it is; misses still break the streak.
TEST(PlayStep, WithoutTheMeterNobodyFails)
{
    TTrackInfo chart;
    setList(chart, {{100000, G, 0, NOTE_SINGLE}});
    TPlay play = startExpert(chart, 0);
    std::vector<TStep> steps;
    for (int k = 0; k < 40; k++)
        steps.push_back({1000 + 10 * k, G, true, false});
    EXPECT_EQ(run(play, steps, false).find('F'), std::string::npos);
    EXPECT_EQ(play.players[0].state.quality, QUALITY_START);
    EXPECT_EQ(play.over, 0);
}

// Commands the play cannot use are ignored and counted; what is usable of a frame is still
// judged, and nothing is read outside the play's players or notes.
TEST(PlayStep, BadCommandsAreIgnoredAndCounted)
{
    struct TCase {
        const char* name;
        std::vector<TPlayCommand> commands;
        int songPos;
        int bad;
        int hits;
    };
    auto command = [](int player, int frets, bool strum) {
        TPlayCommand c;
        c.player = player;
        c.frets = frets;
        c.strum = strum;
        return c;
    };
    const TCase cases[] = {
        {"a player past the set-up", {command(3, G, true)}, 1000, 1, 0},
        {"a negative player", {command(-1, G, true)}, 1000, 1, 0},
        {"lanes outside the neck: the lanes on it still play", {command(0, G | 0x7FE0, true)},
         1000, 1, 1},
        {"a second command for the same player", {command(0, G, true), command(0, R, true)},
         1000, 1, 1},
        {"time running backwards: the frame is judged at the last position",
         {command(0, G, true)}, 500, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setList(chart, {{1000, G, 0, NOTE_SINGLE}, {9000, G, 0, NOTE_SINGLE}});
        TPlay play = startExpert(chart);
        TPlayEvents events;
        TPlayInput first;
        first.songPos = 1000;
        stepPlay(play, first, events);  // a frame with no command: nothing happens
        TPlayInput input;
        input.songPos = c.songPos;
        input.commandCount = (int)c.commands.size();
        for (size_t k = 0; k < c.commands.size(); k++)
            input.command[k] = c.commands[k];
        stepPlay(play, input, events);
        EXPECT_EQ(play.badCommands, c.bad);
        int hits = 0;
        for (int32_t progress : play.players[0].progress)
            hits += progress != 0;
        EXPECT_EQ(hits, c.hits);
    }

    // More commands than players fit: the extra ones are counted, not read.
    TTrackInfo chart;
    setList(chart, {{1000, G, 0, NOTE_SINGLE}});
    TPlay play = startExpert(chart);
    TPlayInput input;
    input.songPos = 1000;
    input.commandCount = 99;
    TPlayEvents events;
    stepPlay(play, input, events);
    EXPECT_EQ(play.badCommands, 99 - 1);
}

// A song whose music ends while its chart goes on says so; one whose last note is still in the
// window at the end does not, nor one whose player failed.
TEST(PlayStep, TheMusicEndingBeforeTheChartIsKnown)
{
    struct TCase {
        const char* name;
        int endAt;
        int quality;
        bool outlasts;
    } cases[] = {
        {"notes a second past the end", 1000, 500, true},
        {"the last note inside the window", 1950, 500, false},
        {"every note judged", 2200, 500, false},
        {"a failed player", 1000, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setList(chart, {{500, G, 0, NOTE_SINGLE}, {2000, G, 0, NOTE_SINGLE}});
        TPlay play = startExpert(chart);
        play.players[0].state.quality = c.quality;
        TPlayInput input;
        input.songPos = c.endAt;
        input.songEnded = true;
        TPlayEvents events;
        stepPlay(play, input, events);
        EXPECT_EQ(play.over, 1);
        EXPECT_EQ(chartOutlastsMusic(play, play.players[0]), c.outlasts);
    }
}

// The play reads the chart and never writes it: two plays of one chart, one hitting and one
// missing, keep their own progress.
TEST(PlayStep, TwoPlaysOfOneChartKeepTheirOwnProgress)
{
    TTrackInfo chart;
    setList(chart, {{1000, G, 0, NOTE_SINGLE}, {9000, G, 0, NOTE_SINGLE}});
    TPlay hitting = startExpert(chart), missing = startExpert(chart);
    EXPECT_EQ(run(hitting, {{1000, G, true, false}}, false), "H");
    EXPECT_EQ(run(missing, {{1200, 0, false, false}}, false), "M");
    EXPECT_NE(hitting.players[0].progress[0], 0);
    EXPECT_EQ(missing.players[0].progress[0], 0);
}

}  // namespace
