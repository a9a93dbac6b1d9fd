// The song clock as a player's frames see it: plays a generated song through the real SDL output
// (dummy driver unless SDL_AUDIODRIVER says otherwise) while a loop paced at 60 frames per second
// reads the plain stream position and the play clock, then prints for both the step per frame
// (median, 5th and 95th percentile) and their difference from the wall clock, and how the audio
// thread's blocks came (intervals, late blocks, time spent reading the music).
//
//   bench-song_clock [--seconds S] [--block FRAMES] [--fps N]
//
// Defaults: a 180 s song, the output's own block (1024 frames), 60 frames per second.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/audio_provider.h"
#include "audio/play_clock.h"
#include "bench_util.h"
#include "device/audio_wiz.h"
#include "device/platform_wiz.h"
#include "device/system_wiz.h"
#include "support/ogg_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point origin, Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - origin).count();
}

// Passes the song through and notes, for every block, when the audio thread asked for it and
// how long reading it took. Storage is reserved up front: the audio thread never allocates.
class TTimedProvider : public TAudioProvider {
public:
    TTimedProvider(TAudioProvider* inner, size_t capacity) : inner(inner), starts(capacity), spans(capacity) {}
    ~TTimedProvider() override { delete inner; }
    void seek(int frame) override { inner->seek(frame); }
    int read(short* buffer, int frames) override
    {
        Clock::time_point start = Clock::now();
        int got = inner->read(buffer, frames);
        size_t n = count.load(std::memory_order_relaxed);
        if (n < starts.size()) {
            starts[n] = start;
            spans[n] = msSince(start, Clock::now());
            count.store(n + 1, std::memory_order_release);
        }
        return got;
    }
    int reachedEnd() override { return inner->reachedEnd(); }
    int position() override { return inner->position(); }
    void updatePosition() override { inner->updatePosition(); }
    int preloadTotal() override { return inner->preloadTotal(); }
    int preloadDone() override { return inner->preloadDone(); }
    void doPreloadStep() override { inner->doPreloadStep(); }
    void setEnabled(int on, int stem) override { inner->setEnabled(on, stem); }
    void setPause(int paused) override { inner->setPause(paused); }

    TAudioProvider* inner;
    std::vector<Clock::time_point> starts;
    std::vector<double> spans;
    std::atomic<size_t> count{0};
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p / 100.0 * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double mean(const std::vector<double>& v, size_t from, size_t to)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to && i < v.size(); i++, n++)
        sum += v[i];
    return n ? sum / (double)n : 0;
}

// steps: the clock's step per frame; wallSteps: the wall-clock time of the same frames. The
// aim is judged on the difference, so the pacing loop's own jitter does not count against it.
void printSteps(const char* what, const std::vector<double>& steps, const std::vector<double>& wallSteps)
{
    std::vector<double> off;
    for (size_t i = 0; i < steps.size(); i++)
        off.push_back(steps[i] - wallSteps[i]);
    double p5 = percentile(off, 5), p95 = percentile(off, 95);
    double worst = std::max(std::abs(p5), std::abs(p95));
    printf("%s step per frame: median %.2f ms, 5th %.2f ms, 95th %.2f ms\n", what, percentile(steps, 50),
           percentile(steps, 5), percentile(steps, 95));
    printf("%s step minus the frame's wall time: 5th %.2f ms, 95th %.2f ms (aim: within 2.00; ratio %.2f)\n",
           what, p5, p95, worst / 2.0);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 180;
    int block = 0;
    int fps = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--seconds"))
            seconds = std::max(5, atoi(argv[i + 1]));
        else if (!strcmp(argv[i], "--block"))
            block = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--fps"))
            fps = std::max(10, atoi(argv[i + 1]));
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    printf("generating a %d s song...\n", seconds);
    fflush(stdout);
    TTempDir dir;
    if (!writeOggFile(dir.file("song.ogg"), toneSamples(seconds * AUDIO_FREQUENCY, 330, 0.4))) {
        fprintf(stderr, "oggenc failed\n");
        return 1;
    }

    initPlatform();  // the desktop timer: getTime() runs in real time
    if (block > 0)
        setAudioOutputBlockRequest(block);
    openAudioOutput();
    int blockFrames = audioOutputBlockFrames();
    printf("audio driver %s, block %d frames (%.2f ms), output latency subtracted %d ms\n",
           getenv("SDL_AUDIODRIVER"), blockFrames, blockFrames * 1000.0 / AUDIO_FREQUENCY,
           playClockLatency());

    size_t capacity = (size_t)(seconds + 10) * AUDIO_FREQUENCY / (size_t)std::max(64, blockFrames) * 2;
    TTimedProvider* song = new TTimedProvider(
        new TMixedAudioProvider(nullptr, nullptr, nullptr, new TOGGProvider(dir.file("song.ogg").c_str())),
        capacity);
    while (song->preloadDone() < song->preloadTotal())
        song->doPreloadStep();
    song->seek(-AUDIO_FREQUENCY);  // a one-second lead-in, as the game starts a song
    setNewAudioProvider(song);
    song->setPause(0);
    resetPlayClock();

    // The frame loop: the same reads as the play loop, paced at fps by the wall clock.
    std::vector<double> wall, plain, played;
    wall.reserve((size_t)(seconds + 5) * (size_t)fps);
    plain.reserve(wall.capacity());
    played.reserve(wall.capacity());
    const double frameMs = 1000.0 / fps;
    Clock::time_point origin = Clock::now();
    Clock::time_point next = origin;
    const auto frameTime = std::chrono::microseconds((long)(frameMs * 1000));
    for (long frame = 0; !song->reachedEnd() && frame < (long)(seconds + 3) * fps; frame++) {
        // Like a display's refresh: a frame that comes late is not made up by hurrying the next.
        next += frameTime;
        if (Clock::now() > next)
            next = Clock::now();
        std::this_thread::sleep_until(next);
        int clock = updatePlayClock();
        // Once the song has ended its position falls back (to the absent guitar stem's 0):
        // that frame is no longer the song's.
        if (song->reachedEnd())
            break;
        wall.push_back(msSince(origin, Clock::now()));
        plain.push_back(song->position());
        played.push_back(clock);
    }
    song->setPause(1);
    if (getenv("SONG_CLOCK_DUMP")) {
        FILE* dump = fopen(getenv("SONG_CLOCK_DUMP"), "w");
        for (size_t i = 0; dump && i < wall.size(); i++)
            fprintf(dump, "%.2f %.0f %.0f\n", wall[i], plain[i], played[i]);
        if (dump)
            fclose(dump);
    }

    // Steps while the song plays (from its start to the end of the loop).
    size_t first = 0;
    while (first < plain.size() && plain[first] <= 0)
        first++;
    std::vector<double> plainSteps, clockSteps, wallSteps, clockMinusWall, clockMinusPlain;
    for (size_t i = first + 1; i < plain.size(); i++) {
        plainSteps.push_back(plain[i] - plain[i - 1]);
        clockSteps.push_back(played[i] - played[i - 1]);
        wallSteps.push_back(wall[i] - wall[i - 1]);
    }
    for (size_t i = first; i < plain.size(); i++) {
        clockMinusWall.push_back(played[i] - wall[i]);
        clockMinusPlain.push_back(played[i] - plain[i]);
    }
    double frames = (double)clockSteps.size();
    printf("frames while the song played: %.0f, frame time median %.2f ms (5th %.2f, 95th %.2f)\n",
           frames, percentile(wallSteps, 50), percentile(wallSteps, 5), percentile(wallSteps, 95));
    printSteps("plain position", plainSteps, wallSteps);
    printSteps("play clock    ", clockSteps, wallSteps);

    // Drift: the mean difference over the first and the last ten seconds of the song.
    size_t ten = (size_t)(10 * fps);
    size_t n = clockMinusWall.size();
    if (n > 2 * ten) {
        double audioDrift = mean(clockMinusPlain, n - ten, n) - mean(clockMinusPlain, 0, ten);
        double wallDrift = mean(clockMinusWall, n - ten, n) - mean(clockMinusWall, 0, ten);
        double plainWallDrift = (mean(plain, first + n - ten, first + n) - mean(wall, first + n - ten, first + n)) -
                                (mean(plain, first, first + ten) - mean(wall, first, first + ten));
        printf("play clock minus plain position: mean %.2f ms, 5th %.2f ms, 95th %.2f ms, "
               "last 10 s minus first 10 s %.2f ms over %.0f s (aim: no drift)\n",
               mean(clockMinusPlain, 0, n), percentile(clockMinusPlain, 5), percentile(clockMinusPlain, 95),
               audioDrift, (wall.back() - wall[first]) / 1000);
        printf("play clock minus wall clock: 5th %.2f ms, 95th %.2f ms, drift over the song %.2f ms (plain position's drift %.2f ms; ratio %.2f)\n",
               percentile(clockMinusWall, 5) - percentile(clockMinusWall, 50),
               percentile(clockMinusWall, 95) - percentile(clockMinusWall, 50), wallDrift, plainWallDrift,
               plainWallDrift != 0 ? wallDrift / plainWallDrift : 1.0);
    }

    // How the audio thread's blocks came.
    size_t blocks = song->count.load(std::memory_order_acquire);
    std::vector<double> intervals, spans(song->spans.begin(), song->spans.begin() + (long)blocks);
    double blockMs = blockFrames * 1000.0 / AUDIO_FREQUENCY;
    int late = 0;
    for (size_t i = 1; i < blocks; i++) {
        double gap = msSince(song->starts[i - 1], song->starts[i]);
        intervals.push_back(gap);
        if (gap > 1.5 * blockMs)
            late++;
    }
    double span = blocks > 1 ? msSince(song->starts[0], song->starts[blocks - 1]) : 0;
    printf("audio blocks: %zu, interval median %.2f ms, 99th %.2f ms, max %.2f ms, late (over 1.5 blocks) %d\n",
           blocks, percentile(intervals, 50), percentile(intervals, 99),
           intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end()), late);
    printf("audio rate: %.4f of real time (frames consumed per wall second / 44100)\n",
           span > 0 ? (blocks - 1) * (double)blockFrames / (span / 1000) / AUDIO_FREQUENCY : 0.0);
    printf("music read per block: median %.3f ms, max %.3f ms (block %.2f ms; ratio %.3f)\n",
           percentile(spans, 50), spans.empty() ? 0.0 : *std::max_element(spans.begin(), spans.end()),
           blockMs, spans.empty() ? 0.0 : *std::max_element(spans.begin(), spans.end()) / blockMs);

    setNewAudioProvider(nullAudioProvider);
    closeAudio_sys();
    runAudioProviderCleanup();
    return 0;
}
