#include "audio/practice_provider.h"

#include <SoundTouch.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

// Frames moved through the stretcher at a time; every scratch block holds one piece.
static const int PIECE_FRAMES = 1024;
// After the mix has ended, silence pushes the stretcher's last frames out; a stretcher that
// still owes frames after this much is given up on.
static const int TAIL_LIMIT_FRAMES = 4 * AUDIO_FREQUENCY;
static const int CLICK_MS = 30;
// Short sequences keep every beat of the slowed music within a few ms of its slowed time
// (longer ones, the library's default at slow tempos, move beats by up to 60 ms).
static const int SEQUENCE_MS = 20;
static const int SEEK_WINDOW_MS = 8;
static const int OVERLAP_MS = 6;
// Music from before the seek target run through the stretcher first, so that its start-up
// (which treats the first frames differently) is over when the wanted music comes out.
static const int PRE_ROLL_FRAMES = 4096;

static int clampSpeed(int percent)
{
    if (percent < PRACTICE_SPEED_MIN)
        percent = PRACTICE_SPEED_MIN;
    if (percent > PRACTICE_SPEED_MAX)
        percent = PRACTICE_SPEED_MAX;
    return percent;
}

TPracticeAudioProvider::TPracticeAudioProvider(TAudioProvider* music)
    : music(music ? music : new TAudioProvider)
{
    stretcher = new soundtouch::SoundTouch;
    stretcher->setSampleRate(AUDIO_FREQUENCY);
    stretcher->setChannels(2);
    stretcher->setSetting(SETTING_SEQUENCE_MS, SEQUENCE_MS);
    stretcher->setSetting(SETTING_SEEKWINDOW_MS, SEEK_WINDOW_MS);
    stretcher->setSetting(SETTING_OVERLAP_MS, OVERLAP_MS);
    floatIn = new float[PIECE_FRAMES * 2];
    floatOut = new float[PIECE_FRAMES * 2];
    shortIn = new short[PIECE_FRAMES * 2];
    // A short high blip with a fast decay: heard over any music, placed to the frame.
    clickLength = AUDIO_FREQUENCY * CLICK_MS / 1000;
    click = new short[clickLength];
    for (int i = 0; i < clickLength; i++) {
        double t = (double)i / AUDIO_FREQUENCY;
        click[i] = (short)(14000.0 * std::exp(-t * 150.0) * std::sin(2.0 * M_PI * 1800.0 * t));
    }
    // The slowest speed makes the most output per piece: grown for it, the buffers serve all.
    stretcher->setTempo(PRACTICE_SPEED_MIN / 100.0);
    primeStretcher();
    this->music->setPause(1);
}

TPracticeAudioProvider::~TPracticeAudioProvider()
{
    delete music;
    delete stretcher;
    delete[] floatIn;
    delete[] floatOut;
    delete[] shortIn;
    delete[] click;
}

// Runs clicks over silence through the stretcher the way read() does: its buffers reach the
// size read() needs, and where the clicks come out tells how early the stretched music comes
// out on average at this tempo, which the pre-roll's discarded frames make up for. Then
// empties it (emptying keeps the buffers).
void TPracticeAudioProvider::primeStretcher()
{
    const int spacing = 5003;  // not a multiple of any sequence length
    const int clicks = 8;
    const int total = spacing * (clicks + 1);
    double stretch = stretcher->getInputOutputSampleRatio();  // output frames per input frame
    std::vector<int> onsets;
    long long in = 0, out = 0;
    int nextClick = 0;
    while (in < total) {
        for (int i = 0; i < PIECE_FRAMES; i++) {
            long long frame = in + i;
            long long sinceClick = frame % spacing;
            float v = 0;
            if (frame >= spacing && sinceClick < clickLength)
                v = click[sinceClick];
            floatIn[2 * i] = floatIn[2 * i + 1] = v;
        }
        stretcher->putSamples(floatIn, PIECE_FRAMES);
        in += PIECE_FRAMES;
        for (int got; (got = (int)stretcher->receiveSamples(floatOut, PIECE_FRAMES)) > 0; out += got)
            for (int i = 0; i < got; i++) {
                long long at = out + i;
                long long due = (long long)((nextClick + 1) * spacing * stretch);
                if (nextClick < clicks && at > due - spacing / 2 && std::fabs(floatOut[2 * i]) > 3000) {
                    onsets.push_back((int)(at - due));
                    nextClick++;
                }
            }
    }
    long long sum = 0;
    for (int e : onsets)
        sum += e;
    earlyFrames = onsets.empty() ? 0 : (int)(-sum / (long long)onsets.size());
    stretcher->clear();
}

void TPracticeAudioProvider::claim()
{
    bool expected = false;
    while (!busy.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
        expected = false;
        std::this_thread::yield();
    }
}

void TPracticeAudioProvider::setSpeed(int percent)
{
    percent = clampSpeed(percent);
    claim();
    speedPercent.store(percent, std::memory_order_relaxed);
    if (percent < 100) {
        stretcher->setTempo(percent / 100.0);
        primeStretcher();
    }
    release();
}

void TPracticeAudioProvider::setCountIn(const int* times, int count)
{
    claim();
    clickMsCount = 0;
    for (int i = 0; i < count && clickMsCount < COUNT_IN_MAX_CLICKS; i++)
        clickMs[clickMsCount++] = times[i];
    release();
}

void TPracticeAudioProvider::seek(int frame)
{
    claim();
    startFrame = frame;
    playSpeed = speedPercent.load(std::memory_order_relaxed);
    stretcher->clear();
    if (playSpeed < 100) {
        music->seek(frame - PRE_ROLL_FRAMES);
        preRoll = PRE_ROLL_FRAMES;
        skipOutput = (long long)PRE_ROLL_FRAMES * 100 / playSpeed - earlyFrames;
        if (skipOutput < 0)
            skipOutput = 0;
    } else {
        music->seek(frame);
        preRoll = 0;
        skipOutput = 0;
    }
    inFrames = outFrames = tailFed = 0;
    musicEnded = false;
    ended.store(false, std::memory_order_release);
    deliveredFrames.store(0, std::memory_order_relaxed);
    clickCount = 0;
    for (int i = 0; i < clickMsCount; i++) {
        long long songFrame = (long long)clickMs[i] * AUDIO_FREQUENCY / 1000;
        if (songFrame >= frame)
            clickOut[clickCount++] = (int)((songFrame - frame) * 100 / playSpeed);
    }
    msPos.store(framesToMs(frame), std::memory_order_relaxed);
    release();
}

void TPracticeAudioProvider::setPause(int paused)
{
    this->paused.store(paused, std::memory_order_relaxed);
    music->setPause(paused);
}

int TPracticeAudioProvider::reachedEnd()
{
    return ended.load(std::memory_order_acquire) ? 1 : 0;
}

void TPracticeAudioProvider::updatePosition()
{
    long long delivered = deliveredFrames.load(std::memory_order_relaxed);
    msPos.store(framesToMs(practiceSongFrame(startFrame, delivered, playSpeed)),
                std::memory_order_relaxed);
}

// Full speed bypasses the stretcher: the mix plays exactly as in quick play.
int TPracticeAudioProvider::read(short* buffer, int frames)
{
    if (paused.load(std::memory_order_relaxed) || frames <= 0)
        return 0;
    bool expected = false;
    if (!busy.compare_exchange_strong(expected, true, std::memory_order_acquire))
        return 0;  // the main thread is changing the stream: this block stays silent
    int got;
    if (playSpeed == 100) {
        got = music->read(buffer, frames);
        if (got < 0)
            got = 0;
        outFrames += got;
        if (got < frames && music->reachedEnd())
            ended.store(true, std::memory_order_release);
    } else {
        got = readStretched(buffer, frames);
    }
    addClicks(buffer, got);
    deliveredFrames.store(outFrames, std::memory_order_relaxed);
    release();
    return got;
}

static short toSample(float value)
{
    int v = (int)std::lrint(value);
    return (short)clampSample(v);
}

int TPracticeAudioProvider::readStretched(short* buffer, int frames)
{
    int produced = 0;
    while (produced < frames) {
        int want = frames - produced < PIECE_FRAMES ? frames - produced : PIECE_FRAMES;
        if (skipOutput > 0) {
            // The pre-roll's output, and the frames that make up for the stretcher's lead.
            int drop = skipOutput < PIECE_FRAMES ? (int)skipOutput : PIECE_FRAMES;
            int got = (int)stretcher->receiveSamples(floatOut, (unsigned)drop);
            if (got > 0) {
                skipOutput -= got;
                continue;
            }
            want = 0;  // nothing to drop yet: feed the stretcher below
        }
        long long limit = musicEnded ? (inFrames - preRoll) * 100 / playSpeed : -1;
        if (musicEnded && outFrames + want > limit)
            want = (int)(limit - outFrames);
        int got = want > 0 && skipOutput <= 0 ? (int)stretcher->receiveSamples(floatOut, (unsigned)want) : 0;
        if (got > 0) {
            short* dest = buffer + produced * 2;
            for (int i = 0; i < got * 2; i++)
                dest[i] = toSample(floatOut[i]);
            produced += got;
            outFrames += got;
            continue;
        }
        if (musicEnded) {
            if ((outFrames >= limit && skipOutput <= 0) || tailFed >= TAIL_LIMIT_FRAMES) {
                ended.store(true, std::memory_order_release);
                break;
            }
            memset(floatIn, 0, sizeof(float) * PIECE_FRAMES * 2);
            stretcher->putSamples(floatIn, PIECE_FRAMES);
            tailFed += PIECE_FRAMES;
            continue;
        }
        int n = music->read(shortIn, PIECE_FRAMES);
        if (n <= 0) {
            if (!music->reachedEnd())
                break;  // nothing to give now (a stem waits for its file)
            musicEnded = true;
            continue;
        }
        if (n > PIECE_FRAMES)
            n = PIECE_FRAMES;
        for (int i = 0; i < n * 2; i++)
            floatIn[i] = shortIn[i];
        stretcher->putSamples(floatIn, (unsigned)n);
        inFrames += n;
    }
    return produced;
}

// The clicks falling into the `frames` frames just delivered, which end at outFrames.
void TPracticeAudioProvider::addClicks(short* buffer, int frames)
{
    long long blockStart = outFrames - frames;
    for (int c = 0; c < clickCount; c++) {
        long long from = clickOut[c] - blockStart;  // click start within the block
        if (from >= frames || from + clickLength <= 0)
            continue;
        for (int i = from < 0 ? (int)-from : 0; i < clickLength; i++) {
            long long at = from + i;
            if (at >= frames)
                break;
            short* frame = buffer + at * 2;
            frame[0] = (short)clampSample(frame[0] + click[i]);
            frame[1] = (short)clampSample(frame[1] + click[i]);
        }
    }
}
