// The mixer, run by the audio thread once per output block: sound effects first, in a fixed
// order of families, then the music. Integer arithmetic throughout; every addition is clamped,
// so when the sum saturates the order of families and voices is part of the result.
#include "audio/mixer.h"

#include "audio/audio.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "device/audio_wiz.h"
#include "settings/settings.h"

struct TSFXFamily {
    TSFX* voices;
    int count;
    int divisor;  // the family's level before the effect volume
};

static const TSFXFamily families[] = {
    {errorSound, 6, 6}, {crunchSound, 3, 4}, {suckSound, 5, 1},
    {startSound, 1, 2}, {inSound, 1, 4},     {outSound, 1, 4},
};

static void mixVoice(TSFX& voice, int divisor, int volume, short* out, int samples)
{
    int start = voice.playPos.load(std::memory_order_relaxed);
    if (start < 0)
        return;
    const short* data = voice.sampleData;
    int length = voice.sampleCount;
    int p = start;
    for (int i = 0; i < samples && p < length; i++, p++)
        out[i] = (short)clampSample(out[i] + data[p] / divisor * volume / 10);
    // If the main thread restarted the voice while we mixed, its 0 stays and wins.
    int next = p >= length ? -1 : p;
    voice.playPos.compare_exchange_strong(start, next, std::memory_order_relaxed);
}

// The music is read through a block on the stack; a device block larger than this is read in
// several pieces.
static const int musicBlockFrames = 4096;

static void mixMusic(short* out, int frames)
{
    TAudioProvider* provider = currentAudioProvider.load(std::memory_order_acquire);
    short music[musicBlockFrames * 2];
    for (int done = 0; done < frames;) {
        int want = frames - done < musicBlockFrames ? frames - done : musicBlockFrames;
        int got = provider->read(music, want);
        if (got > want)
            got = want;
        short* dest = out + done * 2;
        for (int i = 0; i < got * 2; i++)
            dest[i] = (short)clampSample(dest[i] + music[i] / 2);
        done += want;
    }
}

void audio_callback2(void* userdata, unsigned char* stream, int len)
{
    (void)userdata;
    runAudioProviderCleanup();
    short* out = reinterpret_cast<short*>(stream);
    int samples = len / 2;
    int volume = effectVolume.load(std::memory_order_relaxed);
    for (const TSFXFamily& family : families)
        for (int v = 0; v < family.count; v++)
            mixVoice(family.voices[v], family.divisor, volume, out, samples);
    // The play clock pairs the stream position this block leaves with the time it was consumed.
    playClockBlockStart();
    mixMusic(out, len / 4);
    playClockBlockDone(len / 4);
}

void initAudio()
{
    readSoundEffects();
    openAudioOutput();
}

void connectAudioOutput()
{
    setAudioOutputClient(audio_callback2, setPlayClockLatency);
}

void openAudioOutput()
{
    connectAudioOutput();
    initAudio_sys();
}
