// Draws menu frames off-screen at the handheld's 320 x 240 and at the desktop window's
// 960 x 720 and prints frames per second, CPU milliseconds per frame and the heap allocations
// made per frame (which must stay 0). Each size runs in its own child process, since the
// display is brought up once per process.
//
//   bench-menu_frames [--frames N] [--screenshots DIR] [--gfx DIR]
//
// --screenshots writes menu_WxH.png and art_WxH.png (every glyph, icon and note model) there.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "device/input_wiz.h"
#include "device/video_wiz.h"
#include "menu/menu.h"
#include "render/gl_api.h"
#include "render/models.h"
#include "render/video.h"
#include "support/headless_display.h"

#include "alloc_counter.h"

static const int noColor[3] = {0, 0, 0};
static const int laneColor[5][3] = {
    {25, 255, 25}, {255, 25, 25}, {255, 255, 25}, {25, 25, 255}, {255, 128, 25}};

// One frame of a menu screen as the menus run it: the fire background, the menu's rows with
// the highlight, the network indicator and the title.
static void drawMenuFrame(TMenu& menu)
{
    updateInputs(1);
    drawFire();
    menu.runNoLoop();
    drawTextCenter("Chordvolt", 0.0f, 0.8f, 3.0f);
}

// Every glyph, every icon and the note models on a tilted neck, for a look at the art.
static void drawArtSheet()
{
    const int backdrop[3] = {40, 30, 70};
    setZBuffer(0);
    setDrawPos(0, 0, -1);
    drawQuad(1, 1, backdrop, 255);
    setZBuffer(1);
    // First the neck as the play screen places it, with a grey strip and the notes of all lanes.
    const float light[4] = {0.2f, 7.0f, 0.4f, 0.5f};
    const int neck[3] = {70, 60, 50};
    setDrawPos(0, -2.0f, -2.5f, 45, 0, -0.01f, -2.0f, 0, 90, 0);
    drawQuad(1.0f, 2.0f, neck, 255);
    for (int lane = 0; lane < 5; lane++) {
        float x = 0.4f * lane - 0.8f;
        for (int kind = 0; kind < 2; kind++) {
            setDrawPos(0, -2.0f, -2.5f, 45, x, 0.01f, kind == 0 ? -0.6f : -1.6f, 0, 0, 0);
            defaultNoteBgModel->Draw(lane, noColor, light, 255);
            T3DModel* model = kind == 0 ? defaultNoteModel : defaultNotePullModel;
            // Each model keeps the first colour per slot; both use the lane's colour.
            model->Draw(lane, laneColor[lane], light, 255);
        }
    }
    char line[17];
    for (int row = 0; row < 8; row++) {
        for (int col = 0; col < 16; col++) {
            int code = 32 + row * 16 + col;
            line[col] = static_cast<char>(code == 127 ? ' ' : code);
        }
        line[16] = 0;
        drawText(line, -0.98f, static_cast<float>(0.85 - 0.085 * row), 1.4f);
    }
    for (int n = 0; n < 8; n++) {
        setDrawPos(static_cast<float>(0.12 + 0.22 * (n % 4)), static_cast<float>(0.72 - 0.3 * (n / 4)), -1);
        drawMenuObject(n, 0.1f, 255);
    }
    drawText("\x81 Accept \x90 Rock \x91 ..\nInternet \x9E Sound \x9F", -0.98f, -0.02f, 1.6f);
}

static double seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static int runSize(int width, int height, int frames, const char* shots, const std::string& gfx)
{
    setHeadlessSurfaceSize(width, height);
    bringUpHeadlessDisplay(gfx.c_str());
    if (fontTexture < 0 || objectsTexture < 0)
        fprintf(stderr, "warning: art not found in %s\n", gfx.c_str());
    TMenu menu;
    for (const char* label : {"Play", "Practice", "Settings", "Quit"})
        menu.addItem(label, nullptr);
    // Warm up (first texture uses, particle births), then measure.
    for (int i = 0; i < 30; i++) {
        drawMenuFrame(menu);
        flipBuffers();
    }
    long allocationsBefore = allocations;
    double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; i++) {
        drawMenuFrame(menu);
        flipBuffers();
    }
    wall = seconds(CLOCK_MONOTONIC) - wall;
    cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    long perFrame = (allocations - allocationsBefore) / frames;
    printf("menu frames %4dx%-4d  %7.1f frames/s  %6.2f ms CPU/frame  %ld allocations/frame\n",
           width, height, frames / wall, cpu * 1000.0 / frames, perFrame);
    fflush(stdout);
    if (shots) {
        char path[1024];
        drawMenuFrame(menu);
        snprintf(path, sizeof(path), "%s/menu_%dx%d.png", shots, width, height);
        writeFramePng(readHeadlessFrame(), path);
        flipBuffers();
        drawArtSheet();
        snprintf(path, sizeof(path), "%s/art_%dx%d.png", shots, width, height);
        writeFramePng(readHeadlessFrame(), path);
        flipBuffers();
    }
    return 0;
}

int main(int argc, char** argv)
{
    int frames = 600;
    const char* shots = nullptr;
    // The shipped art beside this source file, unless given.
    std::string gfx = __FILE__;
    gfx = gfx.substr(0, gfx.rfind('/')) + "/../data/gfx";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--frames"))
            frames = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : frames;
        else if (!strcmp(argv[i], "--screenshots"))
            shots = argv[i + 1];
        else if (!strcmp(argv[i], "--gfx"))
            gfx = argv[i + 1];
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int sizes[2][2] = {{320, 240}, {960, 720}};
    int failed = 0;
    for (const auto& size : sizes) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            exit(runSize(size[0], size[1], frames, shots, gfx));
        int status = 0;
        waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}
