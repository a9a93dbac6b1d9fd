// Calibration: the median and outlier rule, and the screen run frame by frame on the scripted
// device, with the test standing in for the audio thread at every presented frame.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/calibrate.h"
#include "audio/play_clock.h"
#include "game/game.h"
#include "game/playscreen.h"
#include "player/player.h"
#include "render/gl_api.h"
#include "render/video.h"
#include "app/desktop_options.h"
#include "support/audio_state.h"
#include "support/menu_harness.h"
#include "support/ogg_fixture.h"

namespace {

TEST(CalibrationMath, MedianOfStrumsWithoutOutliers)
{
    struct TCase {
        const char* name;
        std::vector<int> diffs;
        int used;    // -1: nothing usable
        int offset;  // when used
    };
    const std::vector<TCase> cases = {
        {"steady and late", {30, 28, 33, 31, 29, 30, 35, 27, 30, 32, 26, 31, 30, 34, 29, 30}, 16, 30},
        {"steady and early", {-42, -40, -38, -45, -41, -39, -40, -44, -36, -40}, 10, -40},
        {"one wild strum is dropped",
         {20, 22, 18, 21, 19, 20, 23, 17, 480, 20, 22, 18, 21, 19, 20, 21}, 15, 20},
        {"a wild early strum too",
         {60, 62, 58, -300, 61, 59, 60, 63, 57, 60, 62, 58, 61, 59, 60, 61}, 15, 60},
        {"a steady Bluetooth delay is not an outlier", {240, 250, 245, 255, 250, 248, 252, 250}, 8, 250},
        {"even count takes the mean of the middle two", {10, 20, 30, 40, 50, 60, 70, 80}, 8, 45},
        {"just beyond 150 ms from the median is dropped",
         {0, 0, 0, 0, 0, 0, 0, 0, 151, -151, 150}, 9, 0},
        {"nothing strummed", {}, -1, 0},
        {"too few strums", {30, 31, 29, 30, 32, 28, 30}, -1, 0},
        {"only wild strums", {-400, 300, -200, 450, 100, -350, 0, 250, -120, 380, -480, 180}, -1, 0},
    };
    for (const TCase& c : cases) {
        int offset = 12345;
        EXPECT_EQ(calibrationFromStrums(c.diffs.data(), (int)c.diffs.size(), &offset), c.used) << c.name;
        EXPECT_EQ(offset, c.used >= 0 ? c.offset : 12345) << c.name;
    }
}

TEST(CalibrationMath, StrumBelongsToTheNearestClick)
{
    const int table[][2] = {
        {0, 0},       {-499, 0},    {499, 0},     {500, 1},      {-501, -1},      {1030, 1},
        {14980, 15},  {15499, 15},  {15500, -1},  {-3000, -1},
    };
    for (const auto& row : table)
        EXPECT_EQ(calibrationClickFor(row[0]), row[1]) << row[0] << " ms";
}

// The test plays the audio thread: at every presented frame it mixes the blocks due by the
// scripted clock (one every 23 ms, each stamped with its own time) and lets a script react.
class CalibrationScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = startMenuTest();
        resetAudioState();
        cwd.reset(new TChdir(dir.path()));
        dir.mkdir("sfx");
        dir.mkdir("gfx");
        ASSERT_TRUE(writeBytes(dir.file("sfx/click.ogg"),
                               readBytes(CHORDVOLT_SOURCE_DIR "/data/sfx/click.ogg")));
        for (const char* art : {"gfx/neck.png", "gfx/neck_effects.png"})
            ASSERT_TRUE(writeBytes(dir.file(art), readBytes(std::string(CHORDVOLT_SOURCE_DIR "/data/") + art)));
        // As before the first song of a run: no play-screen art loaded yet.
        freeTextures(TEXTURE_GAME);
        neckTexture = effectTexture = -1;
        setPlayClockLatency(0);
        setCalibrationOffset(0);
        loadDesktopOptions();
        current = this;
        realSwap = GL->eglSwapBuffers;
        GL->eglSwapBuffers = swapAndMix;
        nextBlockMs = device->timeMs + 23;
        screenshots = std::string(CHORDVOLT_BINARY_DIR) + "/screenshots";
        ::mkdir(screenshots.c_str(), 0755);
    }
    void TearDown() override
    {
        GL->eglSwapBuffers = realSwap;
        current = nullptr;
        cwd.reset();
        setCalibrationOffset(0);
        loadDesktopOptions();
        resetAudioState();
    }

    static EGLBoolean swapAndMix(EGLDisplay display, EGLSurface surface)
    {
        CalibrationScreen* self = current;
        uint32_t now = self->device->timeMs;
        while (now >= self->nextBlockMs) {
            self->device->timeMs = self->nextBlockMs;
            mixBlock(4096);
            self->nextBlockMs += 23;
        }
        self->device->timeMs = now;
        if (self->onFrame)
            self->onFrame(playClockPosition());
        return self->realSwap(display, surface);
    }

    // Strums each click's moment plus the given lateness (ms), on the first frame that reaches
    // it; the frames come every 16 ms, so a strum lands up to 16 ms after its aim.
    void strumAt(std::vector<int> lateness)
    {
        next = 0;
        onFrame = [this, lateness](int pos) {
            if (next >= (int)lateness.size())
                return;
            int aim = next * CALIBRATION_PERIOD_MS + lateness[next];
            if (pos + 16 >= aim) {  // the coming frame's clock reaches the aim
                device->press({KEY_UP, 0});
                next++;
            }
        };
    }

    TScriptedBackend* device = nullptr;
    TTempDir dir;
    std::unique_ptr<TChdir> cwd;
    std::string screenshots;
    uint32_t nextBlockMs = 0;
    int next = 0;
    std::function<void(int)> onFrame;
    EGLBoolean (*realSwap)(EGLDisplay, EGLSurface) = nullptr;
    static CalibrationScreen* current;
};
CalibrationScreen* CalibrationScreen::current = nullptr;

TEST_F(CalibrationScreen, StrumsThirtyMillisecondsLateGiveThatOffsetAndSurviveARestart)
{
    strumAt(std::vector<int>(CALIBRATION_CLICKS, 30));
    std::string runShot = screenshots + "/calibration_run.png";
    auto strum = onFrame;
    onFrame = [&](int pos) {
        strum(pos);
        if (pos >= 2850 && pos < 2866)  // the fourth note just above the line
            saveFramePng(runShot.c_str());
    };
    char message[96];
    int used = runCalibration(message, sizeof message);
    EXPECT_EQ(used, CALIBRATION_CLICKS);
    // Frames are 16 ms apart, so each strum lands 30 to 46 ms after its click.
    EXPECT_GE(calibrationOffset(), 30);
    EXPECT_LE(calibrationOffset(), 46);
    EXPECT_NE(std::string(message).find("Offset set to +"), std::string::npos) << message;
    EXPECT_EQ(currentAudioProvider.load(), nullAudioProvider) << "the click track is handed back";

    // Leaving the screen saves it; the next start of the game reads it back.
    int measured = calibrationOffset();
    tap(device, {KEY_BACK});
    calibrateMenu(nullptr, nullptr);
    setCalibrationOffset(0);
    ASSERT_EQ(loadDesktopOptions(), 0);
    EXPECT_EQ(calibrationOffset(), measured);
}

TEST_F(CalibrationScreen, NothingUsableKeepsTheOldOffsetAndSaysSo)
{
    struct TCase {
        const char* name;
        std::vector<int> lateness;
        const char* says;
    };
    const TCase cases[] = {
        {"no strums at all", {}, "Too few steady strums (0):\noffset kept at -20 ms"},
        {"only wild strums",
         {-400, 300, -200, 450, 100, -350, 0, 250, -120, 380, -480, 180, 420, -260, 60, -330},
         "offset kept at -20 ms"},
    };
    for (const TCase& c : cases) {
        setCalibrationOffset(-20);
        strumAt(c.lateness);
        char message[96];
        EXPECT_EQ(runCalibration(message, sizeof message), -1) << c.name;
        EXPECT_EQ(calibrationOffset(), -20) << c.name;
        EXPECT_NE(std::string(message).find(c.says), std::string::npos) << c.name << ": " << message;
    }
}

std::vector<std::string> calibrationTexts;

TEST_F(CalibrationScreen, BackStopsTheRunAndKeepsTheOffset)
{
    setCalibrationOffset(15);
    calibrationTexts.clear();
    drawTextObserver = [](const char* text, float, float, float) { calibrationTexts.push_back(text); };
    onFrame = [this](int pos) {
        if (pos > 3100 && pos <= 3116)
            device->press({KEY_BACK, 0});
    };
    char message[96];
    EXPECT_EQ(runCalibration(message, sizeof message), -1);
    EXPECT_EQ(calibrationOffset(), 15);
    EXPECT_STREQ(message, "Stopped: offset kept at +15 ms");
    EXPECT_LT(playClockPosition(), 3200) << "stopped at once";
    drawTextObserver = nullptr;
    // The hint names the back button by its own (red) mark.
    std::string hint = std::string(1, FONT_BUTTON_BACK) + " Back: stop";
    EXPECT_NE(std::find(calibrationTexts.begin(), calibrationTexts.end(), hint),
              calibrationTexts.end());
}

// The run's neck is drawn from the screen's own record and the default models: while it runs,
// the game's player records and the play's note models stay as they were.
TEST_F(CalibrationScreen, TheRunDrawsItsNeckWithoutTouchingThePlayers)
{
    T3DModel* playModels[3] = {noteModel, notePullModel, noteBgModel};
    noteModel = notePullModel = noteBgModel = nullptr;
    for (TPlayer& record : player) {
        record = TPlayer();
        record.hyperspeed = 4;
    }
    player[2].playing = 1;
    int playersBefore = currentPlay().playerCount;
    int framesChecked = 0;
    onFrame = [&](int pos) {
        framesChecked++;
        for (int p = 0; p < MAX_PLAYERS; p++) {
            EXPECT_EQ(player[p].playing, p == 2 ? 1 : 0) << p;
            EXPECT_EQ(player[p].hyperspeed, 4) << p;
        }
        EXPECT_EQ(currentPlay().playerCount, playersBefore);
        EXPECT_EQ(noteModel, nullptr);
        EXPECT_EQ(noteBgModel, nullptr);
        if (pos > 1500 && pos <= 1516)
            device->press({KEY_BACK, 0});
    };
    char message[96];
    runCalibration(message, sizeof message);
    EXPECT_GT(framesChecked, 50);
    noteModel = playModels[0];
    notePullModel = playModels[1];
    noteBgModel = playModels[2];
    for (TPlayer& record : player)
        record = TPlayer();
}

TEST_F(CalibrationScreen, StepsByFiveResetsAndSavesOnlyAChange)
{
    // Items: Strum along, +5, -5, Reset, Quit.
    tap(device, {KEY_DOWN, KEY_CONFIRM, KEY_CONFIRM, KEY_CONFIRM, KEY_DOWN, KEY_CONFIRM, KEY_BACK});
    std::string menuShot = screenshots + "/calibration_menu.png";
    captureFlip(menuShot.c_str(), 12);
    calibrateMenu(nullptr, nullptr);
    EXPECT_EQ(calibrationOffset(), 10);
    EXPECT_EQ(readBytes(dir.file("options.ini")), "# Chordvolt desktop options\ncalibration = 10\n");

    tap(device, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_CONFIRM, KEY_BACK});
    calibrateMenu(nullptr, nullptr);
    EXPECT_EQ(calibrationOffset(), 0);
    EXPECT_EQ(readBytes(dir.file("options.ini")), "# Chordvolt desktop options\ncalibration = 0\n");

    // Stepping to the limit stops there; leaving without a change writes nothing.
    ASSERT_EQ(unlink(dir.file("options.ini").c_str()), 0);
    tap(device, {KEY_BACK});
    calibrateMenu(nullptr, nullptr);
    EXPECT_NE(access(dir.file("options.ini").c_str(), F_OK), 0);
    setCalibrationOffset(CALIBRATION_LIMIT);
    tap(device, {KEY_DOWN, KEY_CONFIRM, KEY_BACK});
    calibrateMenu(nullptr, nullptr);
    EXPECT_EQ(calibrationOffset(), CALIBRATION_LIMIT);
}

}  // namespace
