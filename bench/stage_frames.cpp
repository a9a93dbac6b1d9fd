// The cost of each bundled stage's draw per frame, off-screen at the desktop window's 960 x 720,
// next to a bare frame (clear and present), in CPU milliseconds. Prints one line per figure: per
// stage the bare frame measured beside it, its draw's extra cost and the ratio to the bare frame
// (the aim is at most 1), and the interpreter's memory.
//
//   bench-stage_frames [--frames N] [--screenshots DIR] [--data DIR]
//
// --screenshots writes stage_<name>_960x720.png (a busy moment of a song on the stage, the
// stage's own neck and note model where it has them) and stage_<name>_danger_960x720.png (the
// same player about to fail) there. The stages are read from DIR/stage (data/ of the source
// tree that holds the build folder, by default); nothing is written there.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"
#include "device/input_wiz.h"
#include "device/video_wiz.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "player/player.h"
#include "render/models.h"
#include "render/video.h"
#include "stage/stage.h"
#include "stage/stage_sandbox.h"
#include "support/play_scene.h"
#include "support/scripted_device.h"

static std::vector<std::string> stageNames()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir("./stage")) {
        while (struct dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

static double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// CPU milliseconds (all threads of the process, the renderer's included) per frame of `frames`
// frames: input update (the clock moves 16 ms), the stage when asked, then the flip that
// presents and clears. CPU time, unlike wall time, hardly changes with what else the machine
// runs.
static double timeFrames(int frames, bool withStage)
{
    double start = cpuSeconds();
    for (int i = 0; i < frames; i++) {
        updateInputs(1);
        if (withStage)
            drawStage();
        flipBuffers();
    }
    return (cpuSeconds() - start) * 1000.0 / frames;
}

// Bare and stage frames in alternating rounds, so a change in the machine's load hits both:
// the medians of the bare frame and of the stage's extra cost.
static void measure(int frames, double* bareMs, double* stageMs)
{
    std::vector<double> bare, extra;
    for (int round = 0; round < 5; round++) {
        double b = timeFrames(frames, false);
        double s = timeFrames(frames, true);
        bare.push_back(b);
        extra.push_back(s - b);
    }
    *bareMs = median(bare);
    *stageMs = std::max(0.0, median(extra));
}

// The play loop's art choice for the loaded stage: its own neck texture and note model when
// it has them, else the shared ones already set up by the scene.
static T3DModel* useStageArt()
{
    char path[1024];
    snprintf(path, sizeof path, "./stage/%s/neck.png", getStagePath());
    int neck = loadTexture(path, TEXTURE_GAME);
    if (neck >= 0)
        neckTexture = neck;
    snprintf(path, sizeof path, "./stage/%s/note.raw", getStagePath());
    T3DModel* model = new T3DModel(path);
    if (!model->valid()) {
        delete model;
        return nullptr;
    }
    noteModel = model;
    return model;
}

static void shoot(const std::string& name, const std::string& dir)
{
    const char* suffixes[2] = {"", "_danger"};
    for (int shot = 0; shot < 2; shot++) {
        TScriptedBackend* device = startPlayScene("gfx");
        loadStage(name.c_str());
        T3DModel* own = useStageArt();
        int pos = setBusyScene(device);
        if (shot == 1) {
            scenePlayer().state.quality = 120;
            scenePlayer().state.streak = 0;
            scenePlayer().state.multiplier = 1;
            scenePlayer().state.messageTime = -1;
        }
        TFrame picture = drawSceneFrame(sceneFrame(pos));
        char path[1024];
        snprintf(path, sizeof path, "%s/stage_%s%s_960x720.png", dir.c_str(), name.c_str(), suffixes[shot]);
        if (!writeFramePng(picture, path))
            fprintf(stderr, "could not write %s\n", path);
        if (luaErrorBuffer[0])
            fprintf(stderr, "%s: %s\n", name.c_str(), luaErrorBuffer);
        endPlayScene();
        delete own;
    }
}

int main(int argc, char** argv)
{
    int frames = 300;
    std::string shots;
    // The shipped data of the source tree that holds the build folder (build/bench/ is where
    // this program lives), unless given.
    std::string data = "data";
    char exe[1024];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        exe[length] = 0;
        data = std::string(exe);
        data = data.substr(0, data.rfind('/')) + "/../../data";
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--frames"))
            frames = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : frames;
        else if (!strcmp(argv[i], "--screenshots"))
            shots = argv[i + 1];
        else if (!strcmp(argv[i], "--data"))
            data = argv[i + 1];
    }
    // Pictures go where asked from the starting folder, never into the data folder.
    if (!shots.empty() && shots[0] != '/') {
        char cwd[1024];
        if (getcwd(cwd, sizeof cwd))
            shots = std::string(cwd) + "/" + shots;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string gfx = data + "/gfx";
    setHeadlessSurfaceSize(960, 720);
    TScriptedBackend* device = startPlayScene(gfx.c_str());
    if (chdir(data.c_str()) != 0) {
        fprintf(stderr, "no data folder at %s\n", data.c_str());
        return 1;
    }
    device->frameMs = 16;
    // A player in the middle of a good run, so the stages' streak and quality paths run.
    player[0].playing = 1;
    scenePlayer().state.streak = 24;
    scenePlayer().state.quality = 640;

    timeFrames(30, false);
    for (const std::string& name : stageNames()) {
        loadStage(name.c_str());
        if (!luaState) {
            printf("stage %s  not running: %s\n", name.c_str(), luaErrorBuffer);
            continue;
        }
        timeFrames(30, true);
        double bareMs = 0, drawMs = 0;
        measure(frames, &bareMs, &drawMs);
        printf("bare frame 960x720 (clear and flip), beside %s  %.3f ms CPU\n", name.c_str(), bareMs);
        printf("stage %s draw per frame 960x720  %.3f ms CPU  ratio to bare frame %.2f\n", name.c_str(),
               drawMs, drawMs / bareMs);
        printf("stage %s interpreter memory  %.0f KiB\n", name.c_str(), sandboxMemoryInUse(luaState) / 1024.0);
        if (!luaState)
            printf("stage %s stopped: %s\n", name.c_str(), luaErrorBuffer);
    }
    fflush(stdout);
    if (!shots.empty())
        for (const std::string& name : stageNames())
            shoot(name, shots);
    loadStage("");
    return 0;
}
