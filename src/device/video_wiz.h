// The device side of the display: the surface the GL context draws on. The handheld hands its
// EGL a memory block as the window and shows 320 x 240 pixels; the desktop opens a resizable
// SDL window (X11) three times that size; without a window system (tests, benchmarks) the
// display draws into an off-screen buffer of a chosen size.
#pragma once
#include <cstdint>

// True when there is no window system and the display uses an off-screen surface.
bool videoHeadless();

// Size of the off-screen surface; 320 x 240 unless set before the display starts.
void setHeadlessSurfaceSize(int width, int height);
void headlessSurfaceSize(int* width, int* height);

// Connects to the window system before the EGL display is opened; false after printing why.
bool openWindowSystem();

// Opens the window the game draws in, with the pixel format of the native visual visualId
// (0 = the default one). Returns the native window handle for EGL, or 0 after printing why.
// deviceBlock is the handheld's window block; the handheld returns it unchanged.
uintptr_t openVideoWindow(int visualId, void* deviceBlock);
// Closes the window again (nothing on the handheld or without a window).
void closeVideoWindow();

// The largest 4:3 area of the surface, centred; the rest stays black.
void videoViewport(int* x, int* y, int* width, int* height);
// True once after the window changed size; the display then sets its viewport again.
bool videoTakeResize();

// Full screen on or off (desktop window only); F11 and Alt+Enter toggle it.
void toggleVideoFullscreen();
// Whether the window is in full screen now.
bool videoFullscreen();

// The title of the desktop window ("Chordvolt - Song list"); the handheld has no window title.
// Screens name themselves through it, so a task switcher (and the end-to-end runs, which read
// it from the X server) can tell which screen is up.
void setVideoWindowTitle(const char* title);
