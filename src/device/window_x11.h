// Questions about the game window that only the X server can answer: SDL takes the size it asked
// for as granted, but without a window manager nobody grants a full-screen request.
#pragma once

struct SDL_Window;

// True when a window manager runs on the window's display (one that announces itself on the
// root window, as every current one does); true as well when the window is not an X11 one.
bool x11WindowManagerRunning(SDL_Window* window);

// The window's size as the X server has it; false when it cannot be asked.
bool x11WindowSize(SDL_Window* window, int* width, int* height);
