#include "device/video_wiz.h"

#include <cstdio>
#include <cstring>

#include "device/platform_wiz.h"

static int headlessWidth = 320;
static int headlessHeight = 240;

bool videoHeadless()
{
    return deviceBackend() && deviceBackend()->headless();
}

void setHeadlessSurfaceSize(int width, int height)
{
    if (width > 0 && height > 0) {
        headlessWidth = width;
        headlessHeight = height;
    }
}

void headlessSurfaceSize(int* width, int* height)
{
    *width = headlessWidth;
    *height = headlessHeight;
}

// The largest w x h with w : h = 4 : 3 inside the surface, centred.
static void fitViewport(int surfaceW, int surfaceH, int* x, int* y, int* width, int* height)
{
    int w = surfaceW;
    int h = surfaceW * 3 / 4;
    if (h > surfaceH) {
        h = surfaceH;
        w = surfaceH * 4 / 3;
    }
    *x = (surfaceW - w) / 2;
    *y = (surfaceH - h) / 2;
    *width = w;
    *height = h;
}

#ifdef CHORDVOLT_WIZ

// The handheld: the vendor EGL takes its memory block as the window and the LCD is 320 x 240.
bool openWindowSystem()
{
    return true;
}

uintptr_t openVideoWindow(int, void* deviceBlock)
{
    return reinterpret_cast<uintptr_t>(deviceBlock);
}

void closeVideoWindow() {}

void videoViewport(int* x, int* y, int* width, int* height)
{
    if (videoHeadless())
        fitViewport(headlessWidth, headlessHeight, x, y, width, height);
    else
        fitViewport(320, 240, x, y, width, height);
}

bool videoTakeResize()
{
    return false;
}

void toggleVideoFullscreen() {}
bool videoFullscreen() { return false; }

void setVideoWindowTitle(const char*) {}

#else

#include <SDL.h>
#include <SDL_syswm.h>

#include "device/hw_desktop.h"
#include "device/strfunc.h"
#include "device/window_x11.h"

static SDL_Window* window = nullptr;
static bool resized = false;
static bool handMadeFullscreen = false;  // see coverDisplay
static char windowTitle[64] = "Chordvolt";

static int windowEvents(const SDL_Event* event)
{
    if (!window)
        return 0;
    if (event->type == SDL_KEYDOWN) {
        SDL_Keycode key = event->key.keysym.sym;
        bool altEnter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) &&
                        (event->key.keysym.mod & KMOD_ALT);
        if (key == SDLK_F11 || altEnter) {
            if (!event->key.repeat)
                toggleVideoFullscreen();
            return 1;  // not a confirm press
        }
    }
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        resized = true;
    return 0;  // the input pump still sees window events (focus loss releases keys)
}

bool openWindowSystem()
{
    // The X11 driver: EGL draws into the window through its X11 platform.
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "Failed to open the game window: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

uintptr_t openVideoWindow(int visualId, void*)
{
    if (window)
        closeVideoWindow();
    if (!openWindowSystem())
        return 0;
    if (visualId != 0) {
        char id[32];
        snprintf(id, sizeof(id), "%d", visualId);
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id);
    }
    window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                              SDL_WINDOW_RESIZABLE);
    if (!window) {
        fprintf(stderr, "Failed to open the game window: %s\n", SDL_GetError());
        return 0;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        fprintf(stderr, "Failed to open the game window: not an X11 window\n");
        SDL_DestroyWindow(window);
        window = nullptr;
        return 0;
    }
    static bool watching = false;
    if (!watching) {
        addDesktopEventWatcher(windowEvents);
        watching = true;
    }
    resized = true;
    return static_cast<uintptr_t>(info.info.x11.window);
}

void setVideoWindowTitle(const char* title)
{
    nprintf(windowTitle, sizeof(windowTitle), "%s", title);
    if (window)
        SDL_SetWindowTitle(window, windowTitle);
}

void closeVideoWindow()
{
    handMadeFullscreen = false;
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

void videoViewport(int* x, int* y, int* width, int* height)
{
    int w = 320, h = 240;
    if (window)
        SDL_GetWindowSizeInPixels(window, &w, &h);
    else if (videoHeadless())
        headlessSurfaceSize(&w, &h);
    fitViewport(w, h, x, y, width, height);
}

bool videoTakeResize()
{
    // Compared with the area last handed out: some window managers (and none at all) change the
    // size when leaving full screen without a size event.
    static int last[4] = {-1, -1, -1, -1};
    int now[4];
    videoViewport(&now[0], &now[1], &now[2], &now[3]);
    bool changed = resized || memcmp(now, last, sizeof(now)) != 0;
    memcpy(last, now, sizeof(now));
    resized = false;
    return changed;
}

// Full screen made by hand: without a window manager nobody carries out SDL's full-screen
// request, the window keeps its size while SDL reports the screen's, and frames are laid out
// for a surface larger than the one drawn into. The window then loses its border and is moved
// and sized over the whole display itself, which the X server does at once.

bool videoFullscreen()
{
    return window && (handMadeFullscreen ||
                      (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

static void coverDisplay()
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0)
        return;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    handMadeFullscreen = true;
}

void toggleVideoFullscreen()
{
    if (!window)
        return;
    // The windowed size is put back by hand on leaving: without a window manager (and with
    // some) the window would keep the screen's size.
    static int windowedW = 960, windowedH = 720, windowedX = 0, windowedY = 0;
    if (handMadeFullscreen) {
        handMadeFullscreen = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowPosition(window, windowedX, windowedY);
        SDL_SetWindowSize(window, windowedW, windowedH);
    } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, windowedW, windowedH);
    } else {
        SDL_GetWindowSize(window, &windowedW, &windowedH);
        SDL_GetWindowPosition(window, &windowedX, &windowedY);
        if (x11WindowManagerRunning(window))
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        else
            coverDisplay();
    }
    resized = true;
}

#endif
