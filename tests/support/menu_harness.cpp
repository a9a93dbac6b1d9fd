#include "support/menu_harness.h"

#include <string>

#include "audio/audio.h"
#include "render/gl_api.h"
#include "support/headless_display.h"

// The capture hooks the presenting call of the GL binding: the frame is read just before it
// goes out, the only moment a screen that loops on its own still holds a whole frame.
static EGLBoolean (*realSwapBuffers)(EGLDisplay, EGLSurface) = nullptr;
static std::string capturePath;
static int captureSkip = -1;
static bool captureDone = false;

static EGLBoolean swapWithCapture(EGLDisplay display, EGLSurface surface)
{
    if (captureSkip == 0) {
        captureDone = saveFramePng(capturePath.c_str());
        captureSkip = -1;
    } else if (captureSkip > 0) {
        captureSkip--;
    }
    return realSwapBuffers(display, surface);
}

TScriptedBackend* startMenuTestWith(const char* gfxDir)
{
    TScriptedBackend* device = bringUpHeadlessDisplay(gfxDir);
    device->frameMs = 16;
    if (GL && GL->eglSwapBuffers != swapWithCapture) {
        // What comes next is taken once: taking it again when another suite's hook has been
        // put over this one would make the two hooks call each other for ever.
        if (!realSwapBuffers)
            realSwapBuffers = GL->eglSwapBuffers;
        GL->eglSwapBuffers = swapWithCapture;
    }
    captureSkip = -1;
    captureDone = false;
    return device;
}

void tap(TScriptedBackend* device, std::vector<uint32_t> words)
{
    for (uint32_t w : words)
        device->press({w, 0});
}

// z = -1 coordinates to pixel rows and columns of the frame, rows counted from the top.
static int pixelX(const TFrame& frame, float x)
{
    return (int)((x + 1.0f) * 0.5f * frame.width);
}

static int pixelY(const TFrame& frame, float y)
{
    return (int)((1.0f - y) * 0.5f * frame.height);
}

int countWhitePixels(float x0, float y0, float x1, float y1, int level)
{
    TFrame frame = readHeadlessFrame();
    if (frame.width <= 0)
        return 0;
    int left = pixelX(frame, x0), right = pixelX(frame, x1);
    int top = pixelY(frame, y1), bottom = pixelY(frame, y0);
    int count = 0;
    for (int y = top; y < bottom && y < frame.height; y++)
        for (int x = left; x < right && x < frame.width; x++)
            if (y >= 0 && x >= 0 && frame.at(x, y, 0) >= level && frame.at(x, y, 1) >= level &&
                frame.at(x, y, 2) >= level)
                count++;
    return count;
}

bool saveFramePng(const char* path)
{
    return writeFramePng(readHeadlessFrame(), path);
}

void captureFlip(const char* path, int skip)
{
    capturePath = path;
    captureSkip = skip;
    captureDone = false;
}

bool capturedFlip()
{
    return captureDone;
}

void resetSounds()
{
    for (TSFX& voice : crunchSound)
        voice.playPos = -1;
    inSound[0].playPos = -1;
    outSound[0].playPos = -1;
}

std::string playedSounds()
{
    std::string played;
    auto add = [&played](const char* name) {
        if (!played.empty())
            played += " ";
        played += name;
    };
    for (TSFX& voice : crunchSound)
        if (voice.playPos >= 0) {
            add("crunch");
            break;
        }
    if (inSound[0].playPos >= 0)
        add("in");
    if (outSound[0].playPos >= 0)
        add("out");
    return played;
}
