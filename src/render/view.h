// The projection and the drawing position. Everything draws around the current drawing position
// in a perspective view where the plane z = -1 spans -1..1 on both axes of the 320 x 240 screen.
#pragma once

void setDefaultFrustum();
void setFrustum(float left, float right, float bottom, float top);

// A part of the screen that a whole picture is drawn into, for several players' pictures side
// by side: the picture made `scale` times smaller and centred on (centerX, centerY) of the
// screen (-1..1 both ways).
struct TScreenArea {
    float centerX, centerY;
    float scale;
};
const TScreenArea WHOLE_SCREEN = {0.0f, 0.0f, 1.0f};
// The frustum that puts what setFrustum(left, right, bottom, top) would show on the whole
// screen into the area.
void setAreaFrustum(const TScreenArea& area, float left, float right, float bottom, float top);
// Modelview := identity, translated by (x, y, z).
void setDrawPos(float x, float y, float z);
// Modelview := identity; translate (x, y, z); rotate rotX about X; translate (tx, ty, tz);
// rotate rotY about Y, rotX2 about X, rotZ about Z.
void setDrawPos(float x, float y, float z, float rotX, float tx, float ty, float tz, float rotY,
                float rotX2, float rotZ);
// Non-zero: depth test and depth writes on; zero: both off.
void setZBuffer(int on);
// The state last set with setZBuffer.
int zBufferState();
