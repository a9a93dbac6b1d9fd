// Sound effects: decoded whole at start-up so that starting one is a single store.
#include "audio/audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "device/random_wiz.h"
#include "device/strfunc.h"

TSFX errorSound[6];
TSFX crunchSound[3];
TSFX suckSound[5];
TSFX startSound[1];
TSFX inSound[1];
TSFX outSound[1];

// Largest effect accepted: ten minutes is far beyond any effect and keeps sizes in an int.
static const long long maxEffectFrames = 44100LL * 600;

void ReadSFX(const char* fileName, TSFX* sfx)
{
    free(sfx->sampleData);
    sfx->sampleData = nullptr;
    sfx->sampleCount = 0;
    sfx->playPos.store(-1);
    FILE* file = fopen(fileName, "rb");
    if (!file)
        return;
    OggVorbis_File decoder;
    if (ov_open(file, &decoder, nullptr, 0) != 0) {
        fclose(file);
        return;
    }
    ogg_int64_t frames = ov_pcm_total(&decoder, -1);
    if (frames > 0 && frames <= maxEffectFrames) {
        int bytes = (int)frames * 4;
        // Zeroed, so a decode that stops early leaves silence in the rest of the voice.
        char* data = static_cast<char*>(calloc((size_t)frames, 4));
        if (data) {
            int filled = 0;
            int bitstream = 0;
            while (filled < bytes) {
                long got = ov_read(&decoder, data + filled, bytes - filled, 0, 2, 1, &bitstream);
                if (got <= 0)
                    break;
                filled += (int)got;
            }
            sfx->sampleData = reinterpret_cast<short*>(data);
            sfx->sampleCount = (int)frames * 2;
        }
    }
    ov_clear(&decoder);  // also closes the file
}

static void readFamily(TSFX* voices, int count, const char* pattern)
{
    char fileName[1024];
    for (int i = 0; i < count; i++) {
        nprintf(fileName, sizeof fileName, pattern, i + 1);
        ReadSFX(fileName, &voices[i]);
    }
}

void readSoundEffects()
{
    readFamily(errorSound, 6, "./sfx/fiba%i.ogg");
    readFamily(crunchSound, 3, "./sfx/crunch%i.ogg");
    readFamily(suckSound, 5, "./sfx/tobrin%i.ogg");
    ReadSFX("./sfx/applause.ogg", &startSound[0]);
    ReadSFX("./sfx/in.ogg", &inSound[0]);
    ReadSFX("./sfx/out.ogg", &outSound[0]);
}

static void start(TSFX& voice)
{
    voice.playPos.store(0, std::memory_order_relaxed);
}

void playStart() { start(startSound[0]); }
void playIn() { start(inSound[0]); }
void playOut() { start(outSound[0]); }
void playCrunch() { start(crunchSound[randomBelow(RANDOM_COSMETIC, 3)]); }
void playSuck() { start(suckSound[randomBelow(RANDOM_COSMETIC, 5)]); }
void playError() { start(errorSound[randomBelow(RANDOM_COSMETIC, 6)]); }
