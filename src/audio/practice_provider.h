// The practice stream: a song's mix slowed down with its pitch kept, plus the clicks of a
// count-in laid over it.
//
// The time-stretcher is SoundTouch (libsoundtouch, LGPL-2.1+): a small WSOLA stretcher that
// runs well within the mixer's budget on a weak processor, works block by block on interleaved
// stereo and keeps everything it needs in buffers that only grow. Those buffers are grown to
// their largest size when the stream is made and whenever the speed changes (main thread), so
// the audio thread's read() makes no allocation.
//
// The audio thread takes no lock here: the main thread's changes (seek, speed, count-in) claim
// a busy flag that read() only ever tries once; a read that finds it claimed delivers silence
// for that block, and the main thread waits at most one block for a read in progress.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/audio_provider.h"

namespace soundtouch {
class SoundTouch;
}

const int PRACTICE_SPEED_MIN = 50;   // percent
const int PRACTICE_SPEED_MAX = 100;
const int PRACTICE_SPEED_STEP = 5;
const int COUNT_IN_MAX_CLICKS = 16;

class TPracticeAudioProvider : public TAudioProvider {
public:
    // Takes ownership of `music`, the song's mix. Starts paused at 100 %.
    explicit TPracticeAudioProvider(TAudioProvider* music);
    ~TPracticeAudioProvider() override;

    // Main thread. The speed in percent, kept within 50..100 (the game offers 5 % steps); it
    // applies from the next seek.
    void setSpeed(int percent);
    int speed() const { return speedPercent.load(std::memory_order_relaxed); }
    // Main thread. Clicks laid over the music at these song times (ms), from the next seek on;
    // at most COUNT_IN_MAX_CLICKS are kept.
    void setCountIn(const int* clickMs, int count);

    void seek(int frame) override;           // song frame, negative for a lead-in
    int read(short* buffer, int frames) override;  // audio thread
    int reachedEnd() override;
    int position() override { return msPos.load(std::memory_order_relaxed); }
    void updatePosition() override;
    int preloadTotal() override { return music->preloadTotal(); }
    int preloadDone() override { return music->preloadDone(); }
    void doPreloadStep() override { music->doPreloadStep(); }
    void setEnabled(int on, int stem) override { music->setEnabled(on, stem); }
    void setPause(int paused) override;

    TAudioProvider* mix() const { return music; }

private:
    TPracticeAudioProvider(const TPracticeAudioProvider&) = delete;
    TPracticeAudioProvider& operator=(const TPracticeAudioProvider&) = delete;
    void claim();
    void release() { busy.store(false, std::memory_order_release); }
    void primeStretcher();
    int readStretched(short* buffer, int frames);
    void addClicks(short* buffer, int frames);

    TAudioProvider* music;
    soundtouch::SoundTouch* stretcher;
    float* floatIn;    // one piece of the mix, as the stretcher takes it
    float* floatOut;   // one piece of the stretcher's output
    short* shortIn;    // one piece of the mix as it comes
    short* click;      // one click, mono samples
    int clickLength;

    std::atomic<bool> busy{false};
    std::atomic<int> paused{1};
    std::atomic<int> speedPercent{100};
    std::atomic<bool> ended{false};
    std::atomic<int> msPos{0};
    // Read side (under busy): where the last seek went and what has gone through since.
    int startFrame = 0;          // song frame of the seek
    int playSpeed = 100;         // the speed in force since the seek
    long long inFrames = 0;      // mix frames handed to the stretcher
    long long outFrames = 0;     // frames delivered since the seek
    long long tailFed = 0;       // frames of silence pushed after the mix ended
    bool musicEnded = false;
    int preRoll = 0;             // mix frames before the seek target fed to the stretcher
    long long skipOutput = 0;    // stretched frames still to drop before the wanted music
    int earlyFrames = 0;         // how early the stretched music comes out, at this speed
    std::atomic<long long> deliveredFrames{0};  // outFrames as of the last read
    int clickOut[COUNT_IN_MAX_CLICKS];  // output frame (since the seek) of each click
    int clickCount = 0;
    int clickMs[COUNT_IN_MAX_CLICKS];
    int clickMsCount = 0;
};

// The song frame reached after `outFrames` frames played at `percent` from song frame `start`.
inline int practiceSongFrame(int start, long long outFrames, int percent)
{
    return start + (int)(outFrames * percent / 100);
}
