#include "render/video.h"

#include <cstdio>
#include <cstdlib>

#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "device/video_wiz.h"
#include "render/GLAPI.h"
#include "render/models.h"

static const float frustumNear = 1.0f;
static const float frustumFar = 10240.0f;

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

void setFrustum(float left, float right, float bottom, float top)
{
    GL->glMatrixMode(GL_PROJECTION);
    GL->glLoadIdentity();
    GL->glFrustumf(left, right, bottom, top, frustumNear, frustumFar);
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glLoadIdentity();
}

void setDefaultFrustum()
{
    setFrustum(-1.0f, 1.0f, -1.0f, 1.0f);
}

void setDrawPos(float x, float y, float z)
{
    GL->glLoadIdentity();
    GL->glTranslatef(x, y, z);
}

void setDrawPos(float x, float y, float z, float rotX, float tx, float ty, float tz, float rotY,
                float rotX2, float rotZ)
{
    GL->glLoadIdentity();
    GL->glTranslatef(x, y, z);
    GL->glRotatef(rotX, 1, 0, 0);
    GL->glTranslatef(tx, ty, tz);
    GL->glRotatef(rotY, 0, 1, 0);
    GL->glRotatef(rotX2, 1, 0, 0);
    GL->glRotatef(rotZ, 0, 0, 1);
}

// Whether the depth test is on now, so that the volume display can put it back.
static int zBufferOn = 1;

int zBufferState()
{
    return zBufferOn;
}

void setZBuffer(int on)
{
    zBufferOn = on ? 1 : 0;
    if (on) {
        GL->glEnable(GL_DEPTH_TEST);
        GL->glDepthMask(GL_TRUE);
    } else {
        GL->glDisable(GL_DEPTH_TEST);
        GL->glDepthMask(GL_FALSE);
    }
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
