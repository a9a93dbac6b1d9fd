// Practice: the sections to pick from, the count-in, the step-up, the slowed stream and its
// position, the hit window at a slower speed, and whole passes over a stretch played by the
// auto-player at 50 % and 75 %.
#include <climits>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/loading.h"
#include "app/play_start.h"
#include "app/practice.h"
#include "app/practice_plan.h"
#include "app/practice_record.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "audio/practice_provider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "game/play_input.h"
#include "library/readdir.h"
#include "play/play.h"
#include "player/player.h"
#include "render/screen_name.h"
#include "support/flow_library.h"
#include "support/ogg_fixture.h"
#include "support/play_state.h"
#include "support/temp_dir.h"
#include "support/test_stream.h"
#include "support/text_log.h"

namespace {

const uint32_t KEY_PAUSE_BUTTON = 1u << 7;

// Beat lines of `measures` measures of `beats` beats, `beatMs` apart from `first`.
std::vector<TBeatLine> beatLines(int first, int beatMs, int beats, int measures)
{
    std::vector<TBeatLine> lines;
    for (int k = 0; k < beats * measures; k++)
        lines.push_back({first + k * beatMs, k % beats == 0});
    return lines;
}

TEST(PracticePlan, SectionsComeFromTheChartOrEveryEightMeasures)
{
    TTrackInfo chart;
    chart.beats = beatLines(0, 500, 4, 20);  // 2 s measures
    std::vector<TPracticeSection> got = practiceSections(chart);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_STREQ(got[0].name, "Measure 1");
    EXPECT_STREQ(got[1].name, "Measure 9");
    EXPECT_STREQ(got[2].name, "Measure 17");
    EXPECT_EQ(got[1].time, 16000);
    EXPECT_EQ(got[2].time, 32000);

    chart.sections = {{1500, "Intro"}, {9000, "Verse 1"}};
    got = practiceSections(chart);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[1].name, "Verse 1");
    EXPECT_EQ(got[1].time, 9000);

    TTrackInfo bare;  // no sections, no beat lines
    got = practiceSections(bare);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].name, "Measure 1");
    EXPECT_EQ(got[0].time, 0);
}

TEST(PracticePlan, StretchRunsToTheNextSectionOrTheSongEnd)
{
    std::vector<TPracticeSection> s(3);
    s[0].time = 0;
    s[1].time = 4000;
    s[2].time = 8000;
    struct {
        int first, last;
        int start, end;
    } cases[] = {{0, 0, 0, 4000}, {0, 1, 0, 8000}, {1, 2, 4000, 12000},
                 {2, 1, 8000, 12000},  // an end before the start: the start's section alone
                 {-3, 9, 0, 12000}};    // out of the list: kept within it
    for (const auto& c : cases) {
        TTimeRange r = practiceStretch(s, c.first, c.last, 12000);
        EXPECT_EQ(r.start, c.start) << c.first << ".." << c.last;
        EXPECT_EQ(r.end, c.end) << c.first << ".." << c.last;
    }
}

TEST(PracticePlan, CountInIsTheMeasureBeforeTheStart)
{
    TTrackInfo chart;
    chart.beats = beatLines(1000, 500, 4, 6);  // measures at 1000, 3000, 5000, ...
    struct {
        int start;
        int countIn;
        std::vector<int> clicks;
    } cases[] = {
        {5000, 3000, {3000, 3500, 4000, 4500}},  // on a measure: the one before
        {5750, 5000, {5000, 5500}},              // inside a measure: from its start
        {1000, -1000, {-1000, -500, 0, 500}},    // the first measure: one measure of its beats
        {200, -1800, {-1800, -1300, -800, -300}},
    };
    for (const auto& c : cases) {
        std::vector<int> clicks;
        EXPECT_EQ(practiceCountIn(chart, c.start, clicks), c.countIn) << c.start;
        EXPECT_EQ(clicks, c.clicks) << c.start;
    }
    TTrackInfo bare;  // 4 beats of 500 ms
    std::vector<int> clicks;
    EXPECT_EQ(practiceCountIn(bare, 8000, clicks), 6000);
    EXPECT_EQ(clicks, (std::vector<int>{6000, 6500, 7000, 7500}));
}

TEST(PracticePlan, StepUpAfterAPassOfNinetyPercent)
{
    struct {
        int speed, rate, want;
    } cases[] = {{50, 10000, 55}, {75, 9000, 80}, {75, 8999, 75}, {95, 9500, 100}, {100, 10000, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(steppedUpSpeed(c.speed, c.rate), c.want) << c.speed << " " << c.rate;
    char text[16];
    formatSongTime(text, sizeof text, 125999);
    EXPECT_STREQ(text, "2:05");
}

// A mix that counts frames: silence, `length` frames long from frame 0.
class TCountedMix : public TAudioProvider {
public:
    explicit TCountedMix(int length) : length(length) {}
    void seek(int frame) override { pos = frame; }
    int read(short* buffer, int frames) override
    {
        if (paused)
            return 0;
        int n = pos + frames > length ? length - pos : frames;
        if (n < 0)
            n = 0;
        for (int i = 0; i < n * 2; i++)
            buffer[i] = 0;
        pos += n;
        return n;
    }
    int reachedEnd() override { return pos >= length; }
    void setPause(int p) override { paused = p; }
    int length;
    int pos = 0;
    int paused = 1;
};

// The stream slowed to a speed delivers (length - start) / speed frames, and its position
// moves through song time at that speed; paused it delivers nothing; the count-in clicks fall
// on the slowed beat times.
TEST(PracticeStream, SlowedLengthPositionPauseAndClicks)
{
    for (int speed : {50, 75, 100}) {
        SCOPED_TRACE(speed);
        TPracticeAudioProvider stream(new TCountedMix(44100 * 3));
        stream.setSpeed(speed);
        int clicks[] = {-1000, -500};
        stream.setCountIn(clicks, 2);
        stream.seek(-44100);  // one second of lead-in
        std::vector<short> block(2048 * 2);
        EXPECT_EQ(stream.read(block.data(), 2048), 0);  // paused
        stream.setPause(0);
        long long total = 0;
        std::vector<int> onsets;
        for (int guard = 0; guard < 1000 && !stream.reachedEnd(); guard++) {
            int got = stream.read(block.data(), 2048);
            for (int i = 0; i < got; i++)
                if (block[2 * i] != 0 && (onsets.empty() || total + i > onsets.back() + 2000))
                    onsets.push_back((int)(total + i));
            total += got;
            if (total == 44100LL * 100 / speed) {  // one second of song time played
                stream.updatePosition();
                EXPECT_EQ(stream.position(), 0);
            }
        }
        EXPECT_TRUE(stream.reachedEnd());
        EXPECT_EQ(total, 44100LL * 4 * 100 / speed);
        stream.updatePosition();
        EXPECT_EQ(stream.position(), 3000);
        ASSERT_EQ(onsets.size(), 2u);
        EXPECT_NEAR(onsets[0], 0, 2);
        EXPECT_NEAR(onsets[1], 22050 * 100 / speed, 2);
    }
}

// The hit window stays as wide in real time: at 50 % it spans half as much song time.
TEST(PracticeStream, HitWindowIsTheSameInRealTime)
{
    TScriptedBackend* device = installScriptedDevice();
    TTestStream stream;
    currentAudioProvider.store(&stream);
    setPlayClockLatency(0);
    setCalibrationOffset(0);
    struct {
        int speed;
        int early;  // song ms before the note
        bool hit;
    } cases[] = {{100, 99, true}, {100, 101, false}, {50, 49, true}, {50, 51, false},
                 {75, 74, true}, {75, 76, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << "% " << c.early << " ms early");
        TNote* note = new TNote();
        *note = TNote();
        note->time = 5000;
        note->frets = 1;
        track.difficulty[3].notes[0] = note;
        TPlayerSetup setup;
        setup.difficulty = 3;  // Expert: a window of 100 ms either side at full speed
        int number = 0;
        setPlaySpeed(c.speed);
        resetPlayClock();  // the speed counts from the play's start
        TPlay play;
        startPlay(play, track, &setup, &number, 1, 1, playSpeed(), TTimeRange{INT32_MIN, INT32_MAX});
        stream.setPosition(5000 - c.early);
        device->press({fretButtons(1), fretButtons(1) | (1u << WIZ_BUTTON_STRUM_DOWN)});
        updateInputs(0);
        updateInputs(0);
        TPlayInput input;
        input.songPos = updatePlayClock();
        input.commandCount = 1;
        input.command[0] = commandFromInput(0, 0);
        TPlayEvents events;
        stepPlay(play, input, events);
        EXPECT_EQ(play.players[0].progress[0] != 0, c.hit);
        track.reset();
    }
    setPlaySpeed(100);
    resetPlayClock();
    currentAudioProvider.store(nullAudioProvider);
}

// Frame driver for whole passes: each frame pulls one frame's share of the music (735 frames
// of output, 1/60 s of real time) and holds the auto-player's buttons for the position the
// frame will judge against.
class TPassDriver {
public:
    explicit TPassDriver(TFlowLibrary& library) : lib(library)
    {
        resetAutoPlayer();
        lib.device->onFrame = [this] { frame(); };
    }
    ~TPassDriver() { lib.device->onFrame = nullptr; }

    int frames = 0;
    int lowestPos = INT_MAX, highestPos = INT_MIN;

private:
    void frame()
    {
        if (!lib.device->frames.empty())
            return;
        frames++;
        TAudioProvider* stream = currentAudioProvider.load();
        stream->read(buffer.data(), 735);
        stream->updatePosition();
        int pos = stream->position();
        lowestPos = std::min(lowestPos, pos);
        highestPos = std::max(highestPos, pos);
        lib.device->frames.push_back(autoPlayerButtons(0, pos));
    }
    TFlowLibrary& lib;
    std::vector<short> buffer = std::vector<short>(735 * 2);
};

// A ten-second song at 120 BPM: Guitar Easy notes every 500 ms from 1000 ms, sections every
// 2 s. The stretch of two sections from 4000 to 8000 ms is played twice.
TEST(PracticePasses, TwoSectionsPlayedPerfectlyTwiceAtSlowSpeeds)
{
    struct {
        int speed;
        bool stepUp;
        int speedAfterFirst, speedAfterSecond;
    } cases[] = {{50, true, 55, 60}, {75, false, 75, 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        TFlowLibrary lib;
        lib.song("Tune", "name = Tune", chartOf({0}, 18));
        ASSERT_TRUE(writeOggFile(lib.path("songs/Tune/song.ogg"), toneSamples(44100 * 10, 440, 0.2)));
        loadSongData(getBaseDirList()->entries[0]);
        resetPlayerRecords();
        player[0].playing = 1;
        player[0].difficulty = 0;
        player[0].instrument = 0;
        perPlayerQuality = 0;
        std::vector<TPracticeSection> sections(5);
        for (int k = 0; k < 5; k++)
            sections[k].time = 2000 * k;
        TPracticeChoice choice;
        choice.first = 2;
        choice.last = 3;
        choice.speed = c.speed;
        choice.stepUp = c.stepUp;
        TTimeRange stretch = practiceStretch(sections, choice.first, choice.last, 10000);
        ASSERT_EQ(stretch.start, 4000);
        ASSERT_EQ(stretch.end, 8000);
        for (int pass = 0; pass < 2; pass++) {
            SCOPED_TRACE(pass);
            int speed = choice.speed;
            TPassDriver driver(lib);
            int rate = 0, hits = 0, notes = 0;
            EXPECT_EQ(practicePass(choice, stretch, &rate, &hits, &notes), 2);
            EXPECT_EQ(notes, 8);  // 4000, 4500, ... 7500
            EXPECT_EQ(hits, 8);
            EXPECT_EQ(rate, 10000);
            // Nothing before the stretch counted as a miss (the notes of the ending after it
            // may be hit too).
            EXPECT_GE(playState(0).streak, 8);
            EXPECT_EQ(choice.speed, pass == 0 ? c.speedAfterFirst : c.speedAfterSecond);
            // The count-in measure (no beat lines here: 2 s of 120 BPM) before the start.
            EXPECT_GE(driver.lowestPos, 2000);
            EXPECT_LT(driver.lowestPos, 2050);
            EXPECT_GE(driver.highestPos, 8000);
            // Six seconds of song from the count-in to the end take 6 / speed seconds of real
            // time at 60 frames a second, then the 1.5 s ending.
            int playFrames = 6 * 60 * 100 / speed;
            EXPECT_GE(driver.frames, playFrames);
            EXPECT_LE(driver.frames, playFrames + 2 * 60);
        }
        EXPECT_EQ(playSpeed(), 100);
        EXPECT_EQ(playRange.start, WHOLE_SONG.start);
    }
}

// The practice screens name themselves in the window title; Loop is a row of the set-up and
// toggles the choice.
TEST(PracticeScreens, TitleAndLoopRow)
{
    TFlowLibrary lib;
    std::vector<TPracticeSection> sections(2);
    snprintf(sections[0].name, sizeof sections[0].name, "Intro");
    snprintf(sections[1].name, sizeof sections[1].name, "Verse");
    sections[1].time = 4000;
    TPracticeChoice choice;
    choice.last = 1;
    std::vector<std::string> titles;
    lib.device->onFrame = [&] { titles.push_back(currentScreenName()); };
    TTextLog log(lib.device);
    // From "Start" up to "Loop: off", toggle it, then back.
    tap(lib.device, {KEY_UP, KEY_CONFIRM});
    lib.device->press({0, KEY_BACK});
    EXPECT_EQ(practiceSetup(sections, choice), SETUP_BACK);
    lib.device->onFrame = nullptr;
    EXPECT_TRUE(choice.loop);
    EXPECT_TRUE(log.shown("Loop: off"));
    EXPECT_TRUE(log.shown("Loop: on"));
    ASSERT_FALSE(titles.empty());
    for (const std::string& t : titles)
        EXPECT_EQ(t, "Practice");
}

// With the loop on, the passes follow each other without the after-pass menu; pausing and
// quitting brings it up. The driver plays perfectly, then after `pauseAfter` frames pauses,
// quits from the pause menu and picks "Song list".
TEST(PracticePasses, LoopOnRepeatsTheStretchUntilPaused)
{
    TFlowLibrary lib;
    lib.song("Tune", "name = Tune", chartOf({0}, 18));
    ASSERT_TRUE(writeOggFile(lib.path("songs/Tune/song.ogg"), toneSamples(44100 * 10, 440, 0.2)));
    loadSongData(getBaseDirList()->entries[0]);
    resetPlayerRecords();
    player[0].playing = 1;
    player[0].difficulty = 0;
    player[0].instrument = 0;
    perPlayerQuality = 0;
    std::vector<TPracticeSection> sections(5);
    for (int k = 0; k < 5; k++) {
        sections[k].time = 2000 * k;
        snprintf(sections[k].name, sizeof sections[k].name, "Part %d", k + 1);
    }
    TPracticeChoice choice;
    choice.first = 2;
    choice.last = 3;
    choice.loop = true;
    // A pass: 6 s from the count-in to the stretch's end and the 1.5 s ending, 450 frames.
    const int pauseAfter = 1100;
    TTextLog log(lib.device);
    int pausedAt = -1;
    resetAutoPlayer();
    std::vector<short> buffer(735 * 2);
    int frames = 0;
    lib.device->onFrame = [&] {
        if (!lib.device->frames.empty() || pausedAt >= 0)
            return;
        if (++frames >= pauseAfter) {
            pausedAt = lib.device->framesRead;
            lib.device->press({KEY_PAUSE_BUTTON, 0, KEY_DOWN, 0, KEY_DOWN, 0, KEY_CONFIRM, 0,
                               KEY_DOWN, 0, KEY_DOWN, 0, KEY_CONFIRM});
            return;
        }
        TAudioProvider* stream = currentAudioProvider.load();
        stream->read(buffer.data(), 735);
        stream->updatePosition();
        lib.device->frames.push_back(autoPlayerButtons(0, stream->position()));
    };
    EXPECT_EQ(practiceLoop(sections, choice), 1);
    lib.device->onFrame = nullptr;
    ASSERT_GE(pausedAt, 0);
    int firstMenuFrame = -1;
    for (const TDrawnText& t : log.all())
        if (t.text == "Play again" && firstMenuFrame < 0)
            firstMenuFrame = t.frame;
    EXPECT_GT(firstMenuFrame, pausedAt) << "the after-pass menu only after the pause";
    EXPECT_EQ(playSpeed(), 100);
}

// The record keeps the best rate per section and speed, survives a save and a reload, skips
// lines it cannot read, and a failed save leaves the old file whole.
TEST(PracticeRecord, BestRatesPerSectionAndSpeedSavedSafely)
{
    TTempDir tmp;
    std::string path = tmp.file("practice_Tune.txt");
    TPracticeRecord record;
    EXPECT_EQ(loadPracticeRecord(path.c_str(), record), 0);  // no file yet: empty
    EXPECT_TRUE(notePracticeRate(record, 4000, 75, 8000));
    EXPECT_FALSE(notePracticeRate(record, 4000, 75, 7000));  // worse: kept as it was
    EXPECT_TRUE(notePracticeRate(record, 4000, 75, 9500));
    EXPECT_TRUE(notePracticeRate(record, 4000, 60, 10000));
    EXPECT_TRUE(notePracticeRate(record, 8000, 50, 5000));
    int speed = 0, rate = 0;
    ASSERT_TRUE(bestPracticeRate(record, 4000, &speed, &rate));
    EXPECT_EQ(speed, 75);  // the highest speed played wins over a better rate at a slower one
    EXPECT_EQ(rate, 9500);
    EXPECT_FALSE(bestPracticeRate(record, 12000, &speed, &rate));
    ASSERT_EQ(savePracticeRecord(path.c_str(), record), 0);

    {
        std::ofstream more(path, std::ios::app);
        more << "garbage\n16000 150 9000\n16000 90 -1\n16000 90 9000 extra\n20000 90 9000\n";
    }
    TPracticeRecord reread;
    EXPECT_EQ(loadPracticeRecord(path.c_str(), reread), 0);
    ASSERT_EQ(reread.entries.size(), 4u);  // three saved, one good line added
    ASSERT_TRUE(bestPracticeRate(reread, 8000, &speed, &rate));
    EXPECT_EQ(speed, 50);
    EXPECT_EQ(rate, 5000);
    EXPECT_TRUE(bestPracticeRate(reread, 20000, &speed, &rate));

    // A save that cannot write its temporary file fails and leaves the record file alone.
    std::string blocked = tmp.mkdir("blocked") + "/gone/practice.txt";  // no folder to write in
    EXPECT_EQ(savePracticeRecord(blocked.c_str(), record), 1);
    EXPECT_EQ(savePracticeRecord(path.c_str(), reread), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("20000 90 9000\n"), std::string::npos);
}

}  // namespace
