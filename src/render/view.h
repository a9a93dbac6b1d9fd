// The projection and the drawing position. Everything draws around the current drawing position
// in a perspective view where the plane z = -1 spans -1..1 on both axes of the 320 x 240 screen.
#pragma once

void setDefaultFrustum();
void setFrustum(float left, float right, float bottom, float top);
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
