// The parts every list shares (the highlight moving and wrapping, the window of rows that
// follows it, the highlight bar) and the frame loop every screen runs.
#include <gtest/gtest.h>

#include "device/input_wiz.h"
#include "menu/list.h"
#include "render/screen_loop.h"
#include "render/video.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"

namespace {

class MenuList : public ::testing::Test {
protected:
    void SetUp() override { device = startMenuTest(); }
    TScriptedBackend* device = nullptr;
};

TEST_F(MenuList, HighlightStepsAndWrapsWithACrunchPerStep)
{
    struct Case {
        int selected, count;
        uint32_t press;
        int expected;
        const char* sounds;
    } cases[] = {
        {0, 5, INPUT_MENU_UP, 4, "crunch"},
        {4, 5, INPUT_MENU_DOWN, 0, "crunch"},
        {2, 5, INPUT_MENU_DOWN, 3, "crunch"},
        {2, 5, INPUT_MENU_UP | INPUT_MENU_DOWN, 2, "crunch"},  // both in one frame cancel out
        {0, 1, INPUT_MENU_DOWN, 0, "crunch"},
        {3, 5, INPUT_MENU_CONFIRM, 3, ""},
        {0, 0, INPUT_MENU_UP, 0, ""},  // an empty list has nothing to move over
        {0, 0, INPUT_MENU_DOWN, 0, ""},
    };
    for (const Case& c : cases) {
        resetSounds();
        EXPECT_EQ(listMoveHighlight(c.selected, c.count, c.press), c.expected)
            << c.selected << " of " << c.count << " press " << c.press;
        EXPECT_EQ(playedSounds(), c.sounds) << c.selected << " of " << c.count;
    }
}

TEST_F(MenuList, WindowFollowsTheHighlightByTheSmallestStep)
{
    struct Case {
        int firstVisible, selected, rows, expected;
    } cases[] = {
        {0, 3, 8, 0},    // in view: the window stays
        {0, 8, 8, 1},    // one below the window: it moves one row
        {0, 19, 8, 12},  // wrapped to the end: the last row shows it
        {12, 0, 8, 0},   // wrapped to the top
        {5, 4, 8, 4},    // one above the window
        {3, 7, 0, 7},    // no rows reads as one row
        {2, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listFirstVisible(c.firstVisible, c.selected, c.rows), c.expected)
            << "from " << c.firstVisible << " to " << c.selected << " in " << c.rows;
}

// A green bar across the screen: lit pixels with green well over red at the screen's middle.
bool barShown(const TFrame& frame, int y)
{
    int x = frame.width / 2;
    return frame.at(x, y, 1) > 200 && frame.at(x, y, 0) < 100;
}

TEST_F(MenuList, HighlightBarSpansTheScreenAtItsRow)
{
    drawHighlightBar(0.0f, 0.2f, -1.2f, 0.4f);
    TFrame frame = readHeadlessFrame();
    ASSERT_GT(frame.width, 0);
    EXPECT_TRUE(barShown(frame, frame.height / 2));
    EXPECT_FALSE(barShown(frame, frame.height / 8));
    flipBuffers();
}

// Draws a full-screen quad, so the back buffer shows whether the frame was presented (and
// cleared) or left as drawn.
TScreenStep drawAndAnswer(int* frames, int lastFrame, TScreenStep last)
{
    const int grey[3] = {128, 128, 128};
    setDrawPos(0.0f, 0.0f, -1.0f);
    drawQuad(1.0f, 1.0f, grey, 255);
    return ++*frames == lastFrame ? last : SCREEN_STAY;
}

TEST_F(MenuList, ScreenLoopShowsTheLastFrameButNotAFrameLeftAtOnce)
{
    struct Case {
        TScreenStep last;
        bool drawingLeft;  // the last frame's drawing is still in the back buffer
    } cases[] = {{SCREEN_LAST_FRAME, false}, {SCREEN_LEAVE, true}};
    for (const Case& c : cases) {
        int frames = 0;
        int readBefore = device->framesRead;
        runScreen(1, [&] { return drawAndAnswer(&frames, 3, c.last); });
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(device->framesRead - readBefore, 3);  // one device read per frame
        TFrame frame = readHeadlessFrame();
        ASSERT_GT(frame.width, 0);
        EXPECT_EQ(frame.litPixels(0, 0, frame.width, frame.height) > 0, c.drawingLeft)
            << "last step " << c.last;
        flipBuffers();
    }
}

TEST_F(MenuList, ScreenLoopRepeatsHeldKeysOnlyWhenAsked)
{
    // A second at 16 ms a frame: long enough for the repeat to start in a menu.
    const int frameCount = 64;
    for (int withRepeat : {0, 1}) {
        device->hold(KEY_DOWN, frameCount);
        int frames = 0, presses = 0;
        runScreen(withRepeat, [&] {
            if (getInputPress(-1) & INPUT_MENU_DOWN)
                presses++;
            return ++frames == frameCount ? SCREEN_LEAVE : SCREEN_STAY;
        });
        device->press({0});
        updateInputs(0);
        if (withRepeat)
            EXPECT_GT(presses, 1);
        else
            EXPECT_EQ(presses, 1);
    }
}

}  // namespace
