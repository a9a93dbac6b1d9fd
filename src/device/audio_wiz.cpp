#include "device/audio_wiz.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/platform_wiz.h"
#include "device/system_wiz.h"

static SDL_AudioDeviceID S_AudioDevice = 0;
static std::atomic<bool> S_AudioRunning{false};
static int S_BlockFrames = 0;
static int S_BlockRequest = AUDIO_BLOCK_FRAMES;
// Whether the block is scaled by wizVolume here: decided once when the device opens, so the
// audio thread never reads the backend pointer.
static std::atomic<bool> S_SoftwareVolume{true};
// Set by the audio layer before the output opens; the audio thread only reads S_Fill.
static TAudioFill S_Fill = nullptr;
static TAudioLatencyReport S_ReportLatency = nullptr;

void setAudioOutputClient(TAudioFill fill, TAudioLatencyReport latency)
{
    S_Fill = fill;
    S_ReportLatency = latency;
}

static void reportLatency(int ms)
{
    if (S_ReportLatency)
        S_ReportLatency(ms);
}

void applyMasterVolume(short* samples, int count, int volume)
{
    if (volume >= 100)
        return;
    if (volume < 0)
        volume = 0;
    for (int i = 0; i < count; i++)
        samples[i] = (short)(samples[i] * volume / 100);
}

void audio_callback(void* userdata, unsigned char* stream, int len)
{
    // SDL2 hands over the block as it is; the mixer adds to silence.
    memset(stream, 0, (size_t)len);
    if (S_Fill)
        S_Fill(userdata, stream, len);
    if (S_SoftwareVolume.load(std::memory_order_relaxed)) {
        // wizVolume is one aligned word stored by the main thread; a block-old value is fine.
        int volume = wizVolume.load(std::memory_order_relaxed);
        applyMasterVolume(reinterpret_cast<short*>(stream), len / 2, volume);
    }
}

const char* const noSoundDeviceNotice = "No sound device: playing silently";

// Without a device the main thread mixes: these count the time and frames it has covered.
static std::atomic<bool> S_Silent{false};
static int S_SilentLast = 0;          // getTime() at the last runSilentOutput
static long long S_SilentMs = 0;      // milliseconds covered since the output went silent
static long long S_SilentFrames = 0;  // frames mixed since then

static void playSilently(const char* reason)
{
    fprintf(stderr, "%s (%s)\n", noSoundDeviceNotice, reason);
    S_BlockFrames = 0;
    reportLatency(0);  // nothing is buffered anywhere
    S_SilentLast = getTime();
    S_SilentMs = 0;
    S_SilentFrames = 0;
    S_Silent.store(true);
}

bool audioOutputSilent()
{
    return S_Silent.load();
}

void runSilentOutput()
{
    if (!S_Silent.load())
        return;
    int now = getTime();
    int elapsed = now - S_SilentLast;
    if (elapsed < 0 && S_SilentLast - now > 2147483)
        elapsed += 4294968;  // the timer's wrap at 4294967 ms
    S_SilentLast = now;
    if (elapsed < 0)
        elapsed = 0;
    if (elapsed > 100)
        elapsed = AUDIO_BLOCK_FRAMES * 1000 / 44100;
    S_SilentMs += elapsed;
    static short block[AUDIO_BLOCK_FRAMES * 2];
    long long due = S_SilentMs * 44100 / 1000 - S_SilentFrames;
    while (due > 0) {
        int frames = due < AUDIO_BLOCK_FRAMES ? (int)due : AUDIO_BLOCK_FRAMES;
        audio_callback(nullptr, reinterpret_cast<unsigned char*>(block), frames * 4);
        S_SilentFrames += frames;
        due -= frames;
    }
}

void initAudio_sys()
{
    if (!deviceBackend()->soundDevice()) {
        playSilently("the device has none");
        return;
    }
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        playSilently(SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted;
    SDL_AudioSpec obtained;
    memset(&wanted, 0, sizeof wanted);
    memset(&obtained, 0, sizeof obtained);
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = (Uint16)S_BlockRequest;
    wanted.callback = audio_callback;
    wanted.userdata = nullptr;
    S_SoftwareVolume.store(deviceBackend()->softwareVolume());
    // Only the block size may differ from the request; SDL converts anything else for us, so the
    // format check below holds on any sound card.
    S_AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (S_AudioDevice == 0) {
        playSilently(SDL_GetError());
        return;
    }
    if (obtained.freq != 44100 || obtained.format != AUDIO_S16LSB || obtained.channels != 2) {
        SDL_CloseAudioDevice(S_AudioDevice);
        S_AudioDevice = 0;
        playSilently("it cannot play 44100 Hz 16-bit stereo");
        return;
    }
    // What is heard lags the stream by the block the device holds; SDL reports no further delay
    // of its own, so the obtained block is the output latency the play clock subtracts.
    S_BlockFrames = obtained.samples;
    reportLatency(obtained.samples * 1000 / obtained.freq);
    S_AudioRunning.store(true);
    SDL_PauseAudioDevice(S_AudioDevice, 0);
}

void setAudioOutputBlockRequest(int frames)
{
    S_BlockRequest = frames < 64 ? 64 : (frames > 4096 ? 4096 : frames);
}

int audioOutputBlockFrames()
{
    return S_BlockFrames;
}

bool audioOutputRunning()
{
    return S_AudioRunning.load();
}

void closeAudio_sys()
{
    if (S_AudioDevice != 0) {
        SDL_CloseAudioDevice(S_AudioDevice);  // waits for the audio thread to finish
        S_AudioDevice = 0;
    }
    S_AudioRunning.store(false);
    S_Silent.store(false);
    reportLatency(0);  // no output, nothing buffered
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
