// The play clock on a scripted timer and a scripted stream: the mixer's blocks are run by the
// test at chosen times, and each frame reads the clock at a chosen time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "device/audio_wiz.h"
#include "support/audio_state.h"
#include "support/scripted_device.h"

namespace {

// A stream that advances by the frames it is asked for, unless paused; it delivers silence.
class TScriptedStream : public TAudioProvider {
public:
    int read(short*, int frames) override
    {
        if (!paused)
            framePos += frames;
        return 0;
    }
    int position() override { return msPos; }
    void updatePosition() override { msPos = framesToMs(framePos); }
    void setPause(int p) override { paused = p; }
    std::atomic<int> framePos{0};
    std::atomic<int> msPos{0};
    std::atomic<int> paused{0};
};

// One step of a script. Blocks are 1024 frames (23.2 ms), so the stream stands at 23, 46, 69,
// 92 ms after the first four blocks.
struct TStep {
    char kind;   // 'b' the audio thread consumes a block, 's' a block of 256 frames,
                 // 'f' a frame reads the clock, 'p' pause, 'r' resume
    int timeMs;  // timer at that moment ('b', 's', 'f')
    int expect;  // 'f': the clock, before latency and offset
};

struct TClockCase {
    const char* name;
    std::vector<TStep> steps;
};

const std::vector<TClockCase> clockCases = {
    {"rises with the elapsed time between blocks",
     {{'f', 1000, 0}, {'b', 1000, 0}, {'f', 1000, 23}, {'f', 1005, 28}, {'f', 1016, 39},
      {'b', 1023, 0}, {'f', 1024, 47}, {'f', 1040, 63}}},
    {"stops at the last block's end plus one block while the next is late",
     {{'b', 1000, 0}, {'f', 1020, 43}, {'f', 1030, 46}, {'f', 1100, 46}, {'b', 1101, 0},
      {'f', 1101, 46}, {'f', 1110, 55}}},
    {"never goes back when a late block is followed by a short one",
     {{'b', 1000, 0}, {'f', 1040, 46}, {'b', 1041, 0}, {'f', 1050, 55}, {'s', 1051, 0},
      {'f', 1051, 55}, {'f', 1062, 57}}},
    {"stands still in pause once the blocks handed out have played, resumes without a jump",
     {{'b', 1000, 0}, {'f', 1010, 33}, {'p', 0, 0}, {'b', 1023, 0}, {'f', 1030, 46},
      {'b', 1046, 0}, {'f', 1050, 46}, {'b', 1069, 0}, {'f', 1300, 46}, {'r', 0, 0},
      {'b', 1310, 0}, {'f', 1310, 46}, {'f', 1316, 52}, {'b', 1333, 0}, {'f', 1334, 70}}},
    {"follows the stream across the timer's wrap at 4294967 ms",
     {{'b', 4294960, 0}, {'f', 4294966, 29}, {'f', 4294970, 33}, {'b', 4294983, 0},
      {'f', 4294985, 48}}},
};

class PlayClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = installScriptedDevice();
        resetAudioState();
        stream = new TScriptedStream();
        setNewAudioProvider(stream);  // no output running: installed at once
        setPlayClockLatency(0);       // an output opened by an earlier test set its own
        setCalibrationOffset(0);
    }
    void TearDown() override
    {
        setCalibrationOffset(0);
        setPlayClockLatency(0);
        resetAudioState();
    }

    // Runs a script; returns the clock of every 'f' step.
    std::vector<int> run(const std::vector<TStep>& steps)
    {
        stream->framePos = 0;
        stream->paused = 0;
        device->timeMs = steps.front().timeMs;
        resetPlayClock();
        std::vector<int> clocks;
        for (const TStep& s : steps) {
            if (s.kind == 'b' || s.kind == 's') {
                device->timeMs = (uint32_t)s.timeMs;
                mixBlock(s.kind == 'b' ? 4096 : 1024);
            } else if (s.kind == 'f') {
                device->timeMs = (uint32_t)s.timeMs;
                clocks.push_back(updatePlayClock());
                EXPECT_EQ(playClockPosition(), clocks.back());
            } else {
                stream->setPause(s.kind == 'p');
            }
        }
        return clocks;
    }

    static std::vector<int> expected(const std::vector<TStep>& steps, int shift)
    {
        std::vector<int> values;
        for (const TStep& s : steps)
            if (s.kind == 'f')
                values.push_back(s.expect - shift);
        return values;
    }

    TScriptedBackend* device = nullptr;
    TScriptedStream* stream = nullptr;  // owned by the audio side once installed
};

TEST_F(PlayClock, FollowsTheStreamBetweenBlocks)
{
    for (const TClockCase& c : clockCases)
        EXPECT_EQ(run(c.steps), expected(c.steps, 0)) << c.name;
}

TEST_F(PlayClock, LatencyAndOffsetShiftItByExactlyTheirAmount)
{
    struct TShift {
        int latency, offset;
    };
    const TShift shifts[] = {{23, 0}, {0, 30}, {0, -45}, {46, 30}, {11, -500}};
    for (const TShift& shift : shifts) {
        setPlayClockLatency(shift.latency);
        setCalibrationOffset(shift.offset);
        for (const TClockCase& c : clockCases)
            EXPECT_EQ(run(c.steps), expected(c.steps, shift.latency + shift.offset))
                << c.name << " with latency " << shift.latency << " and offset " << shift.offset;
    }
}

TEST_F(PlayClock, OffsetIsKeptWithinItsLimitAndTakenAtTheStartOfAPlay)
{
    setCalibrationOffset(900);
    EXPECT_EQ(calibrationOffset(), CALIBRATION_LIMIT);
    setCalibrationOffset(-501);
    EXPECT_EQ(calibrationOffset(), -CALIBRATION_LIMIT);

    // A change in the middle of a play waits for the next one: the clock never jumps mid-song.
    setCalibrationOffset(0);
    device->timeMs = 1000;
    resetPlayClock();
    mixBlock(4096);
    EXPECT_EQ(updatePlayClock(), 23);
    setCalibrationOffset(100);
    setPlayClockLatency(40);
    EXPECT_EQ(updatePlayClock(), 23);
    resetPlayClock();
    EXPECT_EQ(updatePlayClock(), 23 - 140);
}

TEST_F(PlayClock, RestartBeginsAgainFromTheSoughtPosition)
{
    device->timeMs = 1000;
    resetPlayClock();
    for (int i = 0; i < 40; i++) {
        device->timeMs += 23;
        mixBlock(4096);
    }
    EXPECT_GT(updatePlayClock(), 900);
    stream->framePos = -132300;  // the driver seeks back to a 3 s lead-in
    resetPlayClock();
    EXPECT_EQ(updatePlayClock(), -3000);
    device->timeMs += 23;
    mixBlock(4096);
    device->timeMs += 10;
    EXPECT_EQ(updatePlayClock(), framesToMs(-132300 + 1024) + 10);
}

// The audio thread stamps its blocks while the main thread reads the clock, as in a song.
// Run under the thread sanitizer.
TEST(ThreadSafetyPlayClock, ClockReadWhileTheAudioThreadMixes)
{
    TScriptedBackend* device = installScriptedDevice();
    resetAudioState();
    const char* old = getenv("SDL_AUDIODRIVER");
    std::string previous = old ? old : "";
    closeAudio_sys();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    openAudioOutput();
    ASSERT_TRUE(audioOutputRunning());
    TScriptedStream* stream = new TScriptedStream();
    setNewAudioProvider(stream);
    resetPlayClock();
    int last = updatePlayClock();
    int blockMs = framesToMs(audioOutputBlockFrames());
    for (int frame = 0; frame < 60; frame++) {
        device->timeMs += 4;
        SDL_Delay(4);
        int clock = updatePlayClock();
        EXPECT_GE(clock, last) << "frame " << frame;
        // Never more than one block past the stream, latency included.
        EXPECT_LE(clock, stream->position() + blockMs - playClockLatency()) << "frame " << frame;
        last = clock;
    }
    setNewAudioProvider(nullAudioProvider);
    closeAudio_sys();
    runAudioProviderCleanup();
    if (previous.empty())
        unsetenv("SDL_AUDIODRIVER");
    else
        setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    setPlayClockLatency(0);
}

}  // namespace
