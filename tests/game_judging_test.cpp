// Note judging, frame by frame: button words go through the scripted device and become the
// player's command, the song position is set on a test stream, and stepPlay runs one frame of a
// one-player play whose events are sounded as in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "audio/play_clock.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "game/solo.h"
#include "player/player.h"
#include "game/play_effects.h"
#include "game/play_input.h"
#include "play/play_star.h"
#include "play/play_solo.h"
#include "game/stars.h"
#include "support/audio_state.h"
#include "support/scripted_device.h"
#include "support/test_stream.h"

namespace {

const uint32_t STRUM = 1u << WIZ_BUTTON_STRUM_DOWN;
enum { GREEN = 1, RED = 2, YELLOW = 4, BLUE = 8, ORANGE = 16 };

struct TNoteSpec {
    int time;
    int frets;
    int length;
    int type;
};

bool anyVoicePlaying(const TSFX* voices, int count)
{
    for (int i = 0; i < count; i++)
        if (voices[i].playPos >= 0)
            return true;
    return false;
}

void silenceVoices(TSFX* voices, int count)
{
    for (int i = 0; i < count; i++)
        voices[i].playPos = -1;
}

class Judging : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = installScriptedDevice();
        resetAudioState();
        currentAudioProvider.store(&stream);
        setPlayClockLatency(0);
        setCalibrationOffset(0);
        perPlayerQuality = 1;
        startPlayer(3, 0, 0);
    }
    void TearDown() override
    {
        currentAudioProvider.store(nullAudioProvider);
        setCalibrationOffset(0);
        freeNoteList(list);
        track.reset();
        perPlayerQuality = 0;
    }

    // A fresh player at the start of a song on the test's list. Star phrases and solos are the
    // chart's (track) of Easy Guitar.
    void startPlayer(int difficulty, int hyperspeed, int precision)
    {
        setup = TPlayerSetup();
        setup.difficulty = difficulty;
        setup.hyperspeed = hyperspeed;
        setup.precisionMode = precision;
        setup.instrument = 1;  // the bass stem, so a mute is not the default stem 0
        restart();
    }

    void restart()
    {
        play = TPlay();
        play.playerCount = 1;
        play.qualityOn = perPlayerQuality;
        play.speedPercent = playSpeed();
        play.beats = &track.beats;
        TPlayerPlay& pp = play.players[0];
        pp.setup = setup;
        pp.notes.clear();
        for (TNote* n = list; n; n = n->next)
            pp.notes.push_back(n);
        pp.progress.assign(pp.notes.size(), 0);
        pp.starPhrases = &track.difficulty[0].starPower[0];
        pp.solos = &track.difficulty[0].solos[0];
        pp.state.visibleTime = visibleTimeFor(setup.difficulty, setup.hyperspeed);
    }

    void setChart(const std::vector<TNoteSpec>& notes)
    {
        freeNoteList(list);
        TNote** tail = &list;
        for (const TNoteSpec& spec : notes) {
            TNote* note = new TNote();
            note->time = spec.time;
            note->frets = spec.frets;
            note->length = spec.length;
            note->type = spec.type;
            *tail = note;
            tail = &note->next;
        }
        restart();
    }

    TNote* note(int index)
    {
        TNote* n = list;
        for (int i = 0; i < index && n; i++)
            n = n->next;
        return n;
    }

    TPlayerState& st() { return play.players[0].state; }
    int32_t& progress(int i) { return play.players[0].progress.at(i); }

    // One judged frame with these device buttons held at stream position pos. Judging reads the
    // play clock, as in the play loop; the frames here jump about, so each starts a clock afresh
    // (without audio blocks the clock is the stream's position minus the calibration offset).
    void frame(uint32_t buttons, int pos)
    {
        device->press({buttons});
        updateInputs(0);
        stream.setPosition(pos);
        resetPlayClock();
        TPlayInput input;
        input.time = frameTime();
        input.songPos = updatePlayClock();
        input.commandCount = 1;
        input.command[0] = commandFromInput(0, 0);
        stepPlay(play, input, events);
        playEventEffects(play, events);
    }

    // A strum with these frets at pos: the strum is first released (without judging), so the
    // judged frame sees a new press.
    void strum(int frets, int pos)
    {
        device->press({fretButtons(frets)});
        updateInputs(0);
        frame(fretButtons(frets) | STRUM, pos);
    }

    // Hits the notes from index `from` on, each strummed exactly at its time.
    void hitInTime(int from, int count)
    {
        for (int i = from; i < from + count; i++)
            strum(note(i)->frets, note(i)->time);
    }

    TPlayerSetup setup;
    TPlay play;
    TPlayEvents events;
    TScriptedBackend* device = nullptr;
    TTestStream stream;  // the current provider while a test runs
    TNote* list = nullptr;
};

// Green notes one second apart, so each strum is judged on its own.
std::vector<TNoteSpec> evenNotes(int count)
{
    std::vector<TNoteSpec> notes;
    for (int i = 0; i < count; i++)
        notes.push_back({1000 + 1000 * i, GREEN, 0, NOTE_SINGLE});
    return notes;
}

TEST_F(Judging, ScoreStreakAndMultiplierFollowTheHitsInARow)
{
    setChart(evenNotes(35));
    struct Step {
        int hits;  // hits in a row so far
        int score, multiplier;
    };
    // Each hit is worth 50 times the multiplier before it: 0 for the first, then 50 until the
    // 10th has raised it to 2, 100 until the 20th, 150 until the 30th, then 200.
    const Step steps[] = {
        {1, 0, 1}, {2, 50, 1}, {9, 400, 1}, {10, 450, 2}, {11, 550, 2}, {19, 1350, 2},
        {20, 1450, 3}, {29, 2800, 3}, {30, 2950, 4}, {31, 3150, 4}, {35, 3950, 4},
    };
    int done = 0;
    for (const Step& step : steps) {
        hitInTime(done, step.hits - done);
        done = step.hits;
        EXPECT_EQ(st().score, step.score) << "after hit " << step.hits;
        EXPECT_EQ(st().multiplier, step.multiplier) << "after hit " << step.hits;
        EXPECT_EQ(st().streak, step.hits);
        EXPECT_EQ(st().bestStreak, step.hits);
    }
    EXPECT_EQ(st().quality, 500 + 35 * 5);
    EXPECT_EQ(progress(34), 50);
    EXPECT_EQ(st().heldNote, 34);
    EXPECT_EQ(st().nextNote, 35);
}

TEST_F(Judging, AMissResetsStreakAndMultiplierAndMutesTheStemUntilTheNextHit)
{
    setChart(evenNotes(14));
    hitInTime(0, 12);
    ASSERT_EQ(st().multiplier, 2);
    int score = st().score;
    int quality = st().quality;

    frame(0, note(12)->time + 101);  // note 12 passes unplayed
    EXPECT_EQ(st().streak, 0);
    EXPECT_EQ(st().multiplier, 1);
    EXPECT_EQ(st().bestStreak, 12);
    EXPECT_EQ(st().quality, quality - 17);
    EXPECT_FALSE(stream.stemEnabled(1));
    EXPECT_TRUE(stream.stemEnabled(0));
    EXPECT_EQ(progress(12), 0);
    EXPECT_EQ(st().nextNote, 13);

    hitInTime(13, 1);
    EXPECT_EQ(st().score, score + 50);
    EXPECT_EQ(st().streak, 1);
    EXPECT_TRUE(stream.stemEnabled(1));
}

TEST_F(Judging, HeldFretsMatchSinglesWithLowerFretsDownAndChordsExactly)
{
    struct Case {
        int noteFrets, type, held;
        bool hit;
    };
    const Case cases[] = {
        {GREEN, NOTE_SINGLE, GREEN, true},
        {GREEN, NOTE_SINGLE, GREEN | RED, false},  // a higher fret down too
        {RED, NOTE_SINGLE, GREEN | RED, true},     // a lower fret may stay down
        {YELLOW, NOTE_SINGLE, GREEN | RED | YELLOW, true},
        {RED, NOTE_SINGLE, RED | YELLOW, false},
        {ORANGE, NOTE_HAMMER_ON, GREEN | BLUE | ORANGE, true},
        {BLUE, NOTE_SINGLE, 0, false},
        {GREEN | RED, NOTE_CHORD, GREEN | RED, true},
        {GREEN | RED, NOTE_CHORD, GREEN | RED | YELLOW, false},
        {GREEN | RED, NOTE_CHORD, RED, false},
        {RED | BLUE, NOTE_CHORD, GREEN | RED | BLUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "note " << c.noteFrets << " held " << c.held);
        setChart({{1000, c.noteFrets, 0, c.type}});
        startPlayer(3, 0, 0);
        EXPECT_EQ(note(0)->match(c.held), c.hit);
        silenceVoices(errorSound, 6);
        strum(c.held, 1000);
        EXPECT_EQ(progress(0), c.hit ? 50 : 0);
        EXPECT_EQ(st().streak, c.hit ? 1 : 0);
        EXPECT_EQ(st().quality, c.hit ? 505 : 483);  // a wrong strum costs like a miss
        EXPECT_EQ(anyVoicePlaying(errorSound, 6), !c.hit);
    }
}

TEST_F(Judging, TheWindowEdgesAreExact)
{
    enum Outcome { HIT, WRONG_STRUM, PASSED, WAITING };
    struct Case {
        int difficulty, hyperspeed, precision;
        int ahead;  // note time minus position
        bool strummed;
        Outcome outcome;
    };
    const Case cases[] = {
        // Expert: W = 100.0
        {3, 0, 0, 100, true, WRONG_STRUM},  // d equal to W is not yet hittable
        {3, 0, 0, 99, true, HIT},
        {3, 0, 0, -100, true, HIT},          // d equal to -W still is
        {3, 0, 0, -100, false, WAITING},     // and has not passed
        {3, 0, 0, -101, false, PASSED},
        // Easy: W = 250.0
        {0, 0, 0, 250, true, WRONG_STRUM},
        {0, 0, 0, 249, true, HIT},
        {0, 0, 0, -250, false, WAITING},
        {0, 0, 0, -251, false, PASSED},
        // Easy at hyperspeed 5 with precision: 1250 ms visible, W = 62.5
        {0, 5, 1, 63, true, WRONG_STRUM},
        {0, 5, 1, 62, true, HIT},
        {0, 5, 1, -62, false, WAITING},
        {0, 5, 1, -63, false, PASSED},
        // Hard at hyperspeed 4 with precision: 900 ms visible, W = 45.0
        {2, 4, 1, 45, true, WRONG_STRUM},
        {2, 4, 1, -45, true, HIT},
        {2, 4, 1, -46, false, PASSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " hyperspeed "
                                        << c.hyperspeed << " precision " << c.precision << " d "
                                        << c.ahead);
        setChart({{5000, RED, 0, NOTE_SINGLE}, {9000, RED, 0, NOTE_SINGLE}});
        startPlayer(c.difficulty, c.hyperspeed, c.precision);
        if (c.strummed)
            strum(RED, 5000 - c.ahead);
        else
            frame(fretButtons(RED), 5000 - c.ahead);
        bool missed = st().quality < 500;
        EXPECT_EQ(progress(0) != 0, c.outcome == HIT);
        EXPECT_EQ(missed, c.outcome == WRONG_STRUM || c.outcome == PASSED);
        EXPECT_EQ(st().nextNote, c.outcome == HIT || c.outcome == PASSED ? 1 : 0);
    }
}

// The calibration offset moves the judging by exactly its amount: with +30 ms a strum made 30 ms
// after a note's time is on time (its first sustain point comes 65 ms after the strum, not
// 35), and both window edges move 30 ms later.
TEST_F(Judging, CalibrationOffsetShiftsJudgingByItsAmount)
{
    enum Outcome { HIT, WRONG_STRUM, PASSED };
    struct Case {
        int late;  // stream position minus the note's time, less the offset
        bool strummed;
        Outcome outcome;
    };
    const Case cases[] = {
        {-100, true, WRONG_STRUM}, {-99, true, HIT}, {100, true, HIT}, {101, false, PASSED},
    };
    for (int offset : {0, 30, -45}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " late " << c.late);
            setCalibrationOffset(offset);
            setChart({{5000, RED, 0, NOTE_SINGLE}, {9000, RED, 0, NOTE_SINGLE}});
            startPlayer(3, 0, 0);  // Expert: W = 100
            if (c.strummed)
                strum(RED, 5000 + offset + c.late);
            else
                frame(fretButtons(RED), 5000 + offset + c.late);
            EXPECT_EQ(progress(0) != 0, c.outcome == HIT);
            EXPECT_EQ(st().quality < 500, c.outcome != HIT);
        }

        SCOPED_TRACE(testing::Message() << "sustain with offset " << offset);
        setCalibrationOffset(offset);
        setChart({{1000, YELLOW, 1000, NOTE_SINGLE}, {9000, GREEN, 0, NOTE_SINGLE}});
        startPlayer(3, 0, 0);
        strum(YELLOW, 1000 + offset);
        frame(fretButtons(YELLOW), 1000 + offset + 64);
        EXPECT_EQ(st().score, 0);
        frame(fretButtons(YELLOW), 1000 + offset + 65);
        EXPECT_EQ(st().score, 1);
        EXPECT_EQ(progress(0), 65);
    }
}

TEST_F(Judging, SkippingEarlierNotesCostsExactlyOneMiss)
{
    for (int skipped : {1, 3}) {
        SCOPED_TRACE(testing::Message() << skipped << " skipped");
        std::vector<TNoteSpec> notes;
        for (int i = 0; i < skipped; i++)
            notes.push_back({1000 + 20 * i, GREEN, 0, NOTE_SINGLE});
        notes.push_back({1000 + 20 * skipped, BLUE, 0, NOTE_SINGLE});
        notes.push_back({3000, GREEN, 0, NOTE_SINGLE});
        setChart(notes);
        startPlayer(3, 0, 0);
        strum(BLUE, 1000);
        EXPECT_EQ(st().quality, 500 - 17 + 5);
        EXPECT_EQ(st().streak, 1);
        EXPECT_EQ(progress(skipped), 50);
        EXPECT_EQ(st().nextNote, skipped + 1);
        // The skipped notes stay unhit and do not count again once they are long gone.
        frame(fretButtons(BLUE), 1500);
        EXPECT_EQ(st().quality, 488);
        for (int i = 0; i < skipped; i++)
            EXPECT_EQ(progress(i), 0);
    }
}

TEST_F(Judging, HammerOnsAreFrettedWithAStreakAndStrummedWithout)
{
    // A single, then a red hammer-on at 2000.
    setChart({{1000, GREEN, 0, NOTE_SINGLE},
              {2000, RED, 0, NOTE_HAMMER_ON},
              {4000, GREEN, 0, NOTE_SINGLE}});

    // With a streak, holding red hits it as soon as it enters the window.
    hitInTime(0, 1);
    frame(fretButtons(RED), 1900);
    EXPECT_EQ(progress(1), 0);
    frame(fretButtons(RED), 1901);
    EXPECT_EQ(progress(1), 50);
    EXPECT_EQ(st().streak, 2);
    // A strum on it afterwards, anywhere within its window, costs nothing.
    for (int pos : {1950, 2000, 2099}) {
        silenceVoices(errorSound, 6);
        strum(RED, pos);
        EXPECT_EQ(st().streak, 2) << pos;
        EXPECT_EQ(st().quality, 510) << pos;
        EXPECT_FALSE(anyVoicePlaying(errorSound, 6)) << pos;
    }
    // Beyond the window the same strum is wrong.
    strum(RED, 2101);
    EXPECT_EQ(st().streak, 0);
    EXPECT_TRUE(anyVoicePlaying(errorSound, 6));

    // With no streak, fretting alone does nothing; the strum plays it.
    setChart({{1000, GREEN, 0, NOTE_SINGLE}, {2000, RED, 0, NOTE_HAMMER_ON}});
    startPlayer(3, 0, 0);
    frame(fretButtons(GREEN), 1101);  // the single passes: a miss, streak 0
    ASSERT_EQ(st().streak, 0);
    frame(fretButtons(RED), 2000);
    EXPECT_EQ(progress(1), 0);
    strum(RED, 2010);
    EXPECT_EQ(progress(1), 50);
    EXPECT_EQ(st().streak, 1);
}

// Open notes want every fret let go: strummed like a single, or, as a hammer-on or tap, taken by
// letting go alone. Taps are taken by fretting alone with or without a streak.
TEST_F(Judging, OpenNotesAndTapsByTheirRules)
{
    enum { NONE = 0 };
    struct Case {
        const char* name;
        int frets, type;
        int streak;  // before the note
        int held;    // frets held in the frame at the note's time
        bool strummed;
        bool hit;
        bool penalty;  // a miss (wrong strum) was counted
    };
    const Case cases[] = {
        {"open strummed with nothing held", NONE, NOTE_SINGLE, 0, NONE, true, true, false},
        {"open strummed with a fret down", NONE, NOTE_SINGLE, 0, GREEN, true, false, true},
        {"open not strummed", NONE, NOTE_SINGLE, 3, NONE, false, false, false},
        {"open hammer-on let go with a streak", NONE, NOTE_HAMMER_ON, 3, NONE, false, true, false},
        {"open hammer-on with a fret still down", NONE, NOTE_HAMMER_ON, 3, RED, false, false, false},
        {"open hammer-on without a streak", NONE, NOTE_HAMMER_ON, 0, NONE, false, false, false},
        {"open hammer-on strummed without a streak", NONE, NOTE_HAMMER_ON, 0, NONE, true, true, false},
        {"open tap let go without a streak", NONE, NOTE_TAP, 0, NONE, false, true, false},
        {"tap fretted without a streak", RED, NOTE_TAP, 0, RED, false, true, false},
        {"tap fretted with a streak", RED, NOTE_TAP, 4, RED, false, true, false},
        {"tap with a lower fret down", RED, NOTE_TAP, 0, GREEN | RED, false, true, false},
        {"tap with a higher fret down", RED, NOTE_TAP, 0, RED | BLUE, false, false, false},
        {"tap on another fret", RED, NOTE_TAP, 0, GREEN, false, false, false},
        {"tap chord fretted", RED | YELLOW, NOTE_TAP, 0, RED | YELLOW, false, true, false},
        {"tap strummed", BLUE, NOTE_TAP, 0, BLUE, true, true, false},
        {"hammer-on fretted without a streak", RED, NOTE_HAMMER_ON, 0, RED, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setChart({{2000, c.frets, 0, c.type}, {9000, GREEN, 0, NOTE_SINGLE}});
        startPlayer(3, 0, 0);
        st().streak = c.streak;
        st().multiplier = 1;
        silenceVoices(errorSound, 6);
        if (c.strummed)
            strum(c.held, 2000);
        else
            frame(fretButtons(c.held), 2000);
        EXPECT_EQ(progress(0) != 0, c.hit);
        EXPECT_EQ(st().streak, c.hit ? c.streak + 1 : (c.penalty ? 0 : c.streak));
        EXPECT_EQ(st().quality, 500 + (c.hit ? 5 : 0) - (c.penalty ? 17 : 0));
        EXPECT_EQ(anyVoicePlaying(errorSound, 6), c.penalty);
        // Fretted or let go, the note was taken without a strum: strumming it afterwards
        // within its window costs nothing.
        if (c.hit && !c.strummed) {
            strum(c.held, 2050);
            EXPECT_EQ(st().quality, 505);
            EXPECT_FALSE(anyVoicePlaying(errorSound, 6));
        }
    }
}

TEST_F(Judging, AnOpenSustainIsHeldWithEveryFretLetGo)
{
    setChart({{1000, 0, 1000, NOTE_SINGLE}, {9000, GREEN, 0, NOTE_SINGLE}});
    strum(0, 1000);
    ASSERT_EQ(progress(0), 50);
    frame(0, 1350);  // (350 - 50) / 15 = 20 points at multiplier 1
    EXPECT_EQ(st().score, 20);
    frame(fretButtons(YELLOW), 1400);  // a fret down ends it
    EXPECT_EQ(st().heldNote, -1);
    frame(0, 1600);
    EXPECT_EQ(st().score, 20);
}

TEST_F(Judging, TheAutoPlayerPlaysOpenNotesAndTapsWithoutAMistake)
{
    // From no streak: an open note strummed, an open hammer-on let go, a tap fretted, an open
    // sustain, a chord, a tap right after it, an open tap.
    setChart({{1000, 0, 0, NOTE_SINGLE},
              {1200, 0, 0, NOTE_HAMMER_ON},
              {1400, BLUE, 0, NOTE_TAP},
              {1700, 0, 400, NOTE_SINGLE},
              {2300, GREEN | RED, 0, NOTE_CHORD},
              {2400, ORANGE, 0, NOTE_TAP},
              {2600, 0, 0, NOTE_TAP},
              {3000, YELLOW, 0, NOTE_SINGLE}});
    resetAutoPlayer();
    silenceVoices(errorSound, 6);
    for (int pos = 800; pos <= 3300; pos += 10)
        frame(commandButtons(autoPlayerCommand(play, 0, pos)), pos);
    for (int i = 0; i < 8; i++)
        EXPECT_NE(progress(i), 0) << i;
    EXPECT_EQ(st().bestStreak, 8);
    EXPECT_EQ(st().quality, 500 + 8 * 5);
    EXPECT_FALSE(anyVoicePlaying(errorSound, 6));
    // The open sustain was held to its end: (400 - 50) / 15 = 23 steps at multiplier 1.
    EXPECT_EQ(progress(3), 50 + 15 * 23);
}

TEST_F(Judging, HeldNotesEarnAPointPerWhole15Milliseconds)
{
    struct Case {
        int difficulty, length;
        int heldUntil;  // last frame (ms after the note's time, 1 ms frames) with its frets down
        int points;
    };
    const Case cases[] = {
        {0, 0, 400, 13},      // no tail on Easy: scored while less than W = 250 after its time
        {3, 0, 400, 3},       // Expert: (99 - 50) / 15
        {3, 1000, 2000, 69},  // held past its end: up to 1099, (1099 - 50) / 15
        {3, 1000, 490, 29},   // released early: (490 - 50) / 15
        {3, 64, 64, 0},       // a sustain of 64 ms earns nothing
        {3, 65, 65, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " length " << c.length
                                        << " held until " << c.heldUntil);
        setChart({{1000, YELLOW, c.length, NOTE_SINGLE}, {9000, GREEN, 0, NOTE_SINGLE}});
        startPlayer(c.difficulty, 0, 0);
        strum(YELLOW, 1000);
        ASSERT_EQ(st().score, 0);  // the first hit is worth nothing
        for (int e = 1; e <= c.heldUntil; e++)
            frame(fretButtons(YELLOW), 1000 + e);
        frame(0, 1000 + c.heldUntil + 1);  // let go
        EXPECT_EQ(st().score, c.points);
        EXPECT_EQ(progress(0), 50 + 15 * c.points);
        EXPECT_EQ(st().heldNote, -1);
    }
}

TEST_F(Judging, SustainPointsUseTheMultiplierAndEndOnOtherFrets)
{
    setChart(evenNotes(12));
    note(11)->length = 500;
    hitInTime(0, 12);
    ASSERT_EQ(st().multiplier, 2);
    int score = st().score;
    // 200 ms held: (200 - 50) / 15 = 10 steps of 2 points; then yellow ends the sustain.
    frame(fretButtons(GREEN), note(11)->time + 200);
    EXPECT_EQ(st().score, score + 20);
    frame(fretButtons(YELLOW), note(11)->time + 300);
    EXPECT_EQ(st().heldNote, -1);
    frame(fretButtons(GREEN), note(11)->time + 400);
    EXPECT_EQ(st().score, score + 20);
}

TEST_F(Judging, EveryFiftiethHitInARowShowsTheStreakMessage)
{
    setChart(evenNotes(100));
    device->timeMs = 70000;
    device->frameMs = 1;
    hitInTime(0, 49);
    EXPECT_EQ(st().messageTime, -1);
    hitInTime(49, 1);
    EXPECT_STREQ(st().message, "50 Streak!");
    int shownAt = st().messageTime;
    EXPECT_GE(shownAt, 70000);
    hitInTime(50, 49);
    EXPECT_EQ(st().messageTime, shownAt);
    hitInTime(99, 1);
    EXPECT_STREQ(st().message, "100 Streak!");
    EXPECT_GT(st().messageTime, shownAt);
}

TEST_F(Judging, QualityIsClampedAndAFailedPlayerIsLeftAlone)
{
    // Easy at 995: a hit gives 9 but the meter stops at 1000.
    setChart(evenNotes(3));
    startPlayer(0, 0, 0);
    st().quality = 995;
    hitInTime(0, 1);
    EXPECT_EQ(st().quality, 1000);

    // Expert at 10: one miss fails the player with one failure sound.
    setChart(evenNotes(3));
    startPlayer(3, 0, 0);
    st().quality = 10;
    silenceVoices(suckSound, 5);
    frame(0, 1101);
    EXPECT_EQ(st().quality, 0);
    EXPECT_TRUE(anyVoicePlaying(suckSound, 5));

    // From then on nothing changes the meter and no sound plays: strums are ignored, passing
    // notes are no misses, fretting earns nothing.
    silenceVoices(suckSound, 5);
    silenceVoices(errorSound, 6);
    st().streak = 5;  // even with a streak the strum does nothing
    strum(GREEN, 2000);
    frame(0, 2500);
    strum(ORANGE, 3000);
    frame(0, 3200);
    EXPECT_EQ(st().quality, 0);
    EXPECT_EQ(st().streak, 5);
    EXPECT_EQ(progress(1), 0);
    EXPECT_EQ(st().nextNote, 3);  // the position still moves on
    EXPECT_FALSE(anyVoicePlaying(suckSound, 5));
    EXPECT_FALSE(anyVoicePlaying(errorSound, 6));
}

TEST_F(Judging, InPracticeQualityStaysButMissesStillCount)
{
    perPlayerQuality = 0;
    setChart(evenNotes(5));
    hitInTime(0, 2);
    EXPECT_EQ(st().quality, 500);
    frame(0, 3200);  // the third note passes
    EXPECT_EQ(st().quality, 500);
    EXPECT_EQ(st().streak, 0);
    EXPECT_EQ(st().multiplier, 1);
    EXPECT_FALSE(stream.stemEnabled(1));
    strum(BLUE, 4000);  // wrong strum
    EXPECT_EQ(st().quality, 500);
    hitInTime(4, 1);
    EXPECT_EQ(st().quality, 500);
    EXPECT_TRUE(stream.stemEnabled(1));
}

TEST_F(Judging, AnEmptyListMakesEveryStrumWrongAndFarNotesAreSafe)
{
    setChart({});
    strum(GREEN, 1000);
    EXPECT_EQ(st().quality, 483);
    EXPECT_TRUE(anyVoicePlaying(errorSound, 6));
    frame(fretButtons(GREEN), 2000);
    EXPECT_EQ(st().quality, 483);

    // Notes at the ends of the time range: nothing overflows, the far one waits, and a sustain
    // held for 2^31 ms stops counting where its progress entry would overflow.
    setChart({{-2147483647, GREEN, 2147483647, NOTE_SINGLE},
              {2147483647, GREEN, 2147483647, NOTE_SINGLE}});
    startPlayer(3, 0, 0);
    st().heldNote = 0;
    st().multiplier = 4;
    progress(0) = 50;
    frame(fretButtons(GREEN), 50);
    EXPECT_EQ(progress(0), 50 + 15 * 143165573);
    EXPECT_EQ(st().score, 4 * 143165573);
    EXPECT_EQ(st().nextNote, 1);
    EXPECT_EQ(progress(1), 0);
    frame(fretButtons(GREEN), 2000000000);
    EXPECT_EQ(st().heldNote, -1);
    EXPECT_EQ(st().nextNote, 1);
}

TEST_F(Judging, TheAutoPlayerFretsHammerOnsWithAStreakAndStrumsThemWithout)
{
    struct Case {
        int streak;  // when the auto-player reaches the hammer-on
        int hitAt;
        std::vector<int> strums;
    };
    const Case cases[] = {
        {3, 1210, {1600}},        // fretted: taken at the first frame inside the window
        {0, 1300, {1300, 1600}},  // strummed at its time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "streak " << c.streak);
        // The single at 1000 counts as played already; the auto-player starts at the hammer-on.
        setChart({{1000, GREEN, 0, NOTE_SINGLE},
                  {1300, RED, 0, NOTE_HAMMER_ON},
                  {1600, YELLOW | BLUE, 300, NOTE_CHORD}});
        startPlayer(3, 0, 0);
        st().nextNote = 1;
        st().streak = c.streak;
        st().multiplier = 1;
        resetAutoPlayer();
        std::vector<int> strums;
        int hitAt = -1;
        for (int pos = 1100; pos <= 2100; pos += 10) {
            uint32_t word = commandButtons(autoPlayerCommand(play, 0, pos));
            if (word & STRUM)
                strums.push_back(pos);
            frame(word, pos);
            if (hitAt < 0 && progress(1) != 0)
                hitAt = pos;
        }
        EXPECT_EQ(hitAt, c.hitAt);
        EXPECT_EQ(strums, c.strums);
        // The chord is held to its end: (300 - 50) / 15 = 16 steps at multiplier 1.
        EXPECT_EQ(progress(2), 50 + 15 * 16);
        EXPECT_EQ(st().quality, 510);
    }
}

// ---- Star power ------------------------------------------------------------------------------

const uint32_t STAR = 1u << WIZ_BUTTON_STAR_POWER;

// The star-power phrases of the list the judging fixture plays (Easy Guitar for a fresh record).
std::vector<TTimeRange>& fixturePhrases()
{
    return track.difficulty[0].starPower[0];
}

// Beat lines every `ms` from `from` for `count` beats, a measure every four.
void addBeats(int from, int ms, int count)
{
    for (int i = 0; i < count; i++) {
        int n = (int)track.beats.size();
        track.beats.push_back({from + ms * i, n % 4 == 0});
    }
}

TEST_F(Judging, AWholePhraseFillsAQuarterOfTheBarWhenItsLastNoteIsPlayed)
{
    struct Case {
        const char* name;
        std::vector<int> missed;  // notes let pass
        double energy;            // after the song
        int phrasesHit;
    };
    // Eight green notes a second apart from 1000; phrases over notes 0-1, 3, 5-6 and 7.
    const Case cases[] = {
        {"every note hit", {}, 1.0, 4},
        {"the first note of a phrase missed", {0}, 0.75, 3},
        {"the last note of a phrase missed", {6}, 0.75, 3},
        {"a note between phrases missed", {2, 4}, 1.0, 4},
        {"two phrases broken", {1, 7}, 0.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setChart(evenNotes(8));
        startPlayer(3, 0, 0);
        fixturePhrases() = {{1000, 2000}, {3900, 4100}, {6000, 7000}, {8000, 8000}};
        std::vector<double> after;  // the bar after each note
        for (int i = 0; i < 8; i++) {
            bool miss = std::find(c.missed.begin(), c.missed.end(), i) != c.missed.end();
            if (miss)
                frame(0, note(i)->time + 101);
            else
                strum(GREEN, note(i)->time);
            after.push_back(st().starEnergy);
        }
        EXPECT_DOUBLE_EQ(st().starEnergy, c.energy);
        EXPECT_EQ(st().starPhrases, 4);
        EXPECT_EQ(st().starPhrasesHit, c.phrasesHit);
        if (c.missed.empty()) {
            // Filled in the frame of each phrase's last note, not before.
            EXPECT_EQ(after, std::vector<double>({0, 0.25, 0.25, 0.5, 0.5, 0.5, 0.75, 1.0}));
        }
    }
    // A fifth whole phrase keeps the bar full.
    setChart(evenNotes(5));
    startPlayer(3, 0, 0);
    fixturePhrases() = {{1000, 1000}, {2000, 2000}, {3000, 3000}, {4000, 4000}, {5000, 5000}};
    hitInTime(0, 5);
    EXPECT_DOUBLE_EQ(st().starEnergy, 1.0);
    EXPECT_EQ(st().starPhrasesHit, 5);
}

TEST_F(Judging, StarPowerSwitchesOnWithHalfABarAndDoublesEveryPoint)
{
    struct Case {
        const char* name;
        double energy;
        int quality;
        bool pressed;
        bool on;
    };
    const Case cases[] = {
        {"half a bar", 0.5, 500, true, true},
        {"a full bar", 1.0, 500, true, true},
        {"a quarter", 0.25, 500, true, false},
        {"not pressed", 1.0, 500, false, false},
        {"failed", 1.0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setChart({{1000, GREEN, 0, NOTE_SINGLE}, {1500, RED, 500, NOTE_SINGLE},
                  {9000, GREEN, 0, NOTE_SINGLE}});
        startPlayer(3, 0, 0);
        st().quality = c.quality;
        st().multiplier = 3;
        st().starEnergy = c.energy;
        frame(c.pressed ? STAR : 0, 900);
        EXPECT_EQ(st().starActive, c.on ? 1 : 0);
        EXPECT_EQ(st().activations, c.on ? 1 : 0);
        if (c.quality == 0)
            continue;
        // A hit and 200 ms of sustain: 50 and (200 - 50) / 15 = 10 steps, times 3, doubled.
        int factor = c.on ? 2 : 1;
        strum(GREEN, 1000);
        EXPECT_EQ(st().score, 150 * factor);
        strum(RED, 1500);
        frame(fretButtons(RED), 1700);
        EXPECT_EQ(st().score, (150 + 150 + 30) * factor);
    }
    // Pressed again while on: nothing changes.
    setChart({{9000, GREEN, 0, NOTE_SINGLE}});
    startPlayer(3, 0, 0);
    st().starEnergy = 1.0;
    frame(STAR, 100);
    frame(0, 110);
    frame(STAR, 120);
    EXPECT_EQ(st().activations, 1);
    EXPECT_EQ(st().starActive, 1);
}

TEST_F(Judging, BeatPositionsFollowTheTempoMap)
{
    struct Case {
        int ms;
        double beat;
    };
    // No beat lines: 500 ms a beat from time 0.
    for (Case c : {Case{0, 0}, Case{250, 0.5}, Case{-1000, -2}})
        EXPECT_DOUBLE_EQ(beatPosition(&track.beats, c.ms), c.beat) << c.ms;
    // 500 ms beats from 1000 to 3000, then 250 ms beats to 4000.
    addBeats(1000, 500, 4);
    addBeats(3000, 250, 5);
    const Case cases[] = {
        {1000, 0}, {1250, 0.5}, {3000, 4}, {3125, 4.5}, {4000, 8},
        {500, -1},    // before the first line the first beat's length carries on
        {4500, 10},   // after the last one the last beat's length
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(beatPosition(&track.beats, c.ms), c.beat) << c.ms;
}

TEST_F(Judging, AFullBarLasts32BeatsAcrossATempoChange)
{
    // 120 beats a minute up to 10000 ms (beat 20), then 240.
    addBeats(0, 500, 20);
    addBeats(10000, 250, 100);
    setChart({{90000, GREEN, 0, NOTE_SINGLE}});
    st().starEnergy = 1.0;
    frame(STAR, 8000);  // on at beat 16
    ASSERT_EQ(st().starActive, 1);
    struct Step {
        int pos;
        double energy;
        bool on;
    };
    // Beats 16 to 20 take 2000 ms, the other 28 take 7000 ms: off at 17000.
    const Step steps[] = {
        {9000, 1 - 2 / 32.0, true}, {10000, 1 - 4 / 32.0, true}, {12000, 1 - 12 / 32.0, true},
        {16990, 1 / 32.0 * 0.04, true}, {17000, 0, false}, {18000, 0, false},
    };
    for (const Step& s : steps) {
        frame(0, s.pos);
        EXPECT_NEAR(st().starEnergy, s.energy, 1e-9) << s.pos;
        EXPECT_EQ(st().starActive, s.on ? 1 : 0) << s.pos;
    }
}

TEST_F(Judging, APhraseCompletedWhileOnMakesItLastLonger)
{
    addBeats(0, 500, 100);
    setChart({{2000, GREEN, 0, NOTE_SINGLE}, {2500, RED, 0, NOTE_SINGLE},
              {90000, GREEN, 0, NOTE_SINGLE}});
    fixturePhrases() = {{2000, 2500}};
    st().starEnergy = 0.5;
    frame(STAR, 0);  // on at beat 0 with 16 beats of energy
    hitInTime(0, 2);  // the phrase ends at beat 5: 11 beats left, and 8 more
    EXPECT_DOUBLE_EQ(st().starEnergy, 0.5 - 5 / 32.0 + 0.25);
    EXPECT_EQ(st().starPhrasesHit, 1);
    frame(0, 11990);
    EXPECT_EQ(st().starActive, 1);
    frame(0, 12000);  // beat 24 = 16 + 8
    EXPECT_EQ(st().starActive, 0);
    EXPECT_EQ(st().starEnergy, 0);
}

TEST_F(Judging, StarsAtATenthHalfOnceTwiceAndTwoPointEightTimesTheBaseScore)
{
    struct Case {
        int score, base, stars;
    };
    const Case cases[] = {
        {0, 1000, 0},      {99, 1000, 0},     {100, 1000, 1},   {499, 1000, 1},
        {500, 1000, 2},    {999, 1000, 2},    {1000, 1000, 3},  {1999, 1000, 3},
        {2000, 1000, 4},   {2799, 1000, 4},   {2800, 1000, 5},  {INT32_MAX, 1000, 5},
        {1, 7, 1},         {4, 7, 2},         {7, 7, 3},         {20, 7, 5},  // exact tenths
        {5000, 0, 0},      {5000, -1, 0},  // no notes, no stars
        {INT32_MAX, INT32_MAX, 3},  // no overflow on the way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " of " << c.base);
        EXPECT_EQ(starsFor(c.score, c.base), c.stars);
    }
    // The base: 50 a note and a point per whole 15 ms held from 50 ms after its time.
    setChart({{1000, GREEN, 0, NOTE_SINGLE}, {2000, RED, 64, NOTE_SINGLE},
              {3000, GREEN, 65, NOTE_SINGLE}, {4000, BLUE, 500, NOTE_CHORD}});
    EXPECT_EQ(notePoints(*note(0)), 50);
    EXPECT_EQ(notePoints(*note(1)), 50);
    EXPECT_EQ(notePoints(*note(2)), 51);
    EXPECT_EQ(notePoints(*note(3)), 80);
    EXPECT_EQ(baseScore(list), 231);
    EXPECT_EQ(baseScore(nullptr), 0);
}

TEST_F(Judging, ASoloShowsItsRunningPercentageAndPays100PerHitNoteWhenItEnds)
{
    struct Case {
        const char* name;
        std::vector<int> missed;
        std::vector<int> percent;  // soloPercent after each of the eight notes
        int bonus;
        const char* text;
    };
    // Eight green notes a second apart from 1000; the solo holds notes 1-4 (2000-5000).
    const Case cases[] = {
        {"every note hit", {}, {-1, 25, 50, 75, -1, -1, -1, -1}, 400, "Perfect solo! +400"},
        {"one missed", {3}, {-1, 25, 50, 50, -1, -1, -1, -1}, 300, "Solo bonus +300"},
        {"all missed", {1, 2, 3, 4}, {-1, 0, 0, 0, -1, -1, -1, -1}, 0, "Solo bonus +0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int plainScore = 0;
        for (int withSolo = 0; withSolo < 2; withSolo++) {
            setChart(evenNotes(8));
            startPlayer(3, 0, 0);
            restart();
            track.difficulty[0].solos[0].clear();
            if (withSolo)
                track.difficulty[0].solos[0] = {{1500, 5000}};
            std::vector<int> percent;
            for (int i = 0; i < 8; i++) {
                bool miss = std::find(c.missed.begin(), c.missed.end(), i) != c.missed.end();
                if (miss)
                    frame(0, note(i)->time + 101);
                else
                    strum(GREEN, note(i)->time);
                percent.push_back(soloPercent(st()));
                if (withSolo && i == 4) {
                    // Ended in the frame its last note was judged: the bonus shows for 2.5 s.
                    EXPECT_EQ(st().soloBonus, c.bonus);
                    char text[48];
                    int given = st().soloBonusTime;
                    ASSERT_TRUE(soloText(st(), given + SOLO_BONUS_SHOW_MS - 1, text, sizeof text));
                    EXPECT_STREQ(text, c.text);
                    EXPECT_FALSE(soloText(st(), given + SOLO_BONUS_SHOW_MS, text, sizeof text));
                }
            }
            if (!withSolo) {
                plainScore = st().score;
                continue;
            }
            EXPECT_EQ(percent, c.percent);
            EXPECT_EQ(st().score, plainScore + c.bonus);
        }
    }
    // While a solo runs its percentage is the text; a solo without notes shows nothing.
    setChart(evenNotes(3));
    startPlayer(3, 0, 0);
    restart();
    track.difficulty[0].solos[0] = {{1100, 1900}, {2000, 3000}};
    strum(GREEN, 1000);
    frame(0, 1500);
    EXPECT_EQ(soloPercent(st()), -1);
    frame(0, 2000);
    EXPECT_EQ(soloPercent(st()), 0);
    char text[48];
    ASSERT_TRUE(soloText(st(), 0, text, sizeof text));
    EXPECT_STREQ(text, "Solo: 0 %");
    strum(GREEN, 2000);
    EXPECT_EQ(soloPercent(st()), 50);
    track.difficulty[0].solos[0].clear();
}

// Every hit leaves a mark of its timing: early or late beyond a quarter of the hit window
// either side of the note's time, on time within it.
TEST_F(Judging, EachHitIsMarkedEarlyOnTimeOrLate)
{
    struct Case {
        int ahead;  // note time minus position; Expert, so W = 100
        int mark;
    } const cases[] = {
        {99, HIT_MARK_EARLY}, {26, HIT_MARK_EARLY}, {25, HIT_MARK_ON_TIME},
        {0, HIT_MARK_ON_TIME}, {-25, HIT_MARK_ON_TIME}, {-26, HIT_MARK_LATE},
        {-100, HIT_MARK_LATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.ahead);
        setChart({{5000, RED | BLUE, 0, NOTE_CHORD}});
        startPlayer(3, 0, 0);
        EXPECT_EQ(st().hitMark, HIT_MARK_NONE);
        strum(RED | BLUE, 5000 - c.ahead);
        EXPECT_EQ(st().hitMark, c.mark);
        EXPECT_EQ(st().hitMarkFrets, RED | BLUE);
        EXPECT_EQ(st().hitMarkTime, getTime());
    }
}

}  // namespace
