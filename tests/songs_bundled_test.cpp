// The demo songs in data/songs, read through the game's own code: their charts, their stems, and
// whether the notes of the charts land on what the stems play.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <climits>
#include <memory>

#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "player/player.h"
#include "library/songinfo.h"
#include "stage/stage.h"
#include "support/play_state.h"
#include "support/audio_state.h"
#include "support/headless_display.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "support/test_stream.h"

namespace {

const char* const bundledSongs[] = {"voltage_avenue", "lantern_waltz", "circuit_breaker",
                                    "tidal_shift"};
const char* const stemFiles[] = {"guitar.ogg", "rhythm.ogg", "drums.ogg", "song.ogg"};

std::string songDir(const char* folder)
{
    return std::string(CHORDVOLT_SOURCE_DIR "/data/songs/") + folder;
}

std::vector<const TNote*> notesOf(int difficulty, int instrument)
{
    std::vector<const TNote*> out;
    for (const TNote* n = track.difficulty[difficulty].notes[instrument]; n; n = n->next)
        out.push_back(n);
    return out;
}

int laneCount(int frets)
{
    int count = 0;
    for (int lane = 0; lane < 5; lane++)
        count += (frets >> lane) & 1;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Onset detection: spectral flux of log magnitudes over short windows, peaks picked against a
// moving average.

const int fftSize = 512;  // 11.6 ms
const int hop = 128;      // 2.9 ms

// In-place radix-2 FFT of fftSize points, re and im separate, twiddles computed once.
void fft(float* re, float* im)
{
    static float cosTable[fftSize / 2], sinTable[fftSize / 2];
    static bool ready = false;
    if (!ready) {
        for (int k = 0; k < fftSize / 2; k++) {
            cosTable[k] = (float)std::cos(2.0 * M_PI * k / fftSize);
            sinTable[k] = (float)-std::sin(2.0 * M_PI * k / fftSize);
        }
        ready = true;
    }
    for (int i = 1, j = 0; i < fftSize; i++) {
        int bit = fftSize >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (int len = 2; len <= fftSize; len <<= 1) {
        const int stride = fftSize / len;
        for (int i = 0; i < fftSize; i += len) {
            for (int k = 0; k < len / 2; k++) {
                const float wr = cosTable[k * stride], wi = sinTable[k * stride];
                const int a = i + k, b = a + len / 2;
                const float vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - vr;
                im[b] = im[a] - vi;
                re[a] += vr;
                im[a] += vi;
            }
        }
    }
}

// The whole stem as mono samples, decoded by the game's stream provider.
std::vector<float> decodeStem(const std::string& path)
{
    TOGGProvider stem(path.c_str());
    while (stem.preloadDone() < stem.preloadTotal())
        stem.doPreloadStep();
    std::vector<float> mono;
    std::vector<short> block(2 * 4096);
    int got;
    while ((got = stem.read(block.data(), 4096)) > 0)
        for (int i = 0; i < got; i++)
            mono.push_back((block[2 * i] + block[2 * i + 1]) / 65536.0f);
    return mono;
}

// Onset times in milliseconds.
std::vector<double> detectOnsets(const std::vector<float>& samples)
{
    std::vector<float> window(fftSize);
    for (int i = 0; i < fftSize; i++)
        window[i] = 0.5f - 0.5f * std::cos(2.0f * (float)M_PI * i / fftSize);
    const int frames = samples.size() < (size_t)fftSize ? 0 : (int)((samples.size() - fftSize) / hop);
    // Each bin's rise is measured against the largest of its neighbours two frames back, so a
    // note's vibrato or a drifting partial does not count as a new attack.
    const int bins = fftSize / 2, lag = 2;
    std::vector<float> flux(frames, 0.0f), magnitudes((size_t)(lag + 1) * bins, 0.0f);
    float re[fftSize], im[fftSize];
    for (int f = 0; f < frames; f++) {
        for (int i = 0; i < fftSize; i++) {
            re[i] = samples[(size_t)f * hop + i] * window[i];
            im[i] = 0.0f;
        }
        fft(re, im);
        float* now = &magnitudes[(size_t)(f % (lag + 1)) * bins];
        for (int k = 1; k < bins; k++)
            now[k] = std::log1p(100.0f * std::sqrt(re[k] * re[k] + im[k] * im[k]));
        if (f < lag)
            continue;
        const float* before = &magnitudes[(size_t)((f - lag) % (lag + 1)) * bins];
        float sum = 0.0f;
        for (int k = 1; k < bins - 1; k++) {
            const float reference = std::max(before[k - 1], std::max(before[k], before[k + 1]));
            sum += std::max(0.0f, now[k] - reference);
        }
        flux[f] = sum;
    }
    std::vector<double> onsets;
    const int peakRadius = 5, averageRadius = 25;
    float level = 0.0f;
    for (float v : flux)
        level += v;
    // A peak must stand out from its surroundings by one and a half times the stem's mean flux:
    // enough to skip the wobble of a held note, little enough for a soft hi-hat.
    const float floor = frames ? 1.5f * level / frames : 0.0f;
    for (int f = 1; f < frames; f++) {
        bool peak = true;
        double average = 0.0;
        int count = 0;
        for (int g = std::max(0, f - averageRadius); g <= std::min(frames - 1, f + averageRadius); g++) {
            if (std::abs(g - f) <= peakRadius && flux[g] > flux[f])
                peak = false;
            average += flux[g];
            count++;
        }
        if (peak && flux[f] > average / count + floor && flux[f] > flux[f - 1])
            onsets.push_back(((double)f * hop + fftSize / 2) * 1000.0 / AUDIO_FREQUENCY);
    }
    return onsets;
}

struct TAlignment {
    double share;         // notes with an onset inside the window
    double medianOffset;  // ms from a matched note to its nearest onset
};

TAlignment alignment(const std::vector<const TNote*>& notes, const std::vector<double>& onsets,
                     double before, double after, double shift = 0.0)
{
    int matched = 0;
    std::vector<double> offsets;
    for (const TNote* n : notes) {
        const double t = n->time + shift;
        auto it = std::lower_bound(onsets.begin(), onsets.end(), t - before);
        double best = 1e9;
        for (; it != onsets.end() && *it <= t + after; ++it)
            if (std::fabs(*it - t) < std::fabs(best))
                best = *it - t;
        if (best < 1e8) {
            matched++;
            offsets.push_back(best);
        }
    }
    TAlignment result{notes.empty() ? 0.0 : (double)matched / notes.size(), 0.0};
    if (!offsets.empty()) {
        std::sort(offsets.begin(), offsets.end());
        result.medianOffset = offsets[offsets.size() / 2];
    }
    return result;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Every song loads with all twelve charts, reductions that really reduce, and four stems that
// the game can play side by side.
TEST(BundledSongs, ChartsAndStemsLoadThroughTheGame)
{
    for (const char* folder : bundledSongs) {
        SCOPED_TRACE(folder);
        const std::string dir = songDir(folder);
        TSongInfo info(dir.c_str());
        ASSERT_NE(info.name, nullptr);
        EXPECT_STRNE(info.name, folder) << "song.ini names the song";
        ASSERT_NE(info.artist, nullptr);
        EXPECT_EQ(info.delay, 0);

        loadSongChart(track, dir.c_str());
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            int previous = 0;
            for (int d = 0; d < DIFFICULTY_COUNT; d++) {
                const int count = countNotes(track.difficulty[d].notes[i]);
                EXPECT_GE(count, 10) << "instrument " << i << " difficulty " << d;
                EXPECT_GT(count, previous) << "instrument " << i << " difficulty " << d;
                previous = count;
            }
        }

        int chords = 0, hammerOns = 0, sustains = 0;
        for (const TNote* n : notesOf(3, 0)) {
            chords += n->type == NOTE_CHORD;
            hammerOns += n->type == NOTE_HAMMER_ON;
            sustains += n->length >= 300;
        }
        EXPECT_GT(chords, 0);
        EXPECT_GT(hammerOns, 0);
        EXPECT_GT(sustains, 0);

        // Easy: single notes on the first three lanes; Normal: no orange lane.
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            for (const TNote* n : notesOf(0, i)) {
                EXPECT_EQ(laneCount(n->frets), 1) << "instrument " << i << " at " << n->time;
                EXPECT_EQ(n->frets & ~7, 0) << "instrument " << i << " at " << n->time;
            }
            for (const TNote* n : notesOf(1, i))
                EXPECT_EQ(n->frets & 16, 0) << "instrument " << i << " at " << n->time;
        }

        double seconds[4];
        for (int s = 0; s < 4; s++) {
            OggVorbis_File file;
            const std::string path = dir + "/" + stemFiles[s];
            ASSERT_EQ(ov_fopen(path.c_str(), &file), 0) << path;
            const vorbis_info* vi = ov_info(&file, -1);
            EXPECT_EQ(vi->rate, 44100) << path;
            EXPECT_EQ(vi->channels, 2) << path;
            seconds[s] = ov_time_total(&file, -1);
            ov_clear(&file);
        }
        const double longest = *std::max_element(seconds, seconds + 4);
        const double shortest = *std::min_element(seconds, seconds + 4);
        EXPECT_LT(longest - shortest, 1.0);
        EXPECT_GE(shortest, 60.0);
        EXPECT_LE(longest, 125.0);
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            std::vector<const TNote*> expert = notesOf(3, i);
            ASSERT_FALSE(expert.empty());
            EXPECT_LT(expert.back()->time + expert.back()->length, shortest * 1000.0);
        }
    }
    track.reset();
}

// The Expert guitar and drum notes land on attacks in their stems. Shifting the chart by a
// tenth of a second must lose most matches, which shows the detector does not find an onset
// everywhere.
TEST(BundledSongs, ExpertNotesLandOnTheStemsOnsets)
{
    struct TCheck {
        int instrument;
        const char* stem;
        double before, after;  // window around a note, ms
    };
    const TCheck checks[] = {{0, "guitar.ogg", 25.0, 45.0}, {2, "drums.ogg", 25.0, 25.0}};
    for (const char* folder : bundledSongs) {
        const std::string dir = songDir(folder);
        loadSongChart(track, dir.c_str());
        for (const TCheck& check : checks) {
            SCOPED_TRACE(std::string(folder) + " " + check.stem);
            const std::vector<double> onsets = detectOnsets(decodeStem(dir + "/" + check.stem));
            const std::vector<const TNote*> notes = notesOf(3, check.instrument);
            const TAlignment found = alignment(notes, onsets, check.before, check.after);
            const TAlignment shifted = alignment(notes, onsets, check.before, check.after, 100.0);
            printf("%-16s %-10s %4zu notes, %5zu onsets: %.1f%% matched, median offset %+.1f ms;"
                   " shifted by 100 ms: %.1f%%\n",
                   folder, check.stem, notes.size(), onsets.size(), 100.0 * found.share,
                   found.medianOffset, 100.0 * shifted.share);
            EXPECT_GE(found.share, 0.9);
            EXPECT_LT(shifted.share, 0.5);
        }
    }
    track.reset();
}

// The committed charts are what the generator writes, and it writes the same files every time.
TEST(BundledSongs, GeneratorRewritesTheSameCharts)
{
    if (system("python3 -c 'import argparse' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is needed to run tools/make_songs.py";
    TTempDir temp;
    for (const char* run : {"a", "b"}) {
        const std::string command = "python3 '" CHORDVOLT_SOURCE_DIR "/tools/make_songs.py' "
                                    "--charts-only '" + temp.file(run) + "' >/dev/null";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    for (const char* folder : bundledSongs) {
        for (const char* file : {"notes.mid", "song.ini"}) {
            SCOPED_TRACE(std::string(folder) + "/" + file);
            const std::string a = readFile(temp.file("a/") + folder + "/" + file);
            ASSERT_FALSE(a.empty());
            EXPECT_EQ(a, readFile(temp.file("b/") + folder + "/" + file));
            EXPECT_EQ(a, readFile(songDir(folder) + "/" + file));
        }
    }
}

namespace {

struct TScriptRun {
    int status;
    std::string err;
};

// Runs tools/make_songs.py with PATH set to binDir only, so the test decides which programs
// the generator finds; the stand-ins there fail whenever they are run.
TScriptRun runGenerator(const TTempDir& temp, const std::string& binDir, const std::string& args)
{
    std::string python;
    FILE* pipe = popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r");
    char line[1024];
    if (pipe && fgets(line, sizeof line, pipe))
        python = line;
    if (pipe)
        pclose(pipe);
    while (!python.empty() && (python.back() == '\n' || python.back() == '\r'))
        python.pop_back();
    const std::string errFile = temp.file("stderr.txt");
    const std::string command = "env PATH='" + binDir + "' '" + python +
                                "' '" CHORDVOLT_SOURCE_DIR "/tools/make_songs.py' " + args +
                                " >/dev/null 2>'" + errFile + "'";
    const int status = system(command.c_str());
    TScriptRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errFile)};
    remove(errFile.c_str());
    return run;
}

std::string listFolder(const std::string& dir)
{
    std::string out;
    FILE* pipe = popen(("cd '" + dir + "' && find . | sort").c_str(), "r");
    char line[1024];
    while (pipe && fgets(line, sizeof line, pipe))
        out += line;
    if (pipe)
        pclose(pipe);
    return out;
}

}  // namespace

// Without fluidsynth, the sound font, oggenc or sox the generator says in one line what to
// install and writes nothing; when rendering fails it leaves the songs as they were.
TEST(BundledSongs, GeneratorRefusesMissingToolsAndKeepsOldSongs)
{
    if (system("python3 -c 'import argparse' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is needed to run tools/make_songs.py";
    struct TCase {
        const char* programs;  // stand-ins put on the PATH
        bool soundFont;
        const char* message;
    };
    const TCase cases[] = {
        {"", true, "apt-get install fluidsynth"},
        {"fluidsynth", false, "apt-get install fluid-soundfont-gm"},
        {"fluidsynth", true, "apt-get install vorbis-tools"},
        {"fluidsynth oggenc", true, "apt-get install sox"},
        {"fluidsynth oggenc sox", true, "tidal_shift: fluidsynth failed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("programs: ") + c.programs);
        TTempDir temp;
        const std::string bin = temp.mkdir("bin");
        std::istringstream names(c.programs);
        std::string name;
        while (names >> name) {
            ASSERT_TRUE(std::ofstream(bin + "/" + name) << "#!/bin/sh\nexit 1\n");
            ASSERT_EQ(system(("chmod +x '" + bin + "/" + name + "'").c_str()), 0);
        }
        const std::string font = temp.file(c.soundFont ? "font.sf2" : "absent.sf2");
        if (c.soundFont) {
            ASSERT_TRUE(std::ofstream(font) << "stand-in");
        }
        // an earlier version of the song, which a failed run must leave alone
        const std::string out = temp.mkdir("out");
        temp.mkdir("out/tidal_shift");
        ASSERT_TRUE(std::ofstream(out + "/tidal_shift/song.ini") << "name = Old\n");
        const std::string before = listFolder(out);

        const TScriptRun run = runGenerator(
            temp, bin, "--only tidal_shift --sound-font '" + font + "' '" + out + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(listFolder(out), before);
        EXPECT_EQ(readFile(out + "/tidal_shift/song.ini"), "name = Old\n");
    }
}

// A bundled song played through the play loop by the auto-player, frame by frame at 60 frames
// per second of song time (a test clock, not the sound card): every note of the chart is hit
// and the song plays to its end. Two plays keep the run short: the song whose tempo changes
// four times, and the densest drum chart.
TEST(BundledSongs, TheAutoPlayerPlaysThemThroughToTheEnd)
{
    struct TCase {
        const char* folder;
        int instrument;
    };
    const TCase cases[] = {{"tidal_shift", 0}, {"circuit_breaker", 2}};
    TScriptedBackend* device = bringUpHeadlessDisplay();
    device->frameMs = 17;
    TTempDir folder;
    TChdir cwd(folder.path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.folder);
        resetAudioState();
        loadSongChart(track, songDir(c.folder).c_str());
        const std::vector<const TNote*> notes = notesOf(3, c.instrument);
        ASSERT_FALSE(notes.empty());
        TTestStream stream;
        stream.framesPerUpdate = 735;
        stream.framePos = -44100;  // a second of lead-in
        stream.endFrame = (int)((notes.back()->time + notes.back()->length + 1000) * 441LL / 10);
        currentAudioProvider.store(&stream);
        for (TPlayer& record : player)
            record = TPlayer();
        player[0].playing = 1;
        player[0].instrument = c.instrument;
        player[0].difficulty = 3;
        perPlayerQuality = 1;
        luaSavedPathBuffer[0] = 0;
        resetAutoPlayer();
        device->onFrame = [&] {
            device->frames.push_back(autoPlayerButtons(0, stream.nextPosition()));
        };
        const int result = playGame();
        device->onFrame = nullptr;
        currentAudioProvider.store(nullAudioProvider);

        EXPECT_EQ(result, 2);
        int hits = 0;
        for (int32_t progress : playerPlay(0).progress)
            hits += progress != 0;
        EXPECT_EQ(hits, (int)notes.size());
        EXPECT_EQ(playState(0).bestStreak, (int)notes.size());
    }
    track.reset();
    for (TPlayer& record : player)
        record = TPlayer();
    perPlayerQuality = 0;
}
