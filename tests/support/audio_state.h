// Puts the global audio state (effect voices, volumes, current provider) back to a silent start,
// so that audio tests do not see each other's voices.
#pragma once
#include <vector>

#include "audio/audio.h"
#include "audio/audio_provider.h"

void resetAudioState();

// Gives a voice these samples (interleaved stereo), idle.
void setVoice(TSFX& voice, const std::vector<short>& samples);

// Runs one mixer block of len bytes over silence and returns the samples (len / 2 of them).
std::vector<short> mixBlock(int len);

// A provider that returns a fixed sample value, counts its reads and reports its deletion.
class TConstantProvider : public TAudioProvider {
public:
    TConstantProvider(short value, bool* deleted = nullptr) : value(value), deleted(deleted) {}
    ~TConstantProvider() override
    {
        if (deleted)
            *deleted = true;
    }
    int read(short* buffer, int frames) override
    {
        reads++;
        int n = frames < limit ? frames : limit;
        for (int i = 0; i < n * 2; i++)
            buffer[i] = value;
        return n;
    }
    short value;
    int limit = 1 << 30;  // frames returned at most per read
    int reads = 0;
    bool* deleted;
};
