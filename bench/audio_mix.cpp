// Plays a generated four-stem song of three minutes through TMixedAudioProvider::read and the
// mixer as fast as it can, and decodes the same four files with oggdec in the same run. Prints
// the CPU time per second of music of both and their ratio: decoding dominates, so the mix
// should cost little more than oggdec. The same song then plays through the practice stream at
// 100 % and time-stretched to 75 %: the CPU per second of the song's music of both, their ratio
// and the allocations the stretched play makes.
//
// Then a song of mixed stems as the community ships them: an Opus backing track at 48 kHz, an
// MP3 guitar at 44.1 kHz, Vorbis drums at 32 kHz and a mono Vorbis bass, played the same way
// (two of them through the resampler) against opusdec, mpg123 and oggdec decoding the same
// files. It also counts the heap allocations (malloc, calloc, realloc, from any library) the
// audio thread's work makes once the song plays: there should be none.
#include <sys/resource.h>
#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/audio_provider.h"
#include "audio/practice_provider.h"
#include "audio/song_stems.h"
#include "bench_util.h"
#include "support/ogg_fixture.h"
#include "support/stem_fixture.h"

// Every heap allocation of the process, counted while `countAllocations` is set.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);
static bool countAllocations = false;
static long heapAllocations = 0;
extern "C" void* malloc(size_t size)
{
    heapAllocations += countAllocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    heapAllocations += countAllocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size)
{
    heapAllocations += countAllocations;
    return __libc_realloc(p, size);
}

static const int songSeconds = 180;
static const int songFrames = 44100 * songSeconds;

// A stem that sounds a little like music: a few notes changing every half second over a bed of
// quiet noise, so that the encoder spends a realistic number of bits on it.
static std::vector<short> stemSamples(double baseFrequency, unsigned seed, int rate = 44100, int channels = 2)
{
    int frames = rate * songSeconds;
    std::vector<short> samples((size_t)frames * channels);
    unsigned state = seed;
    static const double steps[] = {1.0, 1.25, 1.5, 2.0, 1.125, 1.333};
    for (int i = 0; i < frames; i++) {
        double t = (double)i / rate;
        int note = (i / (rate / 2) + (int)seed) % 6;
        double f = baseFrequency * steps[note];
        double tone = 0.25 * sin(2 * M_PI * f * t) + 0.1 * sin(2 * M_PI * 2 * f * t + 0.5);
        state = state * 1664525u + 1013904223u;
        double noise = 0.04 * (((state >> 16) & 0xFFFF) / 32768.0 - 1.0);
        double v = (tone + noise) * 32767;
        samples[(size_t)channels * i] = (short)v;
        if (channels == 2)
            samples[2 * i + 1] = (short)(v * 0.8);
    }
    return samples;
}

static double processCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static double childCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The mixed song: plays it through the mixer, then decodes it with the reference decoders.
static int mixedSong(TTempDir& dir)
{
    struct {
        const char* name;
        const char* codec;
        int rate, channels;
        double base;
    } stems[] = {{"song.opus", "opus", 48000, 2, 220}, {"guitar.mp3", "mp3", 44100, 2, 330},
                 {"drums.ogg", "vorbis", 32000, 2, 880}, {"bass.ogg", "vorbis", 44100, 1, 110}};
    std::string song = dir.mkdir("mixed");
    printf("generating a %d s mixed song (Opus 48 kHz, MP3 44.1 kHz, Vorbis 32 kHz, mono Vorbis)...\n",
           songSeconds);
    for (const auto& s : stems) {
        std::string wav = song + "/" + s.name + ".wav";
        if (!writeWavFile(wav, stemSamples(s.base, 21, s.rate, s.channels), s.rate, s.channels) ||
            !encodeStem(wav, song + "/" + s.name, s.codec)) {
            fprintf(stderr, "encoding %s failed\n", s.name);
            return 1;
        }
        remove(wav.c_str());
    }

    double start = processCpuSeconds();
    TMixedAudioProvider* mix = openSongAudio(song.c_str(), TStemFallbacks());
    while (mix->preloadDone() < mix->preloadTotal())
        mix->doPreloadStep();
    setNewAudioProvider(mix);
    mix->seek(-1);
    mix->setPause(0);
    static unsigned char block[4096];
    long blocks = 0;
    long long checksum = 0;
    while (!mix->reachedEnd()) {
        for (unsigned char& b : block)
            b = 0;
        countAllocations = blocks >= 10;  // after the first blocks: the song is playing
        audio_callback2(nullptr, block, sizeof block);
        countAllocations = false;
        checksum += block[blocks % sizeof block];
        blocks++;
    }
    double mixSeconds = processCpuSeconds() - start;
    setNewAudioProvider(nullAudioProvider);
    runAudioProviderCleanup();

    double before = childCpuSeconds();
    std::vector<std::vector<std::string>> decoders = {
        {"opusdec", "--quiet", song + "/song.opus", "/dev/null"},
        {"mpg123", "-q", "-s", song + "/guitar.mp3"},
        {"oggdec", "-Q", "-o", "/dev/null", song + "/drums.ogg"},
        {"oggdec", "-Q", "-o", "/dev/null", song + "/bass.ogg"}};
    for (const auto& command : decoders)
        if (runQuiet(command) != 0) {
            fprintf(stderr, "%s failed\n", command[0].c_str());
            return 1;
        }
    double decodeSeconds = childCpuSeconds() - before;

    double music = blocks * 1024 / 44100.0;
    printf("mixed song: played %.1f s of music in %ld blocks (checksum %lld)\n", music, blocks, checksum);
    printf("mixed song, mixer + decoders + resampler: %.3f ms CPU per second of music\n",
           1000 * mixSeconds / music);
    printf("mixed song, opusdec + mpg123 + oggdec: %.3f ms CPU per second of music\n",
           1000 * decodeSeconds / music);
    printf("mixed song, heap allocations while playing: %ld count\n", heapAllocations);
    printf("ratio mixed song / its decoders: %.3f (aim: at most 1.15)\n", mixSeconds / decodeSeconds);
    return 0;
}

// The four-stem song through the practice stream at `percent`: CPU seconds for the whole song,
// and the heap allocations made once it plays.
static double practiceRun(TTempDir& dir, const char* const names[4], int percent, long* allocations)
{
    double start = processCpuSeconds();
    TMixedAudioProvider* mix = new TMixedAudioProvider(
        new TOGGProvider(dir.file(names[0]).c_str()), new TOGGProvider(dir.file(names[1]).c_str()),
        new TOGGProvider(dir.file(names[2]).c_str()), new TOGGProvider(dir.file(names[3]).c_str()));
    while (mix->preloadDone() < mix->preloadTotal())
        mix->doPreloadStep();
    TPracticeAudioProvider* practice = new TPracticeAudioProvider(mix);
    practice->setSpeed(percent);
    setNewAudioProvider(practice);
    practice->seek(-1);
    practice->setPause(0);
    static unsigned char block[4096];
    long blocks = 0;
    heapAllocations = 0;
    while (!practice->reachedEnd()) {
        for (unsigned char& b : block)
            b = 0;
        countAllocations = blocks >= 10;
        audio_callback2(nullptr, block, sizeof block);
        countAllocations = false;
        blocks++;
    }
    double seconds = processCpuSeconds() - start;
    *allocations = heapAllocations;
    heapAllocations = 0;
    setNewAudioProvider(nullAudioProvider);
    runAudioProviderCleanup();
    return seconds;
}

// Practice: the same song slowed to 75 % with its pitch kept, against the practice stream at
// full speed (which plays the mix as it is), per second of the song's music.
static void practiceLines(TTempDir& dir, const char* const names[4])
{
    long fullAllocations = 0, slowAllocations = 0;
    double full = practiceRun(dir, names, 100, &fullAllocations);
    double slow = practiceRun(dir, names, 75, &slowAllocations);
    printf("practice 100%%: %.3f ms CPU per second of music\n", 1000 * full / songSeconds);
    printf("practice 75%% (time-stretched): %.3f ms CPU per second of music\n", 1000 * slow / songSeconds);
    printf("practice 75%%, heap allocations while playing: %ld count\n", slowAllocations);
    printf("ratio practice 75%% / 100%%: %.3f (aim: at most 3)\n", slow / full);
}

int main()
{
    TTempDir dir;
    const char* names[4] = {"guitar.ogg", "rhythm.ogg", "drums.ogg", "song.ogg"};
    const double bases[4] = {330, 110, 880, 220};
    printf("generating a %d s four-stem song...\n", songSeconds);
    for (int s = 0; s < 4; s++)
        if (!writeOggFile(dir.file(names[s]), stemSamples(bases[s], 11 + s))) {
            fprintf(stderr, "oggenc failed\n");
            return 1;
        }

    double start = processCpuSeconds();
    TMixedAudioProvider* mix = new TMixedAudioProvider(
        new TOGGProvider(dir.file(names[0]).c_str()), new TOGGProvider(dir.file(names[1]).c_str()),
        new TOGGProvider(dir.file(names[2]).c_str()), new TOGGProvider(dir.file(names[3]).c_str()));
    while (mix->preloadDone() < mix->preloadTotal())
        mix->doPreloadStep();
    setNewAudioProvider(mix);
    mix->seek(-1);
    mix->setPause(0);
    static unsigned char block[4096];
    long blocks = 0;
    long long checksum = 0;
    while (!mix->reachedEnd()) {
        for (unsigned char& b : block)
            b = 0;
        audio_callback2(nullptr, block, sizeof block);
        checksum += block[blocks % sizeof block];
        blocks++;
    }
    double mixSeconds = processCpuSeconds() - start;
    setNewAudioProvider(nullAudioProvider);
    runAudioProviderCleanup();

    double before = childCpuSeconds();
    for (const char* name : names) {
        std::string command = "oggdec -Q -o /dev/null '" + dir.file(name) + "'";
        if (system(command.c_str()) != 0) {
            fprintf(stderr, "oggdec failed\n");
            return 1;
        }
    }
    double decodeSeconds = childCpuSeconds() - before;

    double music = blocks * 1024 / 44100.0;
    printf("played %.1f s of music in %ld blocks of 1024 frames (checksum %lld)\n", music, blocks, checksum);
    printf("mixer + providers: %.3f ms CPU per second of music\n", 1000 * mixSeconds / music);
    printf("oggdec, 4 files:   %.3f ms CPU per second of music\n", 1000 * decodeSeconds / music);
    printf("ratio: %.3f (aim: at most 1.15)\n", mixSeconds / decodeSeconds);
    practiceLines(dir, names);
    return mixedSong(dir);
}
