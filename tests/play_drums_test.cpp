// Drums in a play: frames of strikes go into stepPlay, the events and the state come out. Pads
// and cymbals by kit, 2x kicks with and without Expert+, strikes on nothing, dynamics, rolls,
// and fills that switch star power on. No device, audio or display takes part.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "play/play.h"
#include "play/play_drums.h"

namespace {

const int EXPERT = 3, DRUM = INSTRUMENT_DRUM;
const int K = PAD_KICK, R = PAD_RED, Y = PAD_YELLOW, B = PAD_BLUE, G = PAD_GREEN,
          G5 = PAD_FIVE_GREEN;
const int IK = DRUM_IN_KICK, IR = DRUM_IN_RED, IYP = DRUM_IN_YELLOW_PAD, IBP = DRUM_IN_BLUE_PAD,
          IGP = DRUM_IN_GREEN_PAD, IYC = DRUM_IN_YELLOW_CYMBAL, IBC = DRUM_IN_BLUE_CYMBAL,
          IGC = DRUM_IN_GREEN_CYMBAL;

struct TDrumSpec {
    int time;
    int pads;
    int cymbals = 0;
    int accents = 0;
    int ghosts = 0;
    int doubleKick = 0;
};

// One frame: the song position, the inputs struck, one velocity for all of them (0: the kit
// reports none) and the star-power button.
struct TStrike {
    int pos;
    int hits;
    int velocity = 0;
    bool star = false;
};

void setDrums(TTrackInfo& chart, int kit, const std::vector<TDrumSpec>& notes)
{
    chart.drumKit = kit;
    TNote** tail = &chart.difficulty[EXPERT].notes[DRUM];
    for (const TDrumSpec& spec : notes) {
        TNote* note = new TNote();
        note->time = spec.time;
        note->frets = spec.pads;
        note->type = (spec.pads & (spec.pads - 1)) ? NOTE_CHORD : NOTE_SINGLE;
        note->cymbals = spec.cymbals;
        note->accents = spec.accents;
        note->ghosts = spec.ghosts;
        note->doubleKick = spec.doubleKick;
        *tail = note;
        tail = &note->next;
    }
}

TPlay startDrummer(const TTrackInfo& chart, int expertPlus = 0, int starButton = 0)
{
    TPlayerSetup setup;
    setup.difficulty = EXPERT;  // the window W is 100 ms either side
    setup.instrument = DRUM;
    setup.doubleKick = expertPlus;
    setup.drumStarButton = starButton;
    int number = 0;
    TPlay play;
    startPlay(play, chart, &setup, &number, 1, 1, 100, TTimeRange{INT32_MIN, INT32_MAX});
    return play;
}

// The letters of every event (Hit, Miss, Overstrum for a strike on nothing, Star power on).
std::string run(TPlay& play, const std::vector<TStrike>& strikes)
{
    static const char letters[] = "HMOEPSsBFX";
    std::string out;
    TPlayEvents events;
    for (const TStrike& s : strikes) {
        TPlayInput input;
        input.time = s.pos;
        input.songPos = s.pos;
        input.commandCount = 1;
        input.command[0].player = 0;
        input.command[0].drumHits = s.hits;
        input.command[0].starPower = s.star;
        for (int b = 0; b < DRUM_INPUTS; b++)
            input.command[0].velocity[b] = (unsigned char)s.velocity;
        stepPlay(play, input, events);
        for (const TPlayEvent& e : events)
            if (e.type != PLAY_EVENT_SUSTAIN_END)
                out += letters[e.type];
    }
    return out;
}

TEST(PlayDrums, PadsAndCymbalsByKit)
{
    struct TCase {
        const char* name;
        int kit;
        std::vector<TDrumSpec> notes;
        std::vector<TStrike> strikes;
        std::string events;
        int expertPlus;
        int notesPlayed;
    };
    const TCase cases[] = {
        {"four-lane: a pad or its cymbal alike; a chord struck over two frames is one hit",
         DRUM_KIT_FOUR, {{1000, Y}, {2000, B}, {3000, R | G}},
         {{1000, IYC}, {2000, IBP}, {2990, IR}, {3010, IGC}, {3300, 0}}, "HHH", 0, 3},
        {"pro: the cymbal wants the cymbal, the tom the pad",
         DRUM_KIT_PRO, {{1000, Y, Y}, {2000, Y}, {3000, G, G}},
         {{1000, IYC}, {2000, IYC}, {3000, IGP}, {3300, 0}}, "HOMOMMM", 0, 3},
        {"five-lane: orange from the green cymbal, green from the green pad; a kit without "
         "cymbals plays the orange on its green pad",
         DRUM_KIT_FIVE, {{1000, G}, {2000, G5}, {3000, G}, {4000, Y | B}},
         {{1000, IGC}, {2000, IGP}, {3000, IGP}, {4000, IYC | IBP}}, "HHHH", 0, 4},
        {"a strike on nothing is a miss", DRUM_KIT_FOUR, {{1000, R}, {2000, R}},
         {{1000, IR}, {1500, IR}, {2000, IR}}, "HOMH", 0, 2},
        {"without Expert+ a 2x kick is not played: the note alone is none, beside a pad only the "
         "pad is struck",
         DRUM_KIT_FOUR, {{1000, K, 0, 0, 0, 1}, {2000, K | R, 0, 0, 0, 1}, {3000, K}},
         {{1000, IK}, {2000, IR}, {3000, IK}}, "OMHH", 0, 2},
        {"with Expert+ the 2x kicks are notes", DRUM_KIT_FOUR,
         {{1000, K, 0, 0, 0, 1}, {2000, K | R, 0, 0, 0, 1}, {3000, K}},
         {{1000, IK}, {2000, IR}, {2010, IK}, {3000, IK}}, "HHH", 1, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setDrums(chart, c.kit, c.notes);
        TPlay play = startDrummer(chart, c.expertPlus);
        EXPECT_EQ((int)play.players[0].notes.size(), c.notesPlayed);
        EXPECT_EQ(run(play, c.strikes), c.events);
    }
}

TEST(PlayDrums, DynamicsEarnABonusOnlyWhereVelocityIsReported)
{
    struct TCase {
        const char* name;
        int velocity;
        int bonuses;
    };
    const TCase cases[] = {
        {"keys and buttons report none: plain hits, nothing gained or lost", 0, 0},
        {"struck hard: the accent earns, the ghost does not", 120, 1},
        {"struck softly: the ghost earns, the accent does not", 20, 1},
        {"struck in between: neither", 70, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setDrums(chart, DRUM_KIT_FOUR, {{1000, R}, {2000, R, 0, R}, {3000, Y, 0, 0, Y}});
        TPlay play = startDrummer(chart);
        EXPECT_EQ(run(play, {{1000, IR, c.velocity}, {2000, IR, c.velocity}, {3000, IYP, c.velocity}}),
                  "HHH");
        const TPlayerState& s = play.players[0].state;
        EXPECT_EQ(s.dynamicHits, c.bonuses);
        // Hits score 0, 50, 50 (the multiplier starts at 0); a bonus is 25 times 1.
        EXPECT_EQ(s.score, 100 + 25 * c.bonuses);
    }
}

TEST(PlayDrums, RollsScoreLikeSustainsWhileKeptGoing)
{
    TTrackInfo chart;
    setDrums(chart, DRUM_KIT_FOUR, {{0, R}, {1000, R}, {5000, Y}});
    chart.difficulty[EXPERT].drumRolls.push_back({1000, 1999, 1, R});
    TPlay play = startDrummer(chart);
    std::vector<TStrike> strikes = {{0, IR}};
    for (int pos = 1000; pos <= 1500; pos += 100)
        strikes.push_back({pos, IR});  // strikes inside the roll on no note are no misses
    strikes.push_back({1750, 0});      // 250 ms after the last strike: still going
    strikes.push_back({1990, 0});      // later: the roll scores nothing more
    EXPECT_EQ(run(play, strikes), "HH");
    // 0 and 50 for the notes, then one point per 15 ms from 1000 to 1750 (50 steps).
    EXPECT_EQ(play.players[0].state.score, 50 + 50);

    // A strike on another pad inside the roll is a strike on nothing.
    EXPECT_EQ(run(play, {{1995, IYP}}), "OM");
}

TEST(PlayDrums, FillsSwitchStarPowerOnWhenReady)
{
    struct TCase {
        const char* name;
        double energy;
        int starButton;
        std::vector<TStrike> strikes;
        std::string events;
        bool showsBefore;  // a fill shows at 500
    };
    const std::vector<TStrike> hitAll = {{1000, IR}, {1200, IR}, {1500, IYP}, {2000, IR}};
    const TCase cases[] = {
        {"ready: the fill's last note switches star power on", 0.5, 0, hitAll, "HHHSH", true},
        {"not ready: no fill, ordinary notes", 0.25, 0, hitAll, "HHHH", false},
        {"missing the last note of the fill: no star power",
         0.5, 0, {{1000, IR}, {1200, IR}, {2000, IR}}, "HHMH", true},
        {"the star-power button setting: fills are ordinary notes and the button works",
         0.5, 1, {{1000, IR}, {1200, IR}, {1500, IYP}, {2000, IR, 0, true}}, "HHHSH", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTrackInfo chart;
        setDrums(chart, DRUM_KIT_FOUR, {{1000, R}, {1200, R}, {1500, Y}, {2000, R}});
        chart.difficulty[EXPERT].drumFills.push_back({1000, 1500});
        TPlay play = startDrummer(chart, 0, c.starButton);
        play.players[0].state.starEnergy = c.energy;
        TTimeRange fill;
        EXPECT_EQ(drumFillShowing(play, play.players[0], 500, &fill), c.showsBefore);
        EXPECT_EQ(run(play, c.strikes), c.events);
    }
}

TEST(PlayDrums, ListsWithoutFillsGetOneEveryFourthMeasure)
{
    // 4/4 at 120 BPM: a measure every 2000 ms. Star power is ready from 0 (measure 0), so the
    // fill covers the second half of measure 4: 9000 to 9999.
    TTrackInfo chart;
    for (int beat = 0; beat < 48; beat++)
        chart.beats.push_back({beat * 500, beat % 4 == 0});
    setDrums(chart, DRUM_KIT_FOUR, {{100, R}, {8900, R}, {9500, R}, {9900, Y}, {12000, R}});
    TPlay play = startDrummer(chart);
    play.players[0].state.starEnergy = 0.5;
    EXPECT_EQ(run(play, {{100, IR}}), "H");
    TTimeRange fill;
    ASSERT_TRUE(drumFillShowing(play, play.players[0], 100, &fill));
    EXPECT_EQ(fill.start, 9000);
    EXPECT_EQ(fill.end, 9999);
    EXPECT_EQ(run(play, {{8900, IR}, {9500, IR}, {9900, IYP}, {12000, IR}}), "HHHSH");
}

TEST(PlayDrums, BadDrumInputsAreCountedAndIgnored)
{
    TTrackInfo chart;
    setDrums(chart, DRUM_KIT_FOUR, {{1000, R}});
    TPlay play = startDrummer(chart);
    EXPECT_EQ(run(play, {{1000, IR | (1 << 12)}}), "H");
    EXPECT_EQ(play.badCommands, 1);
}

}  // namespace
