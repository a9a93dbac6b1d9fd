// Where a play frame's drawing time goes. Draws, off-screen at 320 x 240 and at 960 x 720, a
// dense Expert chart (sixteenth notes at 200 BPM, chords and long sustains, one held) scrolling
// at 60 frames per second of song time, and times the pieces of the play screen one by one,
// each followed by a flip: the bare frame (clear and flip only), the neck without notes (strip,
// markers), the notes with their tails, the meter, dots, badge and flames beside the neck, the
// texts, and the whole frame as the play loop draws it. Prints CPU milliseconds per frame,
// frames per second, the ratio to the bare frame and heap allocations per frame (must be 0).
// Each size runs in its own child process, since the display is brought up once per process.
//
//   bench-play_screen_parts [--frames N]
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "device/video_wiz.h"
#include "game/game.h"
#include "player/player.h"
#include "game/playscreen.h"
#include "render/video.h"
#include "support/play_scene.h"
#include "support/scripted_device.h"

// Counts every C++ heap allocation, so the frame loop can prove it makes none. Mesa's software
// rasteriser (parts of it C++, and LLVM for its shaders) allocates while it draws; allocations
// called from inside the GL driver are counted apart from the game's own.
static long allocations = 0;
static long driverAllocations = 0;

static bool calledFromDriver(void* caller)
{
    Dl_info info;
    // The rasteriser itself, and LLVM, which it compiles its shaders with.
    return dladdr(caller, &info) && info.dli_fname &&
           (strstr(info.dli_fname, "/dri/") || strstr(info.dli_fname, "libLLVM"));
}

void* operator new(size_t size)
{
    if (calledFromDriver(__builtin_return_address(0)))
        driverAllocations++;
    else
        allocations++;
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

static double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Sixteenths at 200 BPM (75 ms apart) for a minute: every fourth a chord, every eighth a
// sustain of 600 ms, the rest singles and hammer-ons walking over the lanes.
static std::vector<TSceneNote> denseChart()
{
    std::vector<TSceneNote> notes;
    for (int i = 0; i < 800; i++) {
        int time = 1000 + 75 * i;
        if (i % 8 == 0)
            notes.push_back({time, 1 | 4, 600, NOTE_CHORD});
        else if (i % 4 == 0)
            notes.push_back({time, 2 | 8 | 16, 0, NOTE_CHORD});
        else
            notes.push_back({time, 1 << (i % 5), 0, i % 3 == 2 ? NOTE_HAMMER_ON : NOTE_SINGLE});
    }
    return notes;
}

enum EPart { PART_BARE, PART_NECK, PART_NOTES, PART_HUD, PART_TEXTS, PART_FRAME, PART_COUNT };
static const char* partName[PART_COUNT] = {"bare frame", "neck", "neck+notes", "beside neck",
                                           "texts", "play frame"};

// One frame of the part at song position pos; the neck-only part draws with no notes.
static void drawPart(int part, int pos, int first)
{
    TPlayerPlay& pp = scenePlayer();
    TPlayFrame frame = sceneFrame(pos);
    TNeckPose pose = neckPose(frame);
    switch (part) {
    case PART_BARE:
        break;
    case PART_NECK:
        pp.state.firstNote = (int)pp.notes.size();
        drawNeck(scenePlay(), pp, pos, pose, playNoteModels());
        pp.state.firstNote = first;
        break;
    case PART_NOTES:
        drawNeck(scenePlay(), pp, pos, pose, playNoteModels());
        break;
    case PART_HUD:
        setZBuffer(0);
        drawNeckHud(pp, pose);
        setZBuffer(1);
        break;
    case PART_TEXTS:
        setDefaultFrustum();
        drawPlayerTexts(pp);
        break;
    case PART_FRAME:
        drawPlayFrame(scenePlay(), frame);
        return;  // flips itself
    }
    flipBuffers();
}

// Keeps the scene moving like a song: the notes that ended long ago leave the list, the held
// sustain is the last chord hit, the streak message comes back every three seconds.
static void followSong(int pos, int& first)
{
    TPlayerPlay& pp = scenePlayer();
    int count = (int)pp.notes.size();
    while (first < count && pp.notes[first]->time + pp.notes[first]->length - pos < -400)
        first++;
    TPlayerState& pl = pp.state;
    pl.firstNote = first;
    for (int i = first; i < count && pp.notes[i]->time <= pos; i++) {
        pp.progress[i] = 50;
        if (pp.notes[i]->length > 0)
            pl.heldNote = i;
    }
    // The play's update step, as in a song: a message shows for its time, then comes back.
    if (pl.messageTime != -1 && getTime() - pl.messageTime >= STREAK_MESSAGE_MS)
        pl.messageTime = -1;
    if (pl.messageTime == -1)
        pl.messageTime = getTime();
}

static int runSize(int width, int height, int frames)
{
    setHeadlessSurfaceSize(width, height);
    // The shipped art beside this source file.
    std::string gfx = __FILE__;
    gfx = gfx.substr(0, gfx.rfind('/')) + "/../data/gfx";
    TScriptedBackend* device = startPlayScene(gfx.c_str());
    setSceneNotes(denseChart());
    TPlayerPlay& pp = scenePlayer();
    TPlayerState& pl = pp.state;
    pp.setup.difficulty = pl.playDifficulty = 3;
    pl.visibleTime = 1000;
    pl.multiplier = 4;
    pl.streak = 120;
    pl.score = 123456;
    pl.quality = 800;
    snprintf(pl.message, sizeof(pl.message), "100 Streak!");
    holdSceneButtons(device, button(WIZ_BUTTON_GREEN) | button(WIZ_BUTTON_YELLOW));

    double bare = 0;
    for (int part = 0; part < PART_COUNT; part++) {
        // Warm up over the same stretch of song first: the models' colours per lane, the first
        // texture uses, and the software rasteriser's compiling of a shader for every new
        // combination of GL state it meets (which takes it hundreds of milliseconds).
        int first = 0;
        for (int i = 0; i < frames; i++) {
            int pos = 2000 + (i * 50) / 3;
            followSong(pos, first);
            drawPart(part == PART_BARE ? PART_BARE : PART_FRAME, pos, first);
            drawPart(part, pos, first);
        }
        pl.heldNote = -1;
        for (int32_t& progress : pp.progress)
            progress = 0;
        first = 0;
        int pos = 2000;
        long allocationsBefore = allocations, driverBefore = driverAllocations;
        double cpu = cpuSeconds();
        timespec wallStart, wallEnd;
        clock_gettime(CLOCK_MONOTONIC, &wallStart);
        for (int i = 0; i < frames; i++) {
            pos = 2000 + (i * 50) / 3;  // 60 frames per second of song time
            device->timeMs += 16;
            followSong(pos, first);
            drawPart(part, pos, first);
        }
        clock_gettime(CLOCK_MONOTONIC, &wallEnd);
        cpu = (cpuSeconds() - cpu) * 1000.0 / frames;
        double wall = (wallEnd.tv_sec - wallStart.tv_sec) + (wallEnd.tv_nsec - wallStart.tv_nsec) * 1e-9;
        if (part == PART_BARE)
            bare = cpu;
        double perFrame = double(allocations - allocationsBefore) / frames;
        double driverPerFrame = double(driverAllocations - driverBefore) / frames;
        printf("%-12s %4dx%-4d  %6.3f ms CPU/frame  %7.1f frames/s  %5.2f x bare frame  "
               "%.1f allocations/frame  (%.1f in the GL driver)\n",
               partName[part], width, height, cpu, frames / wall, bare > 0 ? cpu / bare : 1.0,
               perFrame, driverPerFrame);
        fflush(stdout);
        pl.heldNote = -1;
        for (int32_t& progress : pp.progress)
            progress = 0;
    }
    endPlayScene();
    return 0;
}

int main(int argc, char** argv)
{
    int frames = 600;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!strcmp(argv[i], "--frames") && atoi(argv[i + 1]) > 0)
            frames = atoi(argv[i + 1]);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int sizes[2][2] = {{320, 240}, {960, 720}};
    int failed = 0;
    for (const auto& size : sizes) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            exit(runSize(size[0], size[1], frames));
        int status = 0;
        waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
