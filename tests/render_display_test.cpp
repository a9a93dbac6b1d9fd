#include <gtest/gtest.h>

#include "render/GLAPI.h"
#include "render/video.h"
#include "support/headless_display.h"

static const int white[3] = {255, 255, 255};

TEST(RenderDisplay, QuadAtDepthTwoCoversHalfTheScreen)
{
    bringUpHeadlessDisplay();
    setDrawPos(0, 0, -2);
    drawQuad(1, 1, white, 255);
    TFrame frame = readHeadlessFrame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 80);
    EXPECT_EQ(x1, 239);
    EXPECT_EQ(y0, 60);
    EXPECT_EQ(y1, 179);
    EXPECT_EQ(frame.litPixels(0, 0, 320, 240), 160 * 120);
}
