// Stage scripts: the functions a script calls (clock, bits, input, player records, quads and
// textures), the error message in up to four lines, and what a failing or missing script
// leaves behind. Each case writes its stages into a temporary game folder.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>

#include "device/input_wiz.h"
#include "player/player.h"
#include "render/video.h"
#include "stage/stage.h"
#include "support/play_state.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"
#include "support/scripted_device.h"
#include "support/stage_folder.h"

namespace {

class StageScript : public ::testing::Test {
protected:
    void SetUp() override { device = bringUpHeadlessDisplay(); }

    // Loads a stage whose script sets the global `out` to tostring(expression) at load time;
    // returns out, or "error: <message>".
    std::string evaluate(const std::string& expression)
    {
        std::string script = "out = tostring((" + expression + "))\nfunction draw() end\n";
        folder.writeStage("eval", script.c_str());
        loadStage("eval");
        if (!luaState)
            return std::string("error: ") + luaErrorBuffer;
        lua_getglobal(luaState, "out");
        std::string out = lua_tostring(luaState, -1) ? lua_tostring(luaState, -1) : "(none)";
        lua_pop(luaState, 1);
        return out;
    }

    // One frame of the stage alone on a cleared screen, read back.
    TFrame drawFrame()
    {
        startHeadlessFrame();
        drawStage();
        return readHeadlessFrame();
    }

    TScriptedBackend* device = nullptr;
    TStageFolder folder;
};

TEST_F(StageScript, ClockBitsAndPlayerNumbersGiveTheDocumentedResults)
{
    device->timeMs = 754321;
    updateInputs(0);  // scripts read the clock of the frame's sample
    stagePlay(2, 0, 3);
    playState(2).score = 12345;
    playState(2).streak = 17;
    playState(2).bestStreak = 40;
    player[2].difficulty = 3;
    playState(2).quality = 620;
    player[2].leftyFlip = 0;
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"getTime()", "754321"},
        {"getTime(1000)", "321"},      // milliseconds within the second
        {"getTime(1000, 60)", "34"},   // seconds within the minute
        {"getTime(-1, 60)", "754321"}, // a negative divisor counts as not given
        {"getTime(1000, -1)", "321"},
        {"hasBit(6, 3)", "true"},
        {"hasBit(4, 3)", "false"},
        {"hasBit(0x10000, 0x10001)", "true"},
        {"getPlayerInfo(5)", "nil"},
        {"getPlayerInfo(-1)", "nil"},
        {"select('#', getPlayerInfo(5))", "0"},
        {"(function(i) return tostring(i.playing)..' '..i.score..' '..i.streak..' '..i.bestStreak"
         "..' '..i.difficulty..' '..i.quality..' '..tostring(i.leftyFlip) end)(getPlayerInfo(2))",
         "true 12345 17 40 3 620 false"},
        {"getInputWhammy()", "0"},
        {"getInputTouch(0)", "0"},
        {"getInput(3)", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluate(c.expression), c.expected) << c.expression;
}

TEST_F(StageScript, InputFunctionsReadTheButtonsOfTheFrame)
{
    device->press({button(WIZ_BUTTON_GREEN) | button(WIZ_BUTTON_RED)});
    updateInputs(1);
    std::string held = std::to_string(getInputState(0));
    std::string pressed = std::to_string(getInputPress(0));
    ASSERT_NE(held, "0");
    EXPECT_EQ(evaluate("getInput()"), held);
    EXPECT_EQ(evaluate("getInput(0)"), held);
    EXPECT_EQ(evaluate("getInputPress()"), pressed);
    EXPECT_EQ(evaluate("getInputAngle()"), std::to_string(getInputAngle(0)));
}

// A divisor of 0 is a script mistake: getTime raises a bad-argument error, the script stops
// with that message on screen, and frames go on being drawn.
TEST_F(StageScript, GetTimeWithADivisorOfZeroStopsTheScriptWithAMessage)
{
    for (const char* call : {"getTime(0)", "getTime(0, 60)", "getTime(1000, 0)"}) {
        std::string script = std::string("function draw() local t = ") + call + " end\n";
        folder.writeStage("zero", script.c_str());
        loadStage("zero");
        ASSERT_NE(luaState, nullptr) << call;
        drawFrame();
        EXPECT_EQ(luaState, nullptr) << call;
        EXPECT_NE(strstr(luaErrorBuffer, "divisor must not be 0"), nullptr) << luaErrorBuffer;
        drawFrame();
        EXPECT_GT(countWhitePixels(-1.0f, 0.0f, 1.0f, 0.1f), 0) << call;
    }
}

TEST_F(StageScript, DrawQuadSplitsTheColourRedGreenBlueFromTheLowByte)
{
    struct Case {
        const char* colour;
        int alpha;
        int r, g, b;
    } cases[] = {
        {"255", 128, 128, 0, 0},           // half-transparent red on black
        {"255 * 65536", 255, 0, 0, 255},   // blue
        {"255 * 256", 255, 0, 255, 0},     // green
        {"0x204080", 255, 0x80, 0x40, 0x20},
    };
    for (const Case& c : cases) {
        std::string script = std::string("function draw() setPos(0, 0, 0, 0, 0, 0) drawQuad(1, 1, ") +
                             c.colour + ", " + std::to_string(c.alpha) + ") end\n";
        folder.writeStage("quad", script.c_str());
        loadStage("quad");
        TFrame frame = drawFrame();
        ASSERT_EQ(luaErrorBuffer[0], 0) << luaErrorBuffer;
        int x = frame.width / 2, y = frame.height / 2;
        EXPECT_NEAR(frame.at(x, y, 0), c.r, 12) << c.colour;
        EXPECT_NEAR(frame.at(x, y, 1), c.g, 12) << c.colour;
        EXPECT_NEAR(frame.at(x, y, 2), c.b, 12) << c.colour;
        // The scene frame lies 10 units away: a quad of half size 1 covers about a tenth of the
        // screen around its centre, not the corners.
        EXPECT_EQ(frame.rgb(4, 4), 0u);
    }
}

TEST_F(StageScript, TexturesComeFromTheStageFolder)
{
    folder.writeStage("tex", "pic = loadTexture('pic.png')\n"
                             "missing = loadTexture('nothing.png')\n"
                             "function draw() setPos(0, 0, 0, 0, 0, 0) drawTexture(pic, 0, 0, 1, 1, 1, 1, 255) end\n");
    folder.writePng("stage/tex/pic.png", 8, 8, 0xC020E0);
    loadStage("tex");
    ASSERT_NE(luaState, nullptr) << luaErrorBuffer;
    lua_getglobal(luaState, "pic");
    lua_getglobal(luaState, "missing");
    EXPECT_EQ(lua_tointeger(luaState, -2), 0);
    EXPECT_EQ(lua_tointeger(luaState, -1), -1);
    lua_pop(luaState, 2);
    TFrame frame = drawFrame();
    EXPECT_NEAR(frame.at(frame.width / 2, frame.height / 2, 0), 0xC0, 12);
    EXPECT_NEAR(frame.at(frame.width / 2, frame.height / 2, 2), 0xE0, 12);
}

// The message starts at the left edge; each further line starts 50 characters on, 0.1 lower.
TEST_F(StageScript, ErrorMessageTakesOneLinePerFiftyCharactersUpToFour)
{
    struct Case {
        int length;
        int lines;
    } cases[] = {{0, 0}, {40, 1}, {50, 1}, {51, 2}, {120, 3}, {200, 4}, {400, 4}};
    for (const Case& c : cases) {
        std::string script = "error(string.rep('W', " + std::to_string(c.length) + "), 0)\n";
        folder.writeStage("message", c.length ? script.c_str() : "function draw() end\n");
        loadStage("message");
        if (c.length == 0)
            unloadStage();  // no script, no message
        ASSERT_EQ(strlen(luaErrorBuffer), size_t(c.length));
        drawFrame();
        for (int line = 0; line < 5; line++) {
            float top = 0.09f - 0.1f * line, bottom = 0.01f - 0.1f * line;
            int lit = countWhitePixels(-1.0f, bottom, 1.0f, top);
            if (line < c.lines)
                EXPECT_GT(lit, 0) << c.length << " characters, line " << line;
            else
                EXPECT_EQ(lit, 0) << c.length << " characters, line " << line;
        }
    }
}

TEST_F(StageScript, AStageWithoutScriptAfterOneWithAScriptDrawsNothing)
{
    folder.writeStage("lit", "function draw() setPos(0, 0, 0, 0, 0, 0) drawQuad(30, 30, 0xFFFFFF, 255) end\n");
    folder.writeStage("broken", "this is not lua\n");
    folder.writeStage("bare", nullptr);
    for (const char* before : {"lit", "broken"}) {
        loadStage(before);
        EXPECT_GT(drawFrame().litPixels(0, 0, 320, 240), 0) << before;
        loadStage("bare");
        EXPECT_EQ(luaState, nullptr);
        EXPECT_STREQ(luaErrorBuffer, "");
        EXPECT_STREQ(getStagePath(), "bare");
        TFrame frame = drawFrame();
        EXPECT_EQ(frame.litPixels(0, 0, frame.width, frame.height), 0) << "after " << before;
    }
}

TEST_F(StageScript, AnErrorInDrawStopsTheScriptForGoodAndShowsItsMessage)
{
    folder.writeStage("flaky", "frames = 0\n"
                               "function draw()\n"
                               "  frames = frames + 1\n"
                               "  if frames == 2 then error('the lights went out') end\n"
                               "  setPos(0, 0, 0, 0, 0, 0) drawQuad(1, 1, 255 * 65536, 255)\n"
                               "end\n");
    loadStage("flaky");
    TFrame first = drawFrame();
    EXPECT_GT(first.at(first.width / 2, first.height / 2, 2), 200);
    drawFrame();  // the failing frame
    EXPECT_EQ(luaState, nullptr);
    EXPECT_STREQ(luaErrorBuffer, "stage.lua:4: the lights went out");
    for (int i = 0; i < 3; i++) {
        TFrame later = drawFrame();
        EXPECT_LT(later.at(later.width / 2, later.height / 2, 2), 100) << "no more quads";
        EXPECT_GT(countWhitePixels(-1.0f, 0.0f, 1.0f, 0.1f), 0) << "the message stays";
    }
    // Loading the stage again starts it afresh.
    loadStage("flaky");
    EXPECT_NE(luaState, nullptr);
    EXPECT_STREQ(luaErrorBuffer, "");
}

// Broken stages end in a message or a plain background, never a crash.
TEST_F(StageScript, BrokenStagesGiveAMessageOrNothing)
{
    struct Case {
        const char* name;
        const char* script;      // null: no stage.lua
        bool runsAfterLoad;      // a script survives loading
        const char* message;     // part of the message shown once the first frame is drawn
    } cases[] = {
        {"syntax", "function draw(\n", false, "stage.lua:2:"},
        {"nodraw", "x = 1\n", true, "attempt to call a nil value"},
        {"drawnotfunction", "draw = 5\n", true, "attempt to call a number value"},
        {"empty", "", true, "attempt to call a nil value"},
        {"raises", "function draw() error({}) end\n", true, "error object is a table value"},
        {"badargs", "function draw() setPos(1, 2) end\n", true, "bad argument #3 to 'setPos'"},
        {"badtype", "function draw() drawQuad('wide', 1, 0, 255) end\n", true, "bad argument #1 to 'drawQuad'"},
        {"noscript", nullptr, false, ""},
        {"shebang", "#!/usr/bin/lua\nfunction draw() error('line two') end\n", true, "stage.lua:2: line two"},
    };
    for (const Case& c : cases) {
        folder.writeStage(c.name, c.script);
        loadStage(c.name);
        EXPECT_EQ(luaState != nullptr, c.runsAfterLoad) << c.name << ": " << luaErrorBuffer;
        drawFrame();
        EXPECT_EQ(luaState, nullptr) << c.name;
        EXPECT_NE(strstr(luaErrorBuffer, c.message), nullptr) << c.name << ": " << luaErrorBuffer;
        drawFrame();
        EXPECT_EQ(countWhitePixels(-1.0f, 0.0f, 1.0f, 0.1f) > 0, c.message[0] != 0) << c.name;
    }
}

TEST_F(StageScript, MissingStageFoldersLoadNoScript)
{
    folder.writeFile("stage/plainfile", "not a folder");
    for (const char* name : {"plainfile", "absent"}) {
        loadStage(name);
        EXPECT_EQ(luaState, nullptr);
        EXPECT_STREQ(luaErrorBuffer, "");
        EXPECT_STREQ(getStagePath(), name);
    }
    // Without any ./stage folder at all.
    TTempDir empty;
    TChdir inEmpty(empty.path());
    loadStage("anything");
    EXPECT_EQ(luaState, nullptr);
    EXPECT_STREQ(luaErrorBuffer, "");
}

TEST_F(StageScript, TheScriptKeepsItsVariablesFromFrameToFrame)
{
    folder.writeStage("count", "n = 0\nfunction draw() n = n + 1 end\n");
    loadStage("count");
    for (int i = 0; i < 5; i++)
        drawFrame();
    lua_getglobal(luaState, "n");
    EXPECT_EQ(lua_tointeger(luaState, -1), 5);
    lua_pop(luaState, 1);
}

}  // namespace

namespace {

// The shipped stages, read where they are committed (nothing is written there).
class BundledStages : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = bringUpHeadlessDisplay();
        stagePlay(0, 0, 3);  // the stage shows the play's player 0
    }
    void TearDown() override { unloadStage(); }

    TFrame frameWith(int quality, int streak, uint32_t buttons)
    {
        playState(0).quality = quality;
        playState(0).streak = streak;
        device->frames.clear();
        device->held = buttons;
        updateInputs(0);
        startHeadlessFrame();
        drawStage();
        return readHeadlessFrame();
    }

    TScriptedBackend* device = nullptr;
    TChdir inData{CHORDVOLT_SOURCE_DIR "/data"};
};

int differingPixels(const TFrame& a, const TFrame& b)
{
    int count = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            count += a.rgb(x, y) != b.rgb(x, y);
    return count;
}

// Each bundled stage runs without an error and follows the clock, the quality and the frets.
TEST_F(BundledStages, RunAndFollowTheMusicAndThePlayer)
{
    const uint32_t frets = button(WIZ_BUTTON_GREEN) | button(WIZ_BUTTON_BLUE);
    for (const char* name : {"neon_grid", "concert_hall", "deep_space"}) {
        SCOPED_TRACE(name);
        loadStage(name);
        ASSERT_NE(luaState, nullptr) << luaErrorBuffer;
        device->timeMs = 200000;
        TFrame calm = frameWith(900, 5, 0);
        EXPECT_GT(calm.litPixels(0, 0, calm.width, calm.height), calm.width * calm.height / 20);
        EXPECT_GT(differingPixels(calm, frameWith(100, 5, 0)), 0) << "quality";
        EXPECT_GT(differingPixels(calm, frameWith(900, 5, frets)), 0) << "frets";
        device->timeMs += 250;  // half a beat or so later
        EXPECT_GT(differingPixels(calm, frameWith(900, 5, 0)), 0) << "clock";
        // A long streak, a player who fails, no player at all: still running.
        frameWith(1000, 80, frets);
        frameWith(0, 0, 0);
        player[0].playing = 0;
        frameWith(500, 0, 0);
        player[0].playing = 1;
        EXPECT_NE(luaState, nullptr) << luaErrorBuffer;
        EXPECT_STREQ(luaErrorBuffer, "");
    }
}

}  // namespace
