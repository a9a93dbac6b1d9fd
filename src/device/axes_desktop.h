// The whammy bar and tilt sensor of a guitar controller on the desktop, read through SDL.
#pragma once

// The first attached guitar that reports the two axes: whammy 0..1 and neck angle -90..90
// degrees. False when there is none (or the joystick subsystem is down).
bool desktopGuitarAxes(float* whammy, int* angle);
