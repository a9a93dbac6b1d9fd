// Menus driven frame by frame through the scripted device: moving, wrapping, scrolling with the
// "More..." markers, choosing, backing out, and the items' callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/input_wiz.h"
#include "device/net_wiz.h"
#include "menu/menu.h"
#include "render/video.h"
#include "support/menu_harness.h"
#include "device/random_wiz.h"

namespace {

int callsA = 0;
int callsB = 0;
int stayOpen(TMenu*, TDefaultMenuItem*)
{
    callsA++;
    return 0;
}
int closeMenu(TMenu*, TDefaultMenuItem*)
{
    callsB++;
    return -1;
}

// One frame as a screen that drives several menus does it: read the input, run, no present.
int frame(TMenu& menu)
{
    updateInputs(1);
    return menu.runNoLoop();
}

void fill(TMenu& menu, int count, TMenuCallback callback = stayOpen)
{
    char label[32];
    for (int i = 0; i < count; i++) {
        snprintf(label, sizeof label, "Item %d", i);
        menu.addItem(label, callback);
    }
}

class MenuNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = startMenuTest();
        callsA = callsB = 0;
    }
    TScriptedBackend* device = nullptr;
};

TEST_F(MenuNavigation, UpAndDownWrapAroundTheList)
{
    struct Case {
        int start;
        uint32_t key;
        int expected;
    } cases[] = {
        {0, KEY_UP, 2}, {2, KEY_DOWN, 0}, {1, KEY_UP, 0}, {1, KEY_DOWN, 2},
        {1, KEY_UP | KEY_DOWN, 1},  // both in one frame cancel out
    };
    for (const Case& c : cases) {
        TMenu menu;
        fill(menu, 3);
        menu.selected = c.start;
        device->press({c.key});
        EXPECT_EQ(frame(menu), 0);
        EXPECT_EQ(menu.selected, c.expected) << "from " << c.start << " key " << c.key;
        device->press({0});
        frame(menu);
    }
    EXPECT_EQ(callsA, 0);
}

TEST_F(MenuNavigation, ScrollsWithTheSelectionAndShowsMoreMarkers)
{
    TMenu menu;
    fill(menu, 10);
    menu.visibleRows = 8;
    // The first glyph of the "More..." markers ("M"), left of the selection marker that the
    // highlighted row puts next to a marker in the first and last rows.
    const float left = -0.86f, right = -0.81f;
    struct Step {
        int selected, firstVisible;
        bool top, bottom;
    } steps[] = {
        {1, 0, false, true}, {2, 0, false, true}, {3, 0, false, true}, {4, 0, false, true},
        {5, 0, false, true}, {6, 0, false, true}, {7, 0, false, true}, {8, 1, true, true},
        {9, 2, true, false}, {0, 0, false, true},  // wraps back to the top
    };
    for (const Step& s : steps) {
        device->press({KEY_DOWN, 0});
        frame(menu);
        EXPECT_EQ(menu.selected, s.selected);
        EXPECT_EQ(menu.firstVisible, s.firstVisible);
        if (fontTexture >= 0) {
            EXPECT_EQ(countWhitePixels(left, 0.69f, right, 0.77f) > 0, s.top) << "at " << s.selected;
            EXPECT_EQ(countWhitePixels(left, -0.96f, right, -0.88f) > 0, s.bottom)
                << "at " << s.selected;
        }
        flipBuffers();
        frame(menu);  // the release frame
        flipBuffers();
    }
    // Up from the first item scrolls the window to the end.
    device->press({KEY_UP, 0});
    frame(menu);
    EXPECT_EQ(menu.selected, 9);
    EXPECT_EQ(menu.firstVisible, 2);
    flipBuffers();
    if (fontTexture < 0)
        GTEST_SKIP() << "no font art: the \"More...\" markers were not looked at";
}

TEST_F(MenuNavigation, ConfirmAndBackInOneFrameRunsTheItemThenBacksOut)
{
    TMenu menu;
    menu.addItem("Stay", stayOpen);
    menu.addItem("Close", closeMenu);
    device->press({KEY_CONFIRM | KEY_BACK});
    EXPECT_EQ(frame(menu), 2);
    EXPECT_EQ(callsA, 1);

    // The same through run(): the closing callback runs, yet the menu reports a back-out.
    menu.selected = 1;
    device->press({0, KEY_CONFIRM | KEY_BACK});
    EXPECT_EQ(menu.run(), -1);
    EXPECT_EQ(callsB, 1);
}

TEST_F(MenuNavigation, CallbacksKeepOrCloseTheMenu)
{
    TMenu menu;
    menu.addItem("Stay", stayOpen);
    menu.addItem("Close", closeMenu);
    menu.addItem("Leave", nullptr);

    // 0 keeps the menu open on the same row; the run goes on until the next choice.
    device->press({KEY_CONFIRM, 0, KEY_CONFIRM, 0, KEY_DOWN, 0, KEY_CONFIRM});
    EXPECT_EQ(menu.run(), 1);
    EXPECT_EQ(callsA, 2);
    EXPECT_EQ(callsB, 1);
    EXPECT_EQ(menu.selected, 1);

    // Run again: the highlight is where it was; a null callback closes on its own row.
    device->press({0, KEY_DOWN, 0, KEY_CONFIRM});
    EXPECT_EQ(menu.run(), 2);
    EXPECT_EQ(callsB, 1);

    // Backing out reports -1 and keeps the highlight.
    device->press({0, KEY_BACK});
    EXPECT_EQ(menu.run(), -1);
    EXPECT_EQ(menu.selected, 2);
}

TEST_F(MenuNavigation, EmptyMenuReturnsAtOnceWithoutReadingInput)
{
    TMenu menu;
    int before = device->framesRead;
    EXPECT_EQ(menu.run(), -1);
    EXPECT_EQ(menu.runNoLoop(), -1);
    EXPECT_EQ(device->framesRead, before);
}

TEST_F(MenuNavigation, OutOfRangeHighlightOrRowCountStaysInsideTheList)
{
    TMenu menu;
    fill(menu, 3);
    menu.selected = 17;
    menu.visibleRows = 0;
    device->press({KEY_DOWN});
    EXPECT_EQ(frame(menu), 0);
    EXPECT_GE(menu.selected, 0);
    EXPECT_LT(menu.selected, 3);
    EXPECT_LE(menu.firstVisible, menu.selected);
    flipBuffers();

    // A callback that moves the highlight out of the list.
    TMenu other;
    other.addItem("Wild", [](TMenu* m, TDefaultMenuItem*) {
        m->selected = 99;
        return 0;
    });
    device->press({KEY_CONFIRM});
    EXPECT_EQ(frame(other), 0);
    EXPECT_EQ(other.selected, 0);
    flipBuffers();
}

TEST_F(MenuNavigation, ChangeTextKeepsThirtyOneCharacters)
{
    const char* forty = "0123456789012345678901234567890123456789";
    TDefaultMenuItem item("short", nullptr);
    item.changeText(forty);
    EXPECT_EQ(std::string(item.text), std::string(forty, 31));
    item.changeText(nullptr);
    EXPECT_STREQ(item.text, "");

    TMenu menu;
    TDefaultMenuItem* added = menu.addItem(forty, nullptr);
    EXPECT_EQ(strlen(added->text), 31u);
    EXPECT_EQ(menu.itemCount, 1);
    EXPECT_EQ(menu.items[0], added);

    // A null item is not added, so no row can be null.
    EXPECT_EQ(menu.addItem(static_cast<TDefaultMenuItem*>(nullptr)), nullptr);
    menu.addCustomItem(nullptr);
    EXPECT_EQ(menu.itemCount, 1);
}

TEST_F(MenuNavigation, CopySettingsTakesPlayerIndicatorAndRows)
{
    TMenu from, to;
    from.player = 3;
    from.showNetStatus = 0;
    from.visibleRows = 5;
    from.selected = 4;
    to.copySettings(&from);
    EXPECT_EQ(to.player, 3);
    EXPECT_EQ(to.showNetStatus, 0);
    EXPECT_EQ(to.visibleRows, 5);
    EXPECT_EQ(to.selected, 0);
}

TEST_F(MenuNavigation, MenuOfOnePlayerIgnoresTheOthers)
{
    TMenu menu;
    fill(menu, 3);
    menu.player = 1;  // nobody but player 0 has buttons on this device
    device->press({KEY_DOWN});
    frame(menu);
    EXPECT_EQ(menu.selected, 0);
    flipBuffers();
}

TEST_F(MenuNavigation, NetIndicatorFadesInThenStaysOnceTheNetworkIsReady)
{
    TMenu menu;
    fill(menu, 2);
    device->timeMs = 0;
    initNetwork();
    struct Case {
        int timeMs;
        bool visible;
    } cases[] = {{0, false}, {500, true}, {1010, false}, {3600, true}, {4100, true}};
    for (const Case& c : cases) {
        device->timeMs = c.timeMs;
        device->frameMs = 0;
        frame(menu);
        // The icon sits at (0.8, -0.8) with half size 0.075.
        EXPECT_EQ(countWhitePixels(0.73f, -0.87f, 0.87f, -0.73f, 40) > 0, c.visible)
            << "at " << c.timeMs << " ms";
        flipBuffers();
    }
    menu.showNetStatus = 0;
    frame(menu);
    EXPECT_EQ(countWhitePixels(0.73f, -0.87f, 0.87f, -0.73f, 40), 0);
    flipBuffers();
}

TEST(MenuNetIndicator, PulsesUntilTheNetworkIsReady)
{
    struct Case {
        int ready, time, alpha;
    } cases[] = {
        {0, 0, 0},     {0, 200, 100}, {0, 510, 255}, {0, 512, 255},
        {0, 700, 161}, {0, 1022, 0},  {0, 1024, 0},  {1, 700, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netIndicatorAlpha(c.ready, c.time), c.alpha) << "at " << c.time;
}

TEST(MenuFire, ParticlesAreBornInsideTheirRanges)
{
    startMenuTest();
    memset(fireParticle, 0, sizeof fireParticle);
    setRandomSeeds(TRandomSeeds{7, 7});
    drawFire();
    flipBuffers();
    for (const TFireParticle& p : fireParticle) {
        // After one frame: born values, moved once, aged once.
        EXPECT_GE(p.vx, -0.1f);
        EXPECT_LE(p.vx, 0.0991f);
        EXPECT_NEAR(p.y, -11.0f + p.vy, 1e-4);
        EXPECT_GE(p.x - p.vx, -10.0001f);
        EXPECT_LE(p.x - p.vx, 9.9001f);
        EXPECT_GE(p.fade, 0.0074f);
        EXPECT_LE(p.fade, 0.01241f);
        EXPECT_GE(p.size, 0.4999f);
        EXPECT_LE(p.size, 1.2401f);
        EXPECT_GE(p.life + p.fade, 0.4999f);
        EXPECT_LE(p.life + p.fade, 0.9901f);
    }
    // The same seed gives the same fire.
    TFireParticle first[FIRE_PARTICLES];
    memcpy(first, fireParticle, sizeof first);
    memset(fireParticle, 0, sizeof fireParticle);
    setRandomSeeds(TRandomSeeds{7, 7});
    drawFire();
    flipBuffers();
    EXPECT_EQ(memcmp(first, fireParticle, sizeof first), 0);
}

}  // namespace
