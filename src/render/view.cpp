#include "render/view.h"

#include "render/gl_api.h"

static const float frustumNear = 1.0f;
static const float frustumFar = 10240.0f;

void setFrustum(float left, float right, float bottom, float top)
{
    GL->glMatrixMode(GL_PROJECTION);
    GL->glLoadIdentity();
    GL->glFrustumf(left, right, bottom, top, frustumNear, frustumFar);
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glLoadIdentity();
}

void setAreaFrustum(const TScreenArea& a, float left, float right, float bottom, float top)
{
    // A point the frustum puts at x on the whole screen goes to centerX + x / scale.
    float halfX = (right - left) / 2 * a.scale, halfY = (top - bottom) / 2 * a.scale;
    float midX = (left + right) / 2 - a.centerX * halfX;
    float midY = (bottom + top) / 2 - a.centerY * halfY;
    setFrustum(midX - halfX, midX + halfX, midY - halfY, midY + halfY);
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
