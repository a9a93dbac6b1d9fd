// The display on an off-screen 320 x 240 surface for tests: brought up once per test process,
// with the shipped font, menu icons and note models, and helpers to read the drawn pixels back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class TScriptedBackend;

// Installs a scripted device (no window system), starts SDL (audio only), binds GL and sets
// the fixed GL state, then loads font.png, menu_objects.png and the three note models from
// gfxDir, as the game's start-up does from ./gfx. Later calls only start a fresh frame.
// Returns the scripted device installed by this call.
TScriptedBackend* bringUpHeadlessDisplay(const char* gfxDir);

#ifdef CHORDVOLT_SOURCE_DIR
// The art committed under data/gfx.
inline TScriptedBackend* bringUpHeadlessDisplay()
{
    return bringUpHeadlessDisplay(CHORDVOLT_SOURCE_DIR "/data/gfx");
}
#endif

// Starts a clean frame: depth test and writes on, default projection, buffers cleared.
void startHeadlessFrame();

// The drawn frame as RGBA bytes, rows from the top of the screen down.
struct TFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Pixel (x, y) counted from the top-left corner; channel 0..3 = R, G, B, A.
    uint8_t at(int x, int y, int channel) const { return rgba[(size_t(y) * width + x) * 4 + channel]; }
    // R, G, B packed as 0xRRGGBB.
    uint32_t rgb(int x, int y) const { return (at(x, y, 0) << 16) | (at(x, y, 1) << 8) | at(x, y, 2); }
    // Pixels whose red, green or blue exceeds threshold, inside the rectangle.
    int litPixels(int x0, int y0, int x1, int y1, int threshold = 40) const;
    // Bounding box of lit pixels; false when none.
    bool litBounds(int* x0, int* y0, int* x1, int* y1, int threshold = 40) const;
};

// Reads the back buffer (what has been drawn since the last flip).
TFrame readHeadlessFrame();

// Writes the frame as a PNG (screenshots for a look by eye); true on success.
bool writeFramePng(const TFrame& frame, const char* path);

