/*
 * Brings up one GL display for the test process and turns what is drawn on it into pixels a test
 * can count or save. The first call loads the art into globals; every call installs a scripted
 * device and starts a clean frame. A test then draws, and readHeadlessFrame copies the viewport
 * into a TFrame, which the counting and PNG helpers use without touching GL again.
 */
#include "support/headless_display.h"

#include <dlfcn.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/video_wiz.h"
#include "render/gl_api.h"
#include "render/models.h"
#include "render/video.h"
#include "support/scripted_device.h"

#ifndef GL_RGBA
#define GL_RGBA 0x1908
#endif

TScriptedBackend* bringUpHeadlessDisplay(const char* gfxDir)
{
    TScriptedBackend* device = installScriptedDevice();
    // A non-null GL means the display is already up, so gfxDir and the size variable are ignored
    // from then on.
    if (!GL) {
        // Screenshots for a look at the desktop window's size: CHORDVOLT_TEST_SURFACE=960x720.
        // Tests that count pixels expect the handheld's 320 x 240, the size without it.
        int width, height;
        const char* size = getenv("CHORDVOLT_TEST_SURFACE");
        // Both numbers must parse: "960" alone leaves the default size.
        if (size && sscanf(size, "%dx%d", &width, &height) == 2)
            setHeadlessSurfaceSize(width, height);
        initVideoSys();
        std::string dir = gfxDir;
        fontTexture = loadTexture((dir + "/font.png").c_str(), TEXTURE_MENU);
        objectsTexture = loadTexture((dir + "/menu_objects.png").c_str(), TEXTURE_MENU);
        defaultNoteModel = new T3DModel((dir + "/note.raw").c_str());
        defaultNotePullModel = new T3DModel((dir + "/note_pull.raw").c_str());
        defaultNoteBgModel = new T3DModel((dir + "/note_bg.raw").c_str());
    }
    startHeadlessFrame();
    return device;
}

void startHeadlessFrame()
{
    // Depth writes must be on before the buffers are cleared, since glClear leaves the depth
    // buffer alone while its mask is off.
    setZBuffer(1);
    setDefaultFrustum();
    flipBuffers();
}

TFrame readHeadlessFrame()
{
    typedef void (*TReadPixels)(int, int, int, int, unsigned, unsigned, void*);
    static TReadPixels readPixels = nullptr;
    if (!readPixels && S_ModuleGL)
        readPixels = reinterpret_cast<TReadPixels>(dlsym(S_ModuleGL, "glReadPixels"));
    TFrame frame;
    GLint viewport[4] = {0, 0, 0, 0};
    // Without GL the caller gets a 0 x 0 frame, which writeFramePng refuses.
    if (!GL || !readPixels)
        return frame;
    GL->glGetIntegerv(GL_VIEWPORT, viewport);
    frame.width = viewport[2];
    frame.height = viewport[3];
    std::vector<uint8_t> bottomUp(size_t(frame.width) * frame.height * 4);
    readPixels(viewport[0], viewport[1], frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
               bottomUp.data());
    frame.rgba.resize(bottomUp.size());
    size_t row = size_t(frame.width) * 4;
    // glReadPixels delivers the bottom row first, so row 0 of a 240-row frame is copied from row
    // 239.
    for (int y = 0; y < frame.height; y++)
        std::copy(bottomUp.begin() + (frame.height - 1 - y) * row,
                  bottomUp.begin() + (frame.height - y) * row, frame.rgba.begin() + y * row);
    return frame;
}

// x1 and y1 are exclusive. at() does no range check, so the rectangle must lie inside the frame.
int TFrame::litPixels(int x0, int y0, int x1, int y1, int threshold) const
{
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (at(x, y, 0) > threshold || at(x, y, 1) > threshold || at(x, y, 2) > threshold)
                count++;
    return count;
}

// The box starts inside out so that the first lit pixel sets all four edges. x1 and y1 are
// inclusive and stay -1 when nothing is lit.
bool TFrame::litBounds(int* x0, int* y0, int* x1, int* y1, int threshold) const
{
    *x0 = width;
    *y0 = height;
    *x1 = -1;
    *y1 = -1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (at(x, y, 0) > threshold || at(x, y, 1) > threshold || at(x, y, 2) > threshold) {
                if (x < *x0) *x0 = x;
                if (y < *y0) *y0 = y;
                if (x > *x1) *x1 = x;
                if (y > *y1) *y1 = y;
            }
    return *x1 >= 0;
}

bool writeFramePng(const TFrame& frame, const char* path)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in a later png call is
    // cleaned up here too.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the alpha byte of each pixel
    for (int y = 0; y < frame.height; y++)
        png_write_row(png, const_cast<png_bytep>(&frame.rgba[size_t(y) * frame.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return true;
}
