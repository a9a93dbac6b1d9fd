// The volume display: the volume buttons' new level shown over any screen for about a second.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/startup.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "menu/dialogs.h"
#include "menu/menu.h"
#include "render/gl_api.h"
#include "render/video.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"
#include "support/play_scene.h"

namespace {

const uint32_t KEY_VOLUP = 1u << 10;
const uint32_t KEY_VOLDOWN = 1u << 11;

// Pixel of the z = -1 point (x, y) in a frame.
int px(const TFrame& f, float x) { return (int)((x + 1.0f) * 0.5f * f.width); }
int py(const TFrame& f, float y) { return (int)((1.0f - y) * 0.5f * f.height); }

// Lit segments of the level row, read at each segment's centre: green when lit.
int litSegments(const TFrame& f)
{
    int lit = 0;
    for (int i = 0; i < 10; i++) {
        int x = px(f, -0.45f + 0.1f * i), y = py(f, 0.73f);
        lit += f.at(x, y, 1) > 150 && f.at(x, y, 0) < 120;
    }
    return lit;
}

class VolumeDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = startMenuTest();
        SetVolume(40);
    }
    void TearDown() override
    {
        resetInputs();
        SetVolume(100);
        startHeadlessFrame();
    }
    // One input update with the button word held (after a frame with nothing held), each frame
    // ended as flipBuffers ends it: its volume presses applied.
    void press(uint32_t word)
    {
        device->press({0, word});
        for (int i = 0; i < 2; i++) {
            updateInputs(0);
            applyVolumeKeys();
        }
    }
    TScriptedBackend* device = nullptr;
};

TEST_F(VolumeDisplay, ShowsTheNewLevelForAboutASecondThenNothing)
{
    startHeadlessFrame();
    drawVolumeDisplay();
    EXPECT_EQ(readHeadlessFrame().litPixels(0, 0, 320, 240), 0);  // no button used yet

    device->frameMs = 0;
    press(KEY_VOLDOWN);
    EXPECT_EQ(GetVolume(), 30);
    int pressedAt = (int)device->timeMs;
    struct Case {
        int after;
        int segments;  // -1: nothing drawn at all
    } cases[] = {{0, 3}, {500, 3}, {890, 3}, {1300, -1}, {5000, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        device->timeMs = (uint32_t)(pressedAt + c.after);
        updateInputs(0);  // a frame at that time (the key still held: no new press)
        startHeadlessFrame();
        drawVolumeDisplay();
        TFrame frame = readHeadlessFrame();
        if (c.segments < 0) {
            EXPECT_EQ(frame.litPixels(0, 0, 320, 240), 0);
        } else {
            EXPECT_EQ(litSegments(frame), c.segments);
            EXPECT_GT(frame.litPixels(px(frame, -0.5f), py(frame, 0.93f), px(frame, 0.5f),
                                      py(frame, 0.8f), 160),
                      20);  // the white "Volume 30%"
        }
    }

    // Up twice from 30: the display restarts and shows the level reached.
    press(KEY_VOLUP);
    press(KEY_VOLUP);
    startHeadlessFrame();
    drawVolumeDisplay();
    EXPECT_EQ(litSegments(readHeadlessFrame()), 5);
}

// Over a screen with its own projection and the depth test on (the play screen), the panel
// still lands in the same place on top, and the screen's state is put back for its next frame.
TEST_F(VolumeDisplay, DrawsOnTopOfAnyScreenAndPutsItsStateBack)
{
    device->frameMs = 0;
    press(KEY_VOLUP);  // 40 -> 50
    startHeadlessFrame();
    setFrustum(-0.5f, 0.5f, -0.2f, 0.6f);
    setZBuffer(1);
    static const int white[3] = {255, 255, 255};
    setDrawPos(0.0f, 0.0f, -1.5f);
    drawQuad(2.0f, 2.0f, white, 255);  // a wall in front of the panel's depth
    drawVolumeDisplay();
    TFrame frame = readHeadlessFrame();
    EXPECT_EQ(litSegments(frame), 5);
    EXPECT_EQ(zBufferState(), 1);

    // The screen's projection is back: a quad at the centre of its view lands where that
    // projection puts it, not where the menus' projection would.
    startHeadlessFrame();
    setFrustum(-0.5f, 0.5f, -0.2f, 0.6f);
    drawVolumeDisplay();
    static const int red[3] = {255, 0, 0};
    setDrawPos(0.0f, 0.2f, -1.0f);
    drawQuad(0.05f, 0.05f, red, 255);
    frame = readHeadlessFrame();
    EXPECT_EQ(frame.rgb(160, 120), 0xFF0000u);
    setDefaultFrustum();
}

std::string shotPath(const char* name)
{
    std::string dir = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name + ".png";
}

// Pictures for a look by eye: the display over the main menu, and fading out over a message.
TEST_F(VolumeDisplay, Screenshots)
{
    for (int i = 0; i < 60; i++) {
        drawFire();
        flipBuffers();
    }
    TMenu* menu = createMainMenu();
    device->hold(0, 3);
    device->press({KEY_VOLDOWN, 0, 0, 0, KEY_BACK});
    captureFlip(shotPath("volume_over_menu").c_str(), 5);
    EXPECT_EQ(menu->run(), -1);
    EXPECT_TRUE(capturedFlip());
    delete menu;

    device->hold(0, 2);
    device->press({KEY_VOLUP});
    device->hold(0, 70);  // 16 ms a frame: the capture is about a second later, fading
    device->press({KEY_CONFIRM});
    captureFlip(shotPath("volume_fading_over_message").c_str(), 65);
    EXPECT_EQ(showMessage("Play is not\navailable yet.\n\n\x81 Continue"), 0);
    EXPECT_TRUE(capturedFlip());
}

// Over the play screen in the middle of a busy song, with its own projection and depth test.
TEST(VolumeDisplayOverPlay, ShowsOnTopOfTheNeck)
{
    TScriptedBackend* device = startPlayScene();
    SetVolume(60);
    int pos = setBusyScene(device);
    holdSceneButtons(device, 0);
    holdSceneButtons(device, KEY_VOLUP);
    TFrame frame = drawSceneFrame(sceneFrame(pos));
    EXPECT_EQ(GetVolume(), 70);
    EXPECT_EQ(litSegments(frame), 7);
    writeFramePng(frame, shotPath("volume_over_play").c_str());
    endPlayScene();
    freeTextures(TEXTURE_GAME);
    neckTexture = effectTexture = -1;
    resetInputs();
    SetVolume(100);
}

}  // namespace
