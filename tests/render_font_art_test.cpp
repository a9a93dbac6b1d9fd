// The shipped font's art: lines of text are 64 texel rows of a 128-row cell apart, so every
// glyph's ink must fit in fewer rows than that, or a "y" runs into the line below it.
#include <gtest/gtest.h>

#include <vector>

#include "render/png_image.h"
#include "render/video.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"

namespace {

const int cellW = 64, cellH = 128, lineRows = 64;

// Rows of the cell (top, bottom exclusive) holding visible ink of the glyph; false when empty.
bool inkRows(const std::vector<unsigned char>& rgba, int width, int code, int* top, int* bottom)
{
    int cx = (code - 32) % 16 * cellW, cy = (code - 32) / 16 * cellH;
    *top = cellH;
    *bottom = 0;
    for (int y = 0; y < cellH; y++)
        for (int x = 0; x < cellW; x++)
            if (rgba[((size_t)(cy + y) * width + cx + x) * 4 + 3] > 24) {
                if (y < *top)
                    *top = y;
                *bottom = y + 1;
            }
    return *bottom > 0;
}

TEST(RenderFontArt, EveryGlyphKeepsClearOfTheNextLine)
{
    TPngImage* image = pngOpen(CHORDVOLT_SOURCE_DIR "/data/gfx/font.png");
    ASSERT_NE(image, nullptr);
    int width = 0, height = 0;
    ASSERT_EQ(pngGetSize(image, &width, &height), 0);
    ASSERT_EQ(width, 16 * cellW);
    ASSERT_EQ(height, 8 * cellH);
    std::vector<unsigned char> rgba((size_t)width * height * 4);
    ASSERT_EQ(pngDecodeRGBA8(image, rgba.data()), 0);
    pngClose(image);

    // Any glyph may stand above any other, so the band of all of them together counts.
    int bandTop = cellH, bandBottom = 0, drawn = 0;
    for (int code = 33; code < 160; code++) {
        int top, bottom;
        if (!inkRows(rgba, width, code, &top, &bottom))
            continue;
        drawn++;
        bandTop = top < bandTop ? top : bandTop;
        bandBottom = bottom > bandBottom ? bottom : bandBottom;
        // Within the line's writing area around rows 32..96: letters keep one baseline.
        EXPECT_GE(top, 32) << code;
        EXPECT_LE(bottom, 96) << code;
    }
    EXPECT_GT(drawn, 94);  // every printable ASCII character and the symbols
    // At least 6 rows (1/10 of a line) stay empty between one line's ink and the next's.
    EXPECT_LE(bandBottom - bandTop, lineRows - 6) << bandTop << ".." << bandBottom;
}

// Two lines drawn as the game draws them: no row of pixels is lit by both.
TEST(RenderFontArt, TwoLinesOfTextDoNotTouchOnScreen)
{
    startMenuTest();
    for (float size : {1.0f, 2.5f, 3.0f}) {
        SCOPED_TRACE(size);
        startHeadlessFrame();
        drawText("gyjpq|_\n", -0.9f, 0.0f, size);
        TFrame first = readHeadlessFrame();
        startHeadlessFrame();
        drawText("\nTbdfhkl|", -0.9f, 0.0f, size);
        TFrame second = readHeadlessFrame();
        int firstX0, firstY0, firstX1, firstY1, secondX0, secondY0, secondX1, secondY1;
        ASSERT_TRUE(first.litBounds(&firstX0, &firstY0, &firstX1, &firstY1, 0));
        ASSERT_TRUE(second.litBounds(&secondX0, &secondY0, &secondX1, &secondY1, 0));
        EXPECT_LT(firstY1, secondY0);  // the first line's lowest pixel above the second's top
    }
    startHeadlessFrame();
}

}  // namespace
