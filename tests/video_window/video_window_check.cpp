// Checks the desktop window on a real X server (run under Xvfb with a 1920 x 1080 screen): it
// opens at 960 x 720, the viewport keeps the largest centred 4:3 area when the window is
// resized, F11 and Alt+Enter toggle full screen (the X window itself covering the screen, as
// there is no window manager) without reaching the game as a key press, and
// what is drawn reaches the window. Prints what went wrong and exits 1 on a failure.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "device/input_wiz.h"
#include "device/platform_wiz.h"
#include "device/video_wiz.h"
#include "device/window_x11.h"
#include "render/gl_api.h"
#include "render/video.h"

static int failures = 0;

static void expectViewport(const char* when, int x, int y, int w, int h)
{
    GLint vp[4] = {0, 0, 0, 0};
    GL->glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[0] != x || vp[1] != y || vp[2] != w || vp[3] != h) {
        fprintf(stderr, "%s: viewport %d %d %d %d, expected %d %d %d %d\n", when, vp[0], vp[1],
                vp[2], vp[3], x, y, w, h);
        failures++;
    }
}

// The window's size as the X server has it, whatever SDL believes.
static void expectServerSize(const char* when, SDL_Window* window, int w, int h)
{
    int realW = 0, realH = 0;
    if (!x11WindowSize(window, &realW, &realH) || realW != w || realH != h) {
        fprintf(stderr, "%s: the X window is %d x %d, expected %d x %d\n", when, realW, realH, w,
                h);
        failures++;
    }
}

// A few frames, so the window system's events arrive and are handled.
static void runFrames(int count, bool reportPresses)
{
    for (int i = 0; i < count; i++) {
        updateInputs(1);
        if (reportPresses && getInputPress(-1) != 0) {
            fprintf(stderr, "a full-screen key reached the game as a press\n");
            failures++;
            reportPresses = false;
        }
        flipBuffers();
        SDL_Delay(20);
    }
}

static void pushKey(SDL_Keycode key, Uint16 mod)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
}

int main()
{
    initPlatform();
    initVideoSys();
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    runFrames(3, false);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSize(window, &w, &h);
    if (w != 960 || h != 720) {
        fprintf(stderr, "window is %d x %d, expected 960 x 720\n", w, h);
        failures++;
    }
    expectViewport("at start", 0, 0, 960, 720);

    // What is drawn reaches the window's buffer: a red quad over the whole screen, read back.
    typedef void (*TReadPixels)(int, int, int, int, unsigned, unsigned, void*);
    auto readPixels = reinterpret_cast<TReadPixels>(dlsym(S_ModuleGL, "glReadPixels"));
    const int red[3] = {255, 0, 0};
    setDrawPos(0, 0, -1);
    drawQuad(1, 1, red, 255);
    unsigned char pixel[4] = {0, 0, 0, 0};
    if (readPixels)
        readPixels(480, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[0] != 255 || pixel[1] != 0 || pixel[2] != 0) {
        fprintf(stderr, "drawn red, read %d %d %d\n", pixel[0], pixel[1], pixel[2]);
        failures++;
    }
    flipBuffers();

    SDL_SetWindowSize(window, 1200, 700);
    runFrames(10, false);
    expectViewport("wide window", 133, 0, 933, 700);
    SDL_SetWindowSize(window, 600, 800);
    runFrames(10, false);
    expectViewport("tall window", 0, 175, 600, 450);

    // Xvfb runs no window manager: the window itself must come to cover the screen, or the
    // frame laid out for the screen is drawn into the smaller window.
    pushKey(SDLK_F11, KMOD_NONE);
    runFrames(10, true);
    if (!videoFullscreen()) {
        fprintf(stderr, "F11 did not switch to full screen\n");
        failures++;
    }
    expectServerSize("full screen", window, 1920, 1080);
    expectViewport("full screen", 240, 0, 1440, 1080);
    pushKey(SDLK_RETURN, KMOD_LALT);
    runFrames(10, true);
    if (videoFullscreen()) {
        fprintf(stderr, "Alt+Enter did not leave full screen\n");
        failures++;
    }
    SDL_GetWindowSize(window, &w, &h);
    if (w != 600 || h != 800) {
        fprintf(stderr, "leaving full screen gave a %d x %d window, expected 600 x 800\n", w, h);
        failures++;
    }
    expectServerSize("back in the window", window, 600, 800);
    expectViewport("back in the window", 0, 175, 600, 450);
    printf("%s\n", failures ? "FAILED" : "window checks passed");
    return failures ? 1 : 0;
}
