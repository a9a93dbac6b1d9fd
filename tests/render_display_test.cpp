// The display's projection, placement and depth handling, checked on the pixels drawn into the
// off-screen 320 x 240 surface.
#include <gtest/gtest.h>

#include "render/gl_api.h"
#include "render/screen_name.h"
#include "render/video.h"
#include "support/headless_display.h"

static const int white[3] = {255, 255, 255};
static const int red[3] = {255, 0, 0};
static const int blue[3] = {0, 0, 255};

TEST(RenderDisplay, QuadOfHalfSizeOneCoversHalfTheScreenAtDepthTwoAndAllOfItAtOne)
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

    startHeadlessFrame();
    setDrawPos(0, 0, -1);
    drawQuad(1, 1, white, 255);
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240), 320 * 240);
}

TEST(RenderDisplay, DrawPositionPlacesTheQuadCentreWithYUp)
{
    bringUpHeadlessDisplay();
    // A small quad at (0.5, 0.5, -1): right of and above the centre.
    setDrawPos(0.5f, 0.5f, -1);
    drawQuad(0.125f, 0.125f, white, 255);
    TFrame frame = readHeadlessFrame();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 220);  // (0.375 + 1) * 160
    EXPECT_EQ(x1, 259);
    EXPECT_EQ(y0, 45);   // (1 - 0.625) * 120
    EXPECT_EQ(y1, 74);
}

TEST(RenderDisplay, TenArgumentDrawPosAppliesTheStepsInOrder)
{
    bringUpHeadlessDisplay();
    // Turn 90 degrees about Z after moving by tx: the quad lands at (x + tx, y) but a wide
    // quad turned by rotZ becomes tall.
    setDrawPos(-0.5f, 0, -1, 0, 0.25f, 0, 0, 0, 0, 90);
    drawQuad(0.2f, 0.05f, white, 255);
    TFrame frame = readHeadlessFrame();
    int x0, y0, x1, y1;
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_NEAR((x0 + x1 + 1) / 2.0, (-0.25 + 1) * 160, 1.0);
    EXPECT_NEAR(x1 - x0 + 1, 0.1 * 160, 1.0);
    EXPECT_NEAR(y1 - y0 + 1, 0.4 * 120, 1.0);

    // rotX first turns the frame, so the later ty moves along the turned Y axis (toward the
    // viewer); rotX2 turns the quad back to face the screen. It ends up centred at z = -1.
    startHeadlessFrame();
    setDrawPos(0, 0, -2, 90, 0, 1, 0, 0, -90, 0);
    drawQuad(0.5f, 0.5f, white, 255);
    frame = readHeadlessFrame();
    ASSERT_TRUE(frame.litBounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 80);
    EXPECT_EQ(x1, 239);
    EXPECT_EQ(y0, 60);
    EXPECT_EQ(y1, 179);
}

TEST(RenderDisplay, FrustumWidensTheView)
{
    bringUpHeadlessDisplay();
    setFrustum(-2, 2, -2, 2);
    setDrawPos(0, 0, -1);
    drawQuad(1, 1, white, 255);
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(frame.litPixels(0, 0, 320, 240), 160 * 120);
    setDefaultFrustum();
}

TEST(RenderDisplay, DepthBufferHidesFartherObjectsUntilSwitchedOff)
{
    bringUpHeadlessDisplay();
    // Near red first, then a far blue one: the red hides it.
    setDrawPos(0, 0, -2);
    drawQuad(0.5f, 0.5f, red, 255);
    setDrawPos(0, 0, -3);
    drawQuad(1, 1, blue, 255);
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(frame.rgb(160, 120), 0xFF0000u);

    // Without the depth buffer the later, farther quad is drawn over the nearer one...
    startHeadlessFrame();
    setZBuffer(0);
    setDrawPos(0, 0, -2);
    drawQuad(0.5f, 0.5f, red, 255);
    setDrawPos(0, 0, -3);
    drawQuad(1, 1, blue, 255);
    // ...and what it draws does not hide later objects once the depth test is back on.
    setZBuffer(1);
    setDrawPos(0, 0, -4);
    drawQuad(0.25f, 0.25f, white, 255);
    frame = readHeadlessFrame();
    EXPECT_EQ(frame.rgb(160, 120), 0xFFFFFFu);
    EXPECT_EQ(frame.rgb(160 - 50, 120), 0x0000FFu);

    // Equal depth passes again (less-or-equal): a second quad at the same depth is drawn.
    startHeadlessFrame();
    setDrawPos(0, 0, -2);
    drawQuad(0.5f, 0.5f, red, 255);
    drawQuad(0.5f, 0.5f, blue, 255);
    EXPECT_EQ(readHeadlessFrame().rgb(160, 120), 0x0000FFu);
}

TEST(RenderDisplay, FlipClearsColourAndDepth)
{
    bringUpHeadlessDisplay();
    setDrawPos(0, 0, -1.5f);
    drawQuad(1, 1, red, 255);
    flipBuffers();
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240), 0);
    // The cleared depth lets a farther quad through.
    setDrawPos(0, 0, -3);
    drawQuad(1, 1, blue, 255);
    EXPECT_EQ(readHeadlessFrame().rgb(160, 120), 0x0000FFu);
}

TEST(RenderDisplay, SecondInitIsSilentAndSucceeds)
{
    bringUpHeadlessDisplay();
    GLAPI* before = GL;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(GLAPI_Init(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(GL, before);
}

TEST(RenderDisplay, EveryEntryPointIsBound)
{
    bringUpHeadlessDisplay();
    int bound = 0;
#define COUNT_BOUND(name) bound += GL->name != nullptr;
    GLAPI_ENTRY_POINTS(COUNT_BOUND)
#undef COUNT_BOUND
    EXPECT_EQ(bound, GLAPI_ENTRY_COUNT);
    EXPECT_NE(GL->display, EGL_NO_DISPLAY);
    EXPECT_NE(GL->context, EGL_NO_CONTEXT);
    EXPECT_NE(GL->surface, EGL_NO_SURFACE);
    EXPECT_NE(GL->nativeWindow, nullptr);
}

// Screens nest by function calls: each names itself while it runs and the screen it returns to
// gets its name back, so the window title always names the screen that is up.
TEST(ScreenName, NestsAndRestores)
{
    EXPECT_STREQ(currentScreenName(), "");
    {
        TScreenName menu("Main menu");
        EXPECT_STREQ(currentScreenName(), "Main menu");
        {
            TScreenName songs("Songs");
            songs.rename("Songs: Demo");
            EXPECT_STREQ(currentScreenName(), "Songs: Demo");
            TScreenName message("Message");
            EXPECT_STREQ(currentScreenName(), "Message");
        }
        EXPECT_STREQ(currentScreenName(), "Main menu");
    }
    EXPECT_STREQ(currentScreenName(), "");
}
