// Colours shared by the menus and the on-screen keyboard.
#pragma once

// The fret colours green, red, yellow, blue, orange as R, G, B; entry 0 highlights menu rows.
extern const int menuFretColor[5][3];
