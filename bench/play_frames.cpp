// Plays a dense Expert chart (sixteenth notes at 200 BPM with chords, hammer-ons, taps, open
// notes and long sustains, beat lines on every beat, a star-power phrase in every other bar, a
// solo, star power switched on whenever the bar allows) through playGame with the auto-player,
// off-screen at 320 x 240 and at 960 x 720,
// and in the same run draws bare frames (clear and flip only) at the same size. Prints frames
// per second, CPU milliseconds per frame and heap allocations per frame (which must stay 0) for
// play frames of the dense chart (at 960 x 720 also by bands of 2 and 4 players, necks side by
// side), play frames of an empty chart (stage, neck and HUD without
// notes) and bare frames, each with its ratio to a bare frame. Each size runs in its own child
// process, since the display is brought up once per process.
//
//   bench-play_frames [--seconds S] [--data DIR]
//
// DIR is the game folder whose ./gfx the play screen loads (default: data/ of the source tree,
// found from build/bench). S is the length of the song played, 20 s unless given.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "audio/audio_provider.h"
#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/video_wiz.h"
#include "game/autoplay.h"
#include "game/game.h"
#include "player/player.h"
#include "game/playscreen.h"
#include "render/gl_api.h"
#include "render/video.h"
#include "stage/stage.h"
#include "support/play_state.h"
#include "support/headless_display.h"
#include "support/scripted_device.h"
#include "support/test_stream.h"

#include "alloc_counter.h"

// The GL queues its work and may defer even a clear until something waits for it; every
// measured frame is finished before the next one starts, so its whole cost is counted.
static void (*finishGL)() = nullptr;
static void finishFrame()
{
    if (finishGL)
        finishGL();
}

// Draw calls, counted by a wrapper around the bound glDrawElements.
static long drawCalls = 0;
static decltype(&::glDrawElements) realDrawElements = nullptr;
static void GL_APIENTRY countDrawElements(GLenum mode, GLsizei count, GLenum type,
                                          const void* indices)
{
    drawCalls++;
    realDrawElements(mode, count, type, indices);
}

static double seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct TFigures {
    double drawCallsPerFrame = 0;
    double framesPerSecond = 0;
    double cpuMsPerFrame = 0;
    double allocationsPerFrame = 0;
};

static TNote* addNote(TNote**& tail, int time, int frets, int length, int type)
{
    TNote* note = new TNote();
    note->time = time;
    note->frets = frets;
    note->length = length;
    note->type = type;
    *tail = note;
    tail = &note->next;
    return note;
}

// Sixteenths at 200 BPM are 75 ms apart. Bars of 16 sixteenths alternate: a full bar of
// singles, two-lane chords and hammer-ons, then a bar that opens with a chord held 900 ms and
// ends with three sixteenths.
static TNote* denseChart(int songMs)
{
    TNote* head = nullptr;
    TNote** tail = &head;
    const int step = 75;
    for (int bar = 0; bar * 16 * step < songMs; bar++) {
        int start = 500 + bar * 16 * step;
        if (bar % 2 == 0) {
            for (int slot = 0; slot < 16; slot++) {
                int lane = (slot * 3 + bar) % 5;
                if (slot == 7)
                    addNote(tail, start + slot * step, 0, 0, NOTE_SINGLE);  // open
                else if (slot == 11)
                    addNote(tail, start + slot * step, 1 << lane, 0, NOTE_TAP);
                else if (slot % 4 == 0)
                    addNote(tail, start + slot * step, (1 << lane) | (1 << ((lane + 2) % 5)), 0,
                            NOTE_CHORD);
                else if (slot % 4 == 2)
                    addNote(tail, start + slot * step, 1 << ((lane + 1) % 5), 0, NOTE_HAMMER_ON);
                else
                    addNote(tail, start + slot * step, 1 << lane, 0, NOTE_SINGLE);
            }
        } else {
            addNote(tail, start, 0x3 << (bar % 4), 900, NOTE_CHORD);
            for (int slot = 13; slot < 16; slot++)
                addNote(tail, start + slot * step, 1 << (slot % 5), 0, NOTE_SINGLE);
            // The whole bar is a star-power phrase.
            track.difficulty[3].starPower[0].push_back({start, start + 16 * step - 1});
        }
    }
    // A solo over bars 4 to 7, so its running percentage and then its bonus are drawn.
    track.difficulty[3].solos[0].push_back({500 + 4 * 16 * step, 500 + 8 * 16 * step - 1});
    // A beat every four sixteenths, a measure every four beats, to past the last note.
    track.beats.clear();
    for (int beat = 0; beat * 4 * step < songMs + 2000; beat++)
        track.beats.push_back({500 + beat * 4 * step, beat % 4 == 0});
    return head;
}

// One play of the loaded chart with the auto-player at 60 frames per second of song time,
// measured from the 30th frame to the end of the song (the ending animation is left out).
static TFigures measurePlay(TScriptedBackend* device, int songMs, int necks = 1)
{
    TTestStream stream;
    stream.framesPerUpdate = 735;
    stream.framePos = 0;
    stream.endFrame = (int)((long long)songMs * 441 / 10);
    currentAudioProvider.store(&stream);
    resetAutoPlayer();

    int frame = 0, measuredFrames = 0;
    long allocationsBefore = 0, drawsBefore = 0;
    double wall = 0, cpu = 0;
    bool measuring = false, done = false;
    device->onFrame = [&] {
        finishFrame();
        frame++;
        // The word goes straight into `held`: a queue of words would allocate. Star power goes
        // on as soon as the bar allows, so most measured frames draw it.
        uint32_t star = playState(0).starEnergy >= 0.5 && !playState(0).starActive && frame % 2
                            ? 1u << WIZ_BUTTON_STAR_POWER
                            : 0;
        device->held = autoPlayerButtons(0, stream.nextPosition()) | star;
        // The band's other players, each on a pad of their own, without star power.
        device->playerWords = TPlayerWords();
        for (int p = 1; p < necks; p++) {
            device->playerWords.buttons[p] = autoPlayerButtons(p, stream.nextPosition());
            device->playerWords.attached |= (uint8_t)(1u << p);
        }
        if (frame == 30) {
            measuring = true;
            allocationsBefore = allocations;
            drawsBefore = drawCalls;
            wall = seconds(CLOCK_MONOTONIC);
            cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
        } else if (measuring && !done && stream.reachedEnd()) {
            done = true;
            wall = seconds(CLOCK_MONOTONIC) - wall;
            cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
            measuredFrames = frame - 30;
            allocationsBefore = allocations - allocationsBefore;
            drawsBefore = drawCalls - drawsBefore;
        }
    };
    for (int p = 0; p < MAX_PLAYERS; p++)
        player[p].playing = p < necks ? 1 : 0;
    playGame();
    device->onFrame = nullptr;
    device->playerWords = TPlayerWords();
    currentAudioProvider.store(nullAudioProvider);

    TFigures figures;
    if (measuredFrames > 0) {
        figures.framesPerSecond = measuredFrames / wall;
        figures.cpuMsPerFrame = cpu * 1000.0 / measuredFrames;
        figures.allocationsPerFrame = (double)allocationsBefore / measuredFrames;
        figures.drawCallsPerFrame = (double)drawsBefore / measuredFrames;
    }
    return figures;
}

static TFigures measureBare(int frames)
{
    for (int i = 0; i < 30; i++) {
        flipBuffers();
        finishFrame();
    }
    long allocationsBefore = allocations;
    double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; i++) {
        flipBuffers();
        finishFrame();
    }
    TFigures figures;
    figures.framesPerSecond = frames / (seconds(CLOCK_MONOTONIC) - wall);
    figures.cpuMsPerFrame = (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) * 1000.0 / frames;
    figures.allocationsPerFrame = (double)(allocations - allocationsBefore) / frames;
    return figures;
}

// Where a play frame's time goes: the frame's parts drawn as drawPlayFrame draws them, at
// moments of the dense chart, with the GL finished after each part so that each is charged its
// own rendering. Adds wall milliseconds per frame into parts[]: stage, neck with its notes, HUD
// beside the neck, texts, flip.
enum { PART_STAGE, PART_NECK, PART_HUD, PART_TEXTS, PART_FLIP, PART_COUNT };
static const char* partName[PART_COUNT] = {"stage", "neck and notes", "HUD", "texts", "flip"};

static void measureParts(int frames, double parts[PART_COUNT])
{
    TPlayerPlay& pp = playerPlay(0);
    for (int32_t& progress : pp.progress)
        progress = 0;
    TPlayerState& record = pp.state;
    record.firstNote = record.nextNote = 0;
    record.streak = 40;
    record.starActive = 1;  // the glow, the white bar and the ring behind the badge drawn too
    record.starEnergy = 0.75;
    record.multiplier = 4;
    record.quality = 800;
    record.score = 123456;
    TPlayFrame frame = {0, 0, 0, 0, -1, -1};
    for (int i = 0; i < frames; i++) {
        frame.pos = 1000 + 16 * i;
        int count = (int)pp.notes.size();
        while (record.firstNote < count &&
               pp.notes[record.firstNote]->time + pp.notes[record.firstNote]->length - frame.pos <
                   -400)
            record.firstNote++;
        const TNote* first = record.firstNote < count ? pp.notes[record.firstNote] : nullptr;
        record.heldNote = first && first->time + first->length > frame.pos ? record.firstNote : -1;
        double t[PART_COUNT + 1];
        t[0] = seconds(CLOCK_MONOTONIC);
        drawStage();
        finishFrame();
        t[1] = seconds(CLOCK_MONOTONIC);
        TNeckPose pose = neckPose(frame);
        drawNeck(currentPlay(), pp, frame.pos, pose, playNoteModels());
        finishFrame();
        t[2] = seconds(CLOCK_MONOTONIC);
        setZBuffer(0);
        drawNeckHud(pp, pose);
        setZBuffer(1);
        finishFrame();
        t[3] = seconds(CLOCK_MONOTONIC);
        setDefaultFrustum();
        drawPlayerTexts(pp);
        finishFrame();
        t[4] = seconds(CLOCK_MONOTONIC);
        flipBuffers();
        finishFrame();
        t[5] = seconds(CLOCK_MONOTONIC);
        for (int k = 0; k < PART_COUNT; k++)
            parts[k] += (t[k + 1] - t[k]) * 1000.0 / frames;
    }
}

static void print(const char* what, int width, int height, const TFigures& f, const TFigures& bare)
{
    printf("%s %dx%d frame rate: %.1f frames/s (%.2f x bare)\n", what, width, height,
           f.framesPerSecond, f.framesPerSecond / bare.framesPerSecond);
    printf("%s %dx%d wall time: %.3f ms/frame (%.2f x bare)\n", what, width, height,
           1000.0 / f.framesPerSecond, bare.framesPerSecond / f.framesPerSecond);
    printf("%s %dx%d CPU time: %.3f ms/frame (%.2f x bare)\n", what, width, height, f.cpuMsPerFrame,
           f.cpuMsPerFrame / bare.cpuMsPerFrame);
    printf("%s %dx%d allocations: %.2f /frame (must be 0)\n", what, width, height,
           f.allocationsPerFrame);
    printf("%s %dx%d draw calls: %.1f /frame (bare frame: %.1f)\n", what, width, height,
           f.drawCallsPerFrame, bare.drawCallsPerFrame);
}

static int runSize(int width, int height, int songMs, const std::string& data)
{
    setHeadlessSurfaceSize(width, height);
    std::string gfx = data + "/gfx";
    TScriptedBackend* device = bringUpHeadlessDisplay(gfx.c_str());
    device->frameMs = 17;
    finishGL = reinterpret_cast<void (*)()>(S_ModuleGL ? dlsym(S_ModuleGL, "glFinish") : nullptr);
    if (!finishGL)
        fprintf(stderr, "warning: no glFinish, the figures leave out deferred GL work\n");
    realDrawElements = GL->glDrawElements;
    GL->glDrawElements = countDrawElements;
    if (chdir(data.c_str()) != 0) {
        fprintf(stderr, "cannot enter %s\n", data.c_str());
        return 1;
    }

    TPlayer& record = player[0];
    record.playing = 1;
    record.difficulty = 3;
    record.instrument = 0;
    perPlayerQuality = 1;

    track.difficulty[3].notes[0] = denseChart(songMs);
    // A first play that is not counted: the GL driver builds its state for each new kind of draw
    // (its shader variants allocate) the first time it meets it, which is start-up cost, not
    // the cost of a frame.
    measurePlay(device, songMs);
    TFigures dense = measurePlay(device, songMs);
    int starActivations = playState(0).activations, starHit = playState(0).starPhrasesHit,
        starPhrases = playState(0).starPhrases;
    int hit = 0, total = 0;
    for (int32_t progress : playerPlay(0).progress) {
        hit += progress != 0;
        total++;
    }
    // A band on the same chart, necks side by side: at 960 x 720 only, where four fit in a row.
    const int bands[2] = {2, 4};
    TFigures band[2];
    bool bandSize = width >= 960;
    for (int k = 0; k < 2 && bandSize; k++) {
        for (int p = 1; p < bands[k]; p++) {
            player[p].difficulty = 3;
            player[p].instrument = 0;
        }
        band[k] = measurePlay(device, songMs, bands[k]);
    }
    double parts[PART_COUNT] = {};
    measureParts(songMs * 60 / 1000, parts);
    track.reset();
    TFigures empty = measurePlay(device, songMs);
    int frames = songMs * 60 / 1000;
    TFigures bare = measureBare(frames);

    print("play frames, dense chart", width, height, dense, bare);
    print("play frames, empty chart", width, height, empty, bare);
    for (int k = 0; k < 2 && bandSize; k++) {
        char what[64];
        snprintf(what, sizeof what, "play frames, dense chart, %d necks", bands[k]);
        print(what, width, height, band[k], bare);
    }
    print("bare frames", width, height, bare, bare);
    double whole = 0;
    for (double part : parts)
        whole += part;
    for (int k = 0; k < PART_COUNT; k++)
        printf("part of a play frame %dx%d, %s: %.3f ms/frame (%.2f of the frame)\n", width, height,
               partName[k], parts[k], parts[k] / whole);
    printf("auto-player %dx%d notes hit: %d of %d\n", width, height, hit, total);
    printf("star power %dx%d activations: %d, phrases hit: %d of %d\n", width, height,
           starActivations, starHit, starPhrases);
    fflush(stdout);
    return 0;
}

int main(int argc, char** argv)
{
    int songSeconds = 20;
    std::string data = __FILE__;
    data = data.substr(0, data.rfind('/')) + "/../data";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--seconds"))
            songSeconds = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : songSeconds;
        else if (!strcmp(argv[i], "--data"))
            data = argv[i + 1];
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int sizes[2][2] = {{320, 240}, {960, 720}};
    int failed = 0;
    for (const auto& size : sizes) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            exit(runSize(size[0], size[1], songSeconds * 1000, data));
        int status = 0;
        waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
