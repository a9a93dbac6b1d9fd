// Text metrics and glyph lookup, checked with a test font whose every cell is a solid block
// with the cell's character code in its red channel, and with the shipped font's symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/video.h"
#include "support/headless_display.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

// Fixture images go to a folder of this process's own (see temp_dir.h).
std::string writeRgbaPng(const char* name, int w, int h, const std::vector<uint8_t>& rgba)
{
    static TTempDir dir;
    std::string path = dir.file(name);
    writePng(path, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba);
    return path;
}

// 16 x 8 cells of 8 x 16 texels; cell of code c is (c, 0, 255) and opaque.
int codeFont()
{
    static int tex = -2;
    if (tex == -2) {
        const int w = 128, h = 128;
        std::vector<uint8_t> rgba(w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int code = 32 + (y / 16) * 16 + x / 8;
                uint8_t* p = &rgba[(y * w + x) * 4];
                p[0] = static_cast<uint8_t>(code);
                p[1] = 0;
                p[2] = 255;
                p[3] = 255;
            }
        tex = loadTexture(writeRgbaPng("codefont.png", w, h, rgba).c_str(), TEXTURE_MENU);
    }
    return tex;
}

// 4 x 2 icons of 16 x 16 texels; icon n is (30 n + 10, 255, 0).
int iconAtlas()
{
    static int tex = -2;
    if (tex == -2) {
        const int w = 64, h = 32;
        std::vector<uint8_t> rgba(w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int n = (y / 16) * 4 + x / 16;
                uint8_t* p = &rgba[(y * w + x) * 4];
                p[0] = static_cast<uint8_t>(30 * n + 10);
                p[1] = 255;
                p[2] = 0;
                p[3] = 255;
            }
        tex = loadTexture(writeRgbaPng("icons.png", w, h, rgba).c_str(), TEXTURE_MENU);
    }
    return tex;
}

// Screen pixel of the point (x, y) at depth -1.
int px(double x) { return static_cast<int>((x + 1.0) * 160.0); }
int py(double y) { return static_cast<int>((1.0 - y) * 120.0); }

// Swaps the shipped font and icons for the test images while a test runs.
class RenderText : public testing::Test {
protected:
    void SetUp() override
    {
        bringUpHeadlessDisplay();
        savedFont = fontTexture;
        savedObjects = objectsTexture;
        fontTexture = codeFont();
        objectsTexture = iconAtlas();
        ASSERT_GE(fontTexture, 0);
        ASSERT_GE(objectsTexture, 0);
    }
    void TearDown() override
    {
        fontTexture = savedFont;
        objectsTexture = savedObjects;
    }
    int savedFont = -1, savedObjects = -1;
};

}  // namespace

TEST(RenderTextMeasure, MultistrlenIsTheLongestLine)
{
    struct {
        const char* text;
        int expected;
    } cases[] = {{"", 0}, {"abc", 3}, {"ab\ncde", 3}, {"abcd\ne", 4}, {"abc\n", 3},
                 {"\n\n", 0}, {"a\n\nbcd\n", 3}, {"\x81 Accept", 8}};
    for (auto& c : cases)
        EXPECT_EQ(multistrlen(c.text), c.expected) << c.text;
}

TEST_F(RenderText, FirstGlyphLandsWhereTheMetricsSay)
{
    // Size 2: k = 0.1, the glyph reaches from x - 0.02 to x + 0.08 and y - 0.05 to y + 0.15.
    drawText("A", 0, 0, 2.0f);
    TFrame frame = readHeadlessFrame();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 157);  // (1 - 0.02) * 160 = 156.8
    EXPECT_EQ(x1, 172);  // 16 pixels wide
    EXPECT_EQ(y0, 102);  // (1 - 0.15) * 120
    EXPECT_EQ(y1, 125);  // 24 pixels high
    EXPECT_EQ(frame.at(165, 114, 0), 'A');
}

TEST_F(RenderText, PenAdvancesAndLinesBreakBackToTheStart)
{
    drawText("AB\nC", -0.5f, 0.2f, 2.0f);
    TFrame frame = readHeadlessFrame();
    double k = 0.1, startX = -0.5 + 0.3 * k, startY = 0.2 + 0.5 * k;
        // The second line starts at the same x, k lower; its glyph quads overlap the lower half
    // of the first line's, so the first line is checked above its centre.
    EXPECT_EQ(frame.at(px(startX), py(startY + 0.4 * k), 0), 'A');
    EXPECT_EQ(frame.at(px(startX + 0.8 * k), py(startY + 0.4 * k), 0), 'B');
    EXPECT_EQ(frame.at(px(startX), py(startY - k - 0.6 * k), 0), 'C');
    EXPECT_EQ(frame.at(px(startX + 0.8 * k), py(startY - k - 0.6 * k), 0), 0);
}

TEST_F(RenderText, CentredAndRightAlignedTextsSpanTheExpectedArea)
{
    // "Loading..." at size 3 centred on 0: from -0.6 - 0.2k to 0.6 (k = 0.15).
    drawTextCenter("Loading...", 0, 0, 3.0f);
    TFrame frame = readHeadlessFrame();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 59);   // edge at (1 - 0.63) * 160 = 59.2
    EXPECT_EQ(x1, 255);  // edge at 256
    EXPECT_EQ(frame.at(px(-0.6 + 0.045), py(0.075), 0), 'L');

    // Two lines centred by the longer one: both start at -0.04 with size 1.
    startHeadlessFrame();
    drawTextCenter("ab\nc", 0, 0, 1.0f);
    frame = readHeadlessFrame();
    double k = 0.05, start = -0.04 + 0.3 * k;
    EXPECT_EQ(frame.at(px(start), py(0.5 * k + 0.5 * k), 0), 'a');
    EXPECT_EQ(frame.at(px(start), py(-0.5 * k - 0.6 * k), 0), 'c');

    // Right-aligned: the last glyph's right edge is x.
    startHeadlessFrame();
    drawTextRight("abc", 0.5f, 0, 2.0f);
    frame = readHeadlessFrame();
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x1, 239);  // edge at 240
    EXPECT_EQ(x0, 198);  // 3 advances and the 0.2k overhang before: 0.24 -> 198.4
}

TEST_F(RenderText, CentreWidthPicksTheSizeAndSkipsEmptyText)
{
    drawTextCenterWidth("", 0, 0, 1.0f, 2.5f);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240), 0);

    // 40 characters with factor 1: size 1, so 80 % of the width and glyphs 12 pixels high.
    std::string line(40, 'x');
    drawTextCenterWidth(line.c_str(), 0, 0, 1.0f, 2.5f);
    TFrame frame = readHeadlessFrame();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(y1 - y0 + 1, 12);
    EXPECT_NEAR(x1 - x0 + 1, 0.8 * 320 + 0.2 * 8, 1);

    // 4 characters would be size 10: limited to 2.5, glyphs 30 pixels high.
    startHeadlessFrame();
    drawTextCenterWidth("abcd", 0, 0, 1.0f, 2.5f);
    frame = readHeadlessFrame();
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(y1 - y0 + 1, 30);
}

TEST_F(RenderText, RotatedTextRunsAlongTheAngleThroughThePoint)
{
    // At 90 degrees the text runs upwards, starting 0.4 of its length below (x, y); each
    // glyph is turned too, so it is 2k wide and k high.
    drawTextRotated("AB", 0, 0, 2.0f, 90.0f);
    TFrame frame = readHeadlessFrame();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_NEAR(x0, px(-0.1), 1);
    EXPECT_NEAR(x1, px(0.1), 1);
    EXPECT_NEAR(y0, py(0.016 + 0.05), 1);
    EXPECT_NEAR(y1, py(-0.064 - 0.05), 1);
    EXPECT_EQ(frame.at(160, py(-0.064), 0), 'A');
    EXPECT_EQ(frame.at(160, py(0.016), 0), 'B');

    startHeadlessFrame();
    drawTextRotated("", 0, 0, 2.0f, 30.0f);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240), 0);
}

TEST_F(RenderText, BytesWithoutGlyphKeepTheirPlaceAndHighSymbolsUseTheLastRows)
{
    drawText("\x01\xF0" "A\x9F", 0, 0, 2.0f);
    TFrame frame = readHeadlessFrame();
    double k = 0.1, start = 0.3 * k;
    int row = py(0.5 * k);
    EXPECT_EQ(frame.at(px(start), row, 2), 0);  // control byte: nothing
    EXPECT_EQ(frame.at(px(start + 0.8 * k), row, 2), 0);
    EXPECT_EQ(frame.at(px(start + 1.6 * k), row, 0), 'A');
    EXPECT_EQ(frame.at(px(start + 2.4 * k), row, 0), 0x9F);
}

TEST_F(RenderText, MissingFontDrawsNothingAndKeepsRunning)
{
    fontTexture = -1;
    drawText("Hello\nWorld", -0.5f, 0, 2.0f);
    drawTextCenter("Chordvolt", 0, 0.8f, 3.0f);
    drawTextRotated("x", 0, 0, 1.0f, 45.0f);
    drawTextCenterWidth("abc", 0, 0, 1.0f, 2.0f);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240, 0), 0);

    // A font image too small for the grid still draws every code without trouble.
    std::vector<uint8_t> strip(16 * 1 * 4, 255);
    static int tiny = loadTexture(writeRgbaPng("tiny.png", 16, 1, strip).c_str(), TEXTURE_MENU);
    ASSERT_GE(tiny, 0);
    fontTexture = tiny;
    std::string every;
    for (int c = 1; c < 256; c++)
        every += static_cast<char>(c);
    drawText(every.c_str(), -1, 0, 1.0f);
    drawTextRotated(every.c_str(), 0, 0, 1.0f, 10.0f);
    EXPECT_GT(readHeadlessFrame().litPixels(0, 0, 320, 240), 0);
}

TEST_F(RenderText, MenuObjectsComeFromTheirCell)
{
    for (int n = 0; n < 8; n++) {
        startHeadlessFrame();
        setDrawPos(0, 0, -1);
        drawMenuObject(n, 0.5f, 255);
        TFrame frame = readHeadlessFrame();
        EXPECT_EQ(frame.at(160, 120, 0), 30 * n + 10) << n;
        int x0, y0, x1, y1;
        ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
        EXPECT_EQ(x1 - x0 + 1, 160);
        EXPECT_EQ(y1 - y0 + 1, 120);
    }
    startHeadlessFrame();
    setDrawPos(0, 0, -1);
    const int tint[3] = {255, 0, 255};
    drawMenuObject(5, 0.5f, tint, 255);
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(frame.at(160, 120, 0), 160);
    EXPECT_EQ(frame.at(160, 120, 1), 0);
}

TEST(RenderShippedFont, SymbolsAndLettersAreDrawn)
{
    bringUpHeadlessDisplay();
    ASSERT_GE(fontTexture, 0);
    ASSERT_GE(objectsTexture, 0);
    // The ticked box has a green tick; the empty box has none; letters are white.
    auto greenPixels = [](const TFrame& f) {
        int n = 0;
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++)
                n += f.at(x, y, 1) > 150 && f.at(x, y, 0) < 140 && f.at(x, y, 2) < 140;
        return n;
    };
    drawText("\x9E", -0.5f, 0, 5.0f);
    EXPECT_GT(greenPixels(readHeadlessFrame()), 50);
    startHeadlessFrame();
    drawText("\x9F", -0.5f, 0, 5.0f);
    EXPECT_EQ(greenPixels(readHeadlessFrame()), 0);
    startHeadlessFrame();
    drawText("W", -0.5f, 0, 5.0f);
    TFrame frame = readHeadlessFrame();
    EXPECT_GT(frame.litPixels(0, 0, 320, 240, 200), 100);
    EXPECT_EQ(greenPixels(frame), 0);
}
