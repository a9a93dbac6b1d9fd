#include "audio/play_clock.h"

#include <atomic>

#include "audio/audio_provider.h"
#include "device/audio_wiz.h"
#include "device/frame_sample.h"
#include "device/system_wiz.h"

// ---- written by the audio thread ----

// A sequence lock: odd while a block's music is being read, bumped to even when it is done.
// The main thread reads the stream position between two equal, even values of blockSeq, so the
// position it sees is the one left by the block whose time it reads.
static std::atomic<unsigned> blockSeq{0};
static std::atomic<int> blockTime{0};    // getTime() when the last block was consumed
static std::atomic<int> blockFrames{0};  // frames of that block

void playClockBlockStart()
{
    blockSeq.fetch_add(1, std::memory_order_acq_rel);
}

void playClockBlockDone(int frames)
{
    blockTime.store(getTime(), std::memory_order_relaxed);
    blockFrames.store(frames, std::memory_order_relaxed);
    blockSeq.fetch_add(1, std::memory_order_release);
}

// ---- main thread ----

static std::atomic<int> latencyMs{0};  // set by the audio output when it opens
static int offsetMs = 0;
static int speedSetting = 100;

// One play's clock state.
static unsigned anchorSeq = 0;  // the block the anchor was taken from
static bool anchored = false;   // an anchor exists
static bool blockSeen = false;  // the anchor comes from a block consumed since the reset
static int anchorPos = 0;       // the stream position after that block, ms
static int anchorTime = 0;      // getTime() when that block was consumed
static int anchorBlockMs = 0;   // its length: how far the clock may run on past anchorPos
static bool started = false;    // a value has been handed out since the reset (the floor holds)
static int lastClock = 0;
static int playLatency = 0;     // latency and offset in force for this play
static int playOffset = 0;
static int playSpeedPercent = 100;  // speed in force for this play

// getTime() counts 32 bits of microseconds in milliseconds and so starts again at 0 after
// 4294967 ms; an elapsed time across that wrap is still positive.
static int elapsedSince(int then, int now)
{
    int elapsed = now - then;
    if (elapsed < 0 && then - now > 2147483)
        elapsed += 4294968;
    return elapsed < 0 ? 0 : elapsed;
}

void resetPlayClock()
{
    anchored = false;
    blockSeen = false;
    started = false;
    anchorSeq = blockSeq.load(std::memory_order_acquire);
    playLatency = latencyMs.load(std::memory_order_relaxed);
    playOffset = offsetMs;
    playSpeedPercent = speedSetting;
}

int updatePlayClock()
{
    return updatePlayClockAt(getTime());
}

int updatePlayClockAt(int now)
{
    // Without a sound device this thread plays the part of the audio thread first.
    runSilentOutput();
    TAudioProvider* provider = currentAudioProvider.load(std::memory_order_acquire);
    unsigned before = blockSeq.load(std::memory_order_acquire);
    provider->updatePosition();
    int pos = provider->position();
    int time = blockTime.load(std::memory_order_relaxed);
    int frames = blockFrames.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    unsigned after = blockSeq.load(std::memory_order_relaxed);

    bool consistent = before == after && (before & 1) == 0;
    bool newBlock = consistent && before != anchorSeq;
    if (newBlock && (!blockSeen || pos != anchorPos)) {
        // A block moved the stream: follow it from that block's time. A block that left the
        // position where it was (paused, ended) keeps the old anchor, so the clock runs out to
        // the end of what was handed to the output and stands there.
        anchored = true;
        blockSeen = true;
        anchorPos = pos;
        anchorTime = time;
        anchorBlockMs = framesToMs(frames) * playSpeedPercent / 100;
        anchorSeq = before;
    } else if (!blockSeen) {
        // No block since the play started (or no audio thread at all): the stream is taken as
        // it stands.
        anchored = true;
        anchorPos = pos;
        anchorTime = now;
        anchorBlockMs = 0;
    }
    // Real time since the block, and the latency and offset, become song time at the speed.
    int ahead = (int)((long long)elapsedSince(anchorTime, now) * playSpeedPercent / 100);
    if (ahead > anchorBlockMs)
        ahead = anchorBlockMs;
    int clock = anchorPos + ahead - (playLatency + playOffset) * playSpeedPercent / 100;
    if (started && clock < lastClock)
        clock = lastClock;
    started = true;
    lastClock = clock;
    return clock;
}

int playClockPosition()
{
    return lastClock;
}

void setPlayClockLatency(int ms)
{
    latencyMs.store(ms < 0 ? 0 : ms, std::memory_order_relaxed);
}

int playClockLatency()
{
    return latencyMs.load(std::memory_order_relaxed);
}

void setCalibrationOffset(int ms)
{
    offsetMs = ms < -CALIBRATION_LIMIT ? -CALIBRATION_LIMIT : (ms > CALIBRATION_LIMIT ? CALIBRATION_LIMIT : ms);
}

void setPlaySpeed(int percent)
{
    speedSetting = percent < 1 ? 1 : (percent > 100 ? 100 : percent);
}

int playSpeed()
{
    return playSpeedPercent;
}

int calibrationOffset()
{
    return offsetMs;
}

// The frame's song position: the clock at the frame's device time, and whether the music ended.
static void sampleClock(int now, int* pos, int* ended)
{
    *pos = updatePlayClockAt(now);
    *ended = currentAudioProvider.load(std::memory_order_acquire)->reachedEnd();
}

void playClockFollowsFrames(bool on)
{
    setSongPositionHook(on ? sampleClock : nullptr);
}
