/*
 * Resets and drives the global mixer state for audio tests. A test starts with resetAudioState,
 * fills voices through setVoice and reads the mix from mixBlock.
 */
#include "support/audio_state.h"

#include <cstdlib>
#include <cstring>

#include "audio/mixer.h"
#include "settings/settings.h"

// The pointer carries no size, so count must not exceed the family's array.
static void clearFamily(TSFX* voices, int count)
{
    for (int i = 0; i < count; i++) {
        free(voices[i].sampleData);
        voices[i].sampleData = nullptr;
        voices[i].sampleCount = 0;
        voices[i].playPos = -1;
    }
}

void resetAudioState()
{
    clearFamily(errorSound, 6);
    clearFamily(crunchSound, 3);
    clearFamily(suckSound, 5);
    clearFamily(startSound, 1);
    clearFamily(inSound, 1);
    clearFamily(outSound, 1);
    effectVolume = guitarVolume = bassVolume = drumVolume = rhythmVolume = 7;
    setNewAudioProvider(nullAudioProvider);
    runAudioProviderCleanup();
}

void setVoice(TSFX& voice, const std::vector<short>& samples)
{
    // The voice owns a malloc'd copy, which the next setVoice or reset frees.
    free(voice.sampleData);
    // The extra byte keeps the request above zero when samples is empty.
    voice.sampleData = static_cast<short*>(malloc(samples.size() * sizeof(short) + 1));
    memcpy(voice.sampleData, samples.data(), samples.size() * sizeof(short));
    voice.sampleCount = (int)samples.size();
    voice.playPos = -1;
}

std::vector<short> mixBlock(int len)
{
    // The two spare bytes are not returned: len 8 gives 4 samples.
    std::vector<unsigned char> block((size_t)len + 2, 0);
    audio_callback2(nullptr, block.data(), len);
    std::vector<short> samples((size_t)len / 2);
    memcpy(samples.data(), block.data(), samples.size() * sizeof(short));
    return samples;
}
