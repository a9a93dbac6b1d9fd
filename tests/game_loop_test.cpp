// The play loop frame by frame: playGame runs on the headless display with a scripted device whose
// clock moves 17 ms per frame and a test stream; a hook at each frame's button read feeds input
// and records what the loop has done so far.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/strfunc.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "game/stars.h"
#include "player/player.h"
#include "render/models.h"
#include "stage/stage.h"
#include "support/play_state.h"
#include "support/audio_state.h"
#include "support/headless_display.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "support/text_log.h"
#include "support/test_stream.h"

namespace {

const int FRAME_MS = 17;
const int FRAMES_60FPS = 735;  // stream frames per game frame at 60 frames per second
const uint32_t PAUSE = 1u << WIZ_BUTTON_PAUSE;
const uint32_t CONFIRM = 1u << WIZ_BUTTON_CONFIRM;
const uint32_t BACK = 1u << WIZ_BUTTON_BACK;
const uint32_t UP = 1u << WIZ_BUTTON_STRUM_UP;
const uint32_t DOWN = 1u << WIZ_BUTTON_STRUM_DOWN;
// Frames from the one that starts the ending to the one that returns: the first whose clock is
// more than 1500 ms later (17 * 89 = 1513).
const int ENDING_FRAMES = 89;

struct TNoteSpec {
    int time;
    int frets;
    int length;
    int type;
};

void silenceVoices()
{
    for (TSFX* family : {errorSound, crunchSound, suckSound, startSound, inSound, outSound})
        family[0].playPos = -1;
    for (TSFX& voice : suckSound)
        voice.playPos = -1;
    for (TSFX& voice : errorSound)
        voice.playPos = -1;
}

bool suckPlaying()
{
    for (TSFX& voice : suckSound)
        if (voice.playPos >= 0)
            return true;
    return false;
}

bool errorPlaying()
{
    for (TSFX& voice : errorSound)
        if (voice.playPos >= 0)
            return true;
    return false;
}

TNote* makeList(const std::vector<TNoteSpec>& notes)
{
    TNote* head = nullptr;
    TNote** tail = &head;
    for (const TNoteSpec& spec : notes) {
        TNote* note = new TNote();
        note->time = spec.time;
        note->frets = spec.frets;
        note->length = spec.length;
        note->type = spec.type;
        *tail = note;
        tail = &note->next;
    }
    return head;
}

class PlayLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = bringUpHeadlessDisplay();
        device->frameMs = FRAME_MS;
        device->timeMs = 100000;
        resetAudioState();
        currentAudioProvider.store(&stream);
        stream.framesPerUpdate = FRAMES_60FPS;
        track.reset();
        for (TPlayer& record : player)
            record = TPlayer();
        player[0].playing = 1;
        player[0].difficulty = 3;
        perPlayerQuality = 1;
        luaSavedPathBuffer[0] = 0;
        cwd.reset(new TChdir(folder.path()));
        resetAutoPlayer();
    }
    void TearDown() override
    {
        device->onFrame = nullptr;
        cwd.reset();
        currentAudioProvider.store(nullAudioProvider);
        track.reset();
        for (TPlayer& record : player)
            record = TPlayer();
        perPlayerQuality = 0;
        luaSavedPathBuffer[0] = 0;
    }

    // Runs playGame. perFrame(n) runs at the start of frame n (1 = the first), before its
    // buttons are read, so it sees what frames 1 .. n-1 did and may queue frame n's word. After
    // maxFrames the stream is made to end, so a test that goes wrong still returns.
    int play(std::function<void(int)> perFrame = nullptr, int maxFrames = 20000)
    {
        frames = 0;
        device->onFrame = [&, perFrame, maxFrames] {
            frames++;
            if (perFrame)
                perFrame(frames);
            if (frames > maxFrames)
                stream.endFrame = INT_MIN;
        };
        int result = playGame();
        device->onFrame = nullptr;
        return result;
    }

    // Queues these words from frame `first` on, each for one frame followed by a frame of none.
    std::function<void(int)> tapsFrom(int first, std::vector<uint32_t> words)
    {
        return [this, first, words](int n) {
            int i = n - first;
            if (i >= 0 && i < (int)words.size() * 2)
                device->frames.push_back(i % 2 == 0 ? words[i / 2] : 0);
        };
    }

    TScriptedBackend* device = nullptr;
    TTestStream stream;
    TTempDir folder;
    std::unique_ptr<TChdir> cwd;
    int frames = 0;
};

TEST_F(PlayLoop, EachPlayerGetsAChartListByTheFallBackOrder)
{
    struct Case {
        std::vector<std::pair<int, int>> lists;  // (difficulty, instrument) with a chart
        int difficulty, instrument;              // chosen
        int playDifficulty, playInstrument;      // played
    };
    const Case cases[] = {
        {{{1, 0}, {2, 0}}, 2, 0, 2, 0},  // the chosen list
        {{{2, 0}}, 2, 1, 2, 0},          // Bass plays the Guitar chart of the same difficulty
        {{{2, 1}, {3, 0}}, 2, 0, 2, 1},  // Guitar plays Bass before another difficulty
        {{{0, 2}}, 3, 2, 0, 2},          // Expert Drum falls to Easy Drum (wrapping)
        {{{0, 1}}, 2, 0, 0, 1},          // Guitar Hard: Guitar, then Bass at Hard, Expert, Easy
        {{{1, 2}, {0, 1}}, 2, 0, 0, 1},  // Bass Easy comes before Drum Normal
        {{}, 3, 1, 3, 1},                // no chart at all: the choice stays, the list is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.difficulty << "/" << c.instrument);
        track.reset();
        // Every list: a note long past (missed in the first frame) and later ones.
        for (auto list : c.lists)
            track.difficulty[list.first].notes[list.second] =
                makeList({{-5000, 1, 0, 0}, {10000, 2, 0, 0}, {10500, 4, 0, 0}});
        TNote* played = c.lists.empty() ? nullptr
                                        : track.difficulty[c.playDifficulty].notes[c.playInstrument];
        player[0].difficulty = c.difficulty;
        player[0].instrument = c.instrument;
        player[0].hyperspeed = 2;
        // The state an abandoned play left behind.
        TPlayerState& left = stagePlay(0, 0, 0).state;
        left.score = left.streak = left.bestStreak = 9;
        left.quality = 0;
        left.messageTime = 1234;
        left.starEnergy = 1.0;
        left.starActive = 1;
        left.activations = 2;
        left.starPhrasesHit = 3;
        player[0].difficulty = c.difficulty;
        player[0].instrument = c.instrument;
        stream.enabledMask = 0xF;
        stream.framePos = 0;
        stream.endFrame = 0;  // the song is over at once: the play is only the ending

        bool firstFrameSeen = false;
        int result = play([&](int n) {
            if (n != 1)
                return;
            firstFrameSeen = true;
            const TPlayerPlay& pp = playerPlay(0);
            const TPlayerState& record = pp.state;
            EXPECT_EQ(pp.notes.empty() ? nullptr : pp.notes[0], played);
            EXPECT_EQ(record.firstNote, 0);
            EXPECT_EQ(record.quality, 500);
            EXPECT_EQ(record.multiplier, 0);
            EXPECT_EQ(record.score + record.streak + record.bestStreak, 0);
            EXPECT_EQ(record.messageTime, -1);  // a new play starts without a message
            EXPECT_EQ(record.starEnergy, 0.0);  // star power starts afresh
            EXPECT_EQ(record.starActive + record.activations + record.starPhrasesHit, 0);
        });
        EXPECT_TRUE(firstFrameSeen);
        EXPECT_EQ(result, 2);
        const TPlayerState& record = playState(0);
        EXPECT_EQ(record.playDifficulty, c.playDifficulty);
        EXPECT_EQ(record.playInstrument, c.playInstrument);
        EXPECT_EQ(record.visibleTime, visibleTimeFor(c.difficulty, 2));  // by the chosen difficulty
        for (int32_t progress : playerPlay(0).progress)
            EXPECT_EQ(progress, 0);  // nothing hit: the notes are long past or still to come
        // The past note was a miss, muting the stem of the chosen instrument, not the played one.
        for (int stem = 0; stem < 4; stem++)
            EXPECT_EQ(stream.stemEnabled(stem), played == nullptr || stem != c.instrument) << stem;
    }
}

TEST_F(PlayLoop, ThePauseMenuResumesRestartsOrQuits)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // after the pause key
        int result;
        int pausedAfter;  // the stream's pause flag when playGame returns
    };
    const Case cases[] = {
        {"Resume", {CONFIRM}, 2, 0},
        {"back", {BACK}, 2, 0},
        {"Restart", {DOWN, CONFIRM}, 1, 0},
        {"Quit", {DOWN, DOWN, CONFIRM}, 0, 1},
        {"Quit upwards", {UP, CONFIRM}, 0, 1},
        {"down wraps to Resume", {DOWN, DOWN, DOWN, CONFIRM}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream.framePos = 0;
        stream.endFrame = 60 * FRAMES_60FPS;  // one second of song
        std::vector<uint32_t> words = {PAUSE};
        words.insert(words.end(), c.keys.begin(), c.keys.end());
        auto taps = tapsFrom(10, words);
        std::vector<int> pausedSeen, posSeen;
        int result = play([&](int n) {
            taps(n);
            pausedSeen.push_back(stream.paused);
            posSeen.push_back(stream.framePos);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stream.paused, c.pausedAfter);
        // The pause key in frame 10 stops the stream; the song clock stands still until the
        // menu closes in the frame of the last key.
        int closed = 10 + 2 * (int)c.keys.size();
        ASSERT_GE((int)pausedSeen.size(), closed);
        EXPECT_EQ(pausedSeen[9], 0);  // what frame 9 left
        for (int n = 11; n <= closed; n++) {
            EXPECT_EQ(pausedSeen[n - 1], 1) << "after frame " << n - 1;
            EXPECT_EQ(posSeen[n - 1], posSeen[10]) << "after frame " << n - 1;
        }
        if (c.result == 2) {
            EXPECT_EQ(pausedSeen[closed], 0);
            EXPECT_GT(stream.framePos, posSeen[closed]);
        }
        else
            EXPECT_EQ(frames, closed);  // Restart and Quit leave in the frame they are chosen
    }
}

// A band's controller that goes away pauses the play and names whose it was; Resume does
// nothing until it is back, then the play goes on. While the band plays, devices of nobody feed
// nobody.
TEST_F(PlayLoop, AControllerThatLeavesPausesTheBandUntilItIsBack)
{
    player[1].playing = 1;
    player[1].difficulty = 3;
    nprintf(player[1].name, sizeof player[1].name, "Bob");
    stream.framePos = 0;
    stream.endFrame = 90 * FRAMES_60FPS;
    TTextLog log(device);
    std::vector<int> pausedSeen, freePlayerSeen;
    auto taps = tapsFrom(14, {CONFIRM});
    auto resume = tapsFrom(32, {CONFIRM});
    int result = play([&](int n) {
        taps(n);
        resume(n);
        TPlayerWords words;
        words.attached = n >= 10 && n < 30 ? 1 : 3;
        words.lost = n >= 10 && n < 30 ? 2 : 0;
        device->playerWords = words;
        pausedSeen.push_back(stream.paused);
        freePlayerSeen.push_back(device->freeDevicePlayer);
    });
    EXPECT_EQ(result, 2);
    ASSERT_GE(pausedSeen.size(), 40u);
    EXPECT_EQ(pausedSeen[9], 0);   // what frame 9 left
    EXPECT_EQ(pausedSeen[10], 1);  // frame 10 saw the controller gone
    EXPECT_EQ(pausedSeen[29], 1);  // Resume in frame 14 did nothing
    EXPECT_EQ(pausedSeen[31], 1);  // back in frame 30, still paused until Resume
    EXPECT_EQ(pausedSeen[32], 0);
    EXPECT_TRUE(log.shown("Player 2 (Bob) lost the controller"));
    EXPECT_EQ(freePlayerSeen[5], -1);
    EXPECT_EQ(device->freeDevicePlayer, 0);
}

TEST_F(PlayLoop, TheSongEnds1500MsAfterItsEndOrAfterEveryPlayerFailed)
{
    struct Case {
        const char* name;
        bool fail;       // every note long past: 30 misses fail the player in frame 1
        int pauseFrame;  // 0: no pause
        int endingFrame;
    };
    const Case cases[] = {
        {"stream ends", false, 0, 30},
        {"stream ends, paused during the ending", false, 40, 30},
        {"player failed", true, 0, 2},
        {"player failed, paused during the ending", true, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track.reset();
        std::vector<TNoteSpec> notes;
        for (int i = 0; i < 40; i++)
            notes.push_back({(c.fail ? -60000 : 60000) + 100 * i, 1, 0, 0});
        track.difficulty[3].notes[0] = makeList(notes);
        stream.framePos = 0;
        stream.endFrame = c.fail ? INT_MAX : 30 * FRAMES_60FPS;  // reached by frame 30's update
        silenceVoices();
        auto taps = tapsFrom(c.pauseFrame, {PAUSE});
        int result = play([&](int n) {
            if (c.pauseFrame)
                taps(n);
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(frames, c.endingFrame + ENDING_FRAMES);
        EXPECT_EQ(playState(0).quality, c.fail ? 0 : 500);
        // A failure stops the music with the leave sound; a song that ran out is not paused.
        EXPECT_EQ(stream.paused, c.fail || c.pauseFrame ? 1 : 0);
        EXPECT_EQ(outSound[0].playPos >= 0, c.fail);
        EXPECT_EQ(suckPlaying(), c.fail);
    }
}

TEST_F(PlayLoop, OldNotesAreLeftBehindOnePerFrame)
{
    // Nine notes that ended long ago and one that ended exactly 400 ms before the position.
    std::vector<TNoteSpec> notes;
    for (int i = 0; i < 9; i++)
        notes.push_back({100 * i, 1, 0, 0});
    notes.push_back({4300, 2, 300, 0});
    track.difficulty[3].notes[0] = makeList(notes);
    stream.framesPerUpdate = 0;
    stream.framePos = 220500;  // 5000 ms, standing still
    std::vector<int> left;
    play([&](int) {
        left.push_back((int)playerPlay(0).notes.size() - playState(0).firstNote);
    }, 14);
    std::vector<int> expected = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1};
    left.resize(expected.size());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(playState(0).nextNote, 10);  // judging moved past all of them in frame 1
}

// The streak message leaves in the frame's update, drawn or not: a play run without drawing
// clears it as soon as it is STREAK_MESSAGE_MS old, and not before.
TEST_F(PlayLoop, TheStreakMessageIsClearedByTheUpdateStep)
{
    track.difficulty[3].notes[0] = makeList({{60000, 1, 0, 0}});
    stream.framePos = 0;
    playScreenDrawn = 0;
    const int setAt = device->timeMs - (STREAK_MESSAGE_MS - 5 * FRAME_MS);
    std::vector<int> seen;  // what frames 1, 2, ... left behind
    play([&](int n) {
        if (n == 1)
            playState(0).messageTime = setAt;  // as a hit before the first step would leave it
        if (n > 1)
            seen.push_back(playState(0).messageTime);
    }, 10);
    playScreenDrawn = 1;
    // Frame n reads the clock at setAt + 3000 - 5 * 17 + 17 n: the message is 3000 ms old or
    // more from frame 5 on.
    ASSERT_GE(seen.size(), 6u);
    for (int n = 1; n <= 6; n++)
        EXPECT_EQ(seen[n - 1], n < 5 ? setAt : -1) << "frame " << n;
}

TEST_F(PlayLoop, AStageWithoutItsOwnArtUsesTheSharedArtAndTheDefaultModels)
{
    // The stage has only a note model; ./gfx has only the neck strip.
    folder.mkdir("stage/bare");
    folder.mkdir("gfx");
    auto copy = [](const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
    };
    copy(CHORDVOLT_SOURCE_DIR "/data/gfx/note_pull.raw", folder.file("stage/bare/note.raw"));
    copy(CHORDVOLT_SOURCE_DIR "/data/gfx/font.png", folder.file("gfx/neck.png"));
    snprintf(luaSavedPathBuffer, sizeof luaSavedPathBuffer, "bare");
    stream.endFrame = 0;

    T3DModel* models[3] = {};
    int textures[2] = {-5, -5};
    play([&](int n) {
        if (n != 1)
            return;
        models[0] = noteModel;
        models[1] = notePullModel;
        models[2] = noteBgModel;
        textures[0] = neckTexture;
        textures[1] = effectTexture;
    });
    EXPECT_NE(models[0], nullptr);
    EXPECT_NE(models[0], defaultNoteModel);
    EXPECT_EQ(models[1], defaultNotePullModel);
    EXPECT_EQ(models[2], defaultNoteBgModel);
    EXPECT_EQ(textures[0], 0);   // ./gfx/neck.png, the first texture of the play
    EXPECT_EQ(textures[1], -1);  // in neither place: drawn as nothing
    // The stage's own model is freed after the play; the default ones stay.
    EXPECT_EQ(noteModel, defaultNoteModel);
    EXPECT_EQ(notePullModel, defaultNotePullModel);
}

TEST_F(PlayLoop, TheAutoPlayerPlaysEveryKindOfNotePerfectly)
{
    // Four blocks of eight notes on Expert (W = 100 ms), every time a multiple of 50 ms, so at
    // 60 frames per second from a lead-in of -1000 ms a frame falls exactly on each note's
    // time (frame positions run 0, 16, 33, 50, ...) and on each sustain's end.
    enum { G = 1, R = 2, Y = 4, B = 8, O = 16 };
    std::vector<TNoteSpec> notes;
    for (int block = 0; block < 4; block++) {
        int b = 2400 * block;
        std::vector<TNoteSpec> part = {
            {b, G, 0, NOTE_SINGLE},
            {b + 300, R, 0, NOTE_SINGLE},
            {b + 600, G | Y, 0, NOTE_CHORD},
            {b + 900, B, 500, NOTE_SINGLE},  // long sustain
            {b + 1600, O, 0, NOTE_SINGLE},
            {b + 1800, Y, 100, NOTE_HAMMER_ON},  // fretted early, short sustain
            {b + 2000, R | B, 200, NOTE_CHORD},  // chord with a short sustain
            {b + 2300, O, 0, NOTE_SINGLE},
        };
        notes.insert(notes.end(), part.begin(), part.end());
    }
    track.difficulty[3].notes[0] = makeList(notes);
    stream.framePos = -44100;
    stream.endFrame = 463050;  // 10500 ms, one second after the last note
    silenceVoices();

    // The position of the frame in which each hammer-on was hit: the one before the frame
    // whose start first sees its hit entry set.
    std::vector<std::pair<const TNote*, int>> hammerOnHits;
    int lastPos = 0;
    int result = play([&](int) {
        const TPlayerPlay& pp = playerPlay(0);
        for (size_t i = 0; i < pp.notes.size(); i++) {
            const TNote* n = pp.notes[i];
            bool seen = false;
            for (auto& h : hammerOnHits)
                seen |= h.first == n;
            if (n->type == NOTE_HAMMER_ON && pp.progress[i] != 0 && !seen)
                hammerOnHits.push_back({n, lastPos});
        }
        lastPos = stream.nextPosition();
        device->frames.push_back(autoPlayerButtons(0, lastPos));
    });

    EXPECT_EQ(result, 2);
    int hits = 0;
    for (int32_t progress : playerPlay(0).progress)
        hits += progress != 0;
    EXPECT_EQ(hits, 32);
    EXPECT_EQ(playState(0).bestStreak, 32);
    EXPECT_EQ(playState(0).streak, 32);
    EXPECT_FALSE(errorPlaying());  // no wrong strum
    EXPECT_TRUE(stream.stemEnabled(0));
    EXPECT_EQ(playState(0).quality, 500 + 32 * 5);
    // Hits: 50 times the multiplier before each: note 1 scores 0, notes 2-10 50 each (450),
    // 11-20 100 each (1000), 21-30 150 each (1500), 31-32 200 each (400): 3350.
    // Sustains, held to their ends: (L - 50) / 15 whole steps times the multiplier after the
    // note's hit (1 for notes 1-9, 2 for 10-19, 3 for 20-29, 4 from 30):
    //   B, 500 ms, 30 steps:  notes 4, 12, 20, 28 -> 30 + 60 + 90 + 90 = 270
    //   Y, 100 ms, 3 steps:   notes 6, 14, 22, 30 -> 3 + 6 + 9 + 12 = 30
    //   RB, 200 ms, 10 steps: notes 7, 15, 23, 31 -> 10 + 20 + 30 + 40 = 100
    // Notes without a sustain earn nothing: the next note's different frets take over in the
    // frame after the hit. Total 3350 + 400 = 3750.
    EXPECT_EQ(playState(0).score, 3750);
    // The hammer-ons were fretted, not strummed: each was taken in the first frame inside the
    // window, 84 ms before its time (frames fall at t - 100, t - 84, ...).
    ASSERT_EQ(hammerOnHits.size(), 4u);
    for (auto& h : hammerOnHits)
        EXPECT_EQ(h.second, h.first->time - 84);
}

TEST_F(PlayLoop, TheAutoPlayerSwitchesStarPowerOnAtOnceAndTakesTheSoloBonus)
{
    // Forty single notes 300 ms apart from 0 on Expert, green and red by turns, no sustains
    // (each note's frets are let go for the next one's in the frame after the hit). Frames fall
    // on every note's time (positions 0, 16, 33, 50, ...). Star phrases over notes 1-4 and 5-8
    // fill half the bar when note 8 (2100 ms) is hit; the auto-player switches star power on
    // in the next frame (2116 ms). Without beat lines a beat is 500 ms, so half a bar (16
    // beats) lasts 8000 ms, to 10116 ms: notes 9-34 (2400-9900 ms) count double. The solo holds
    // notes 21-30 (6000-8700 ms).
    std::vector<TNoteSpec> notes;
    for (int i = 0; i < 40; i++)
        notes.push_back({300 * i, i % 2 ? 2 : 1, 0, NOTE_SINGLE});
    track.difficulty[3].notes[0] = makeList(notes);
    track.difficulty[3].starPower[0] = {{0, 900}, {1200, 2100}};
    track.difficulty[3].solos[0] = {{6000, 8700}};
    stream.framePos = -44100;
    stream.endFrame = 560070;  // 12700 ms, one second after the last note
    silenceVoices();

    int activatedAt = INT_MIN, lastPos = 0;
    int result = play([&](int) {
        if (playState(0).activations == 1 && activatedAt == INT_MIN)
            activatedAt = lastPos;
        lastPos = stream.nextPosition();
        device->frames.push_back(autoPlayerButtons(0, lastPos) | autoPlayerStarPower(0));
    });

    EXPECT_EQ(result, 2);
    EXPECT_EQ(playState(0).bestStreak, 40);
    EXPECT_FALSE(errorPlaying());
    EXPECT_EQ(playState(0).starPhrases, 2);
    EXPECT_EQ(playState(0).starPhrasesHit, 2);
    EXPECT_EQ(playState(0).activations, 1);
    EXPECT_EQ(activatedAt, 2116);
    EXPECT_EQ(playState(0).starActive, 0);
    // Hits, 50 times the streak multiplier before each, doubled for notes 9-34:
    //   note 1: 0;  notes 2-8: 7 x 50 = 350;  notes 9-10: 2 x 100 = 200;
    //   notes 11-20: 10 x 200 = 2000;  notes 21-30: 10 x 300 = 3000;
    //   notes 31-34: 4 x 400 = 1600;  notes 35-40: 6 x 200 = 1200.   Sum 8350.
    // Solo: 10 notes hit x 100 = 1000.  Total 9350.
    EXPECT_EQ(playState(0).soloBonus, 1000);
    EXPECT_EQ(playState(0).score, 9350);
    // Against the base score of 40 x 50 = 2000 that is 4.7 times: five stars.
    EXPECT_EQ(starsFor(playState(0).score, baseScore(track.difficulty[3].notes[0])), 5);
}

}  // namespace
