#include "render/video.h"

#include <cstdio>
#include <cstdlib>

#include "device/fatal_error.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "device/video_wiz.h"
#include "render/gl_api.h"
#include "render/models.h"

// The viewport is the largest centred 4:3 area of the surface: the whole 320 x 240 screen on
// the handheld, the letterboxed middle of a desktop window.
static void applyViewport()
{
    int x, y, w, h;
    videoViewport(&x, &y, &w, &h);
    GL->glViewport(x, y, w, h);
}

void initVideoSys()
{
    initSystemLibrary();
    if (!GLAPI_Init())
        fatalError(nullptr);  // GLAPI_Init printed the reason
    hideMousePointer();

    GL->glCullFace(GL_BACK);
    GL->glFrontFace(GL_CCW);
    GL->glDisable(GL_CULL_FACE);
    setZBuffer(1);
    GL->glDepthFunc(GL_LEQUAL);
    GL->glEnable(GL_BLEND);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL->glClearColor(0, 0, 0, 0);
    applyViewport();
    setDefaultFrustum();
}

void initVideo()
{
    initVideoSys();
    fontTexture = loadTexture("./gfx/font.png", TEXTURE_MENU);
    for (int buffer = 0; buffer < 2; buffer++) {
        drawTextCenter("Chordvolt", 0.0f, 0.8f, 3.0f);
        drawTextCenter("Loading...", 0.0f, 0.0f, 3.0f);
        flipBuffers();
    }
    objectsTexture = loadTexture("./gfx/menu_objects.png", TEXTURE_MENU);
    defaultNoteModel = new T3DModel("./gfx/note.raw");
    defaultNotePullModel = new T3DModel("./gfx/note_pull.raw");
    defaultNoteBgModel = new T3DModel("./gfx/note_bg.raw");
}

void flipBuffers()
{
    // The frame's end: its volume presses take effect here, where the display shows them.
    applyVolumeKeys();
    drawVolumeDisplay();
    GL->SwapBuffers();
    // A resized window gets its letterboxed viewport before the next frame is drawn.
    if (videoTakeResize())
        applyViewport();
    GL->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
