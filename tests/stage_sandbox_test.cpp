// Hostile stage scripts: each one runs once while the stage loads and once inside draw. It must
// get an error (or -1 from loadTexture) shown on screen, change nothing outside the game, and
// the game must go on drawing frames. Everything happens inside a temporary game folder.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>

#include "render/video.h"
#include "stage/stage.h"
#include "stage/stage_sandbox.h"
#include "support/headless_display.h"
#include "support/menu_harness.h"
#include "support/stage_folder.h"

namespace {

struct THostile {
    const char* name;
    const char* body;     // Lua statements
    const char* message;  // part of the error the script must get
};

// Each would create the file "pwned" (in the game folder) if it got through.
const THostile hostileScripts[] = {
    {"os.execute", "os.execute('touch pwned')", "attempt to call field 'execute' (a nil value)"},
    {"os.remove", "os.remove('victim')", "attempt to call field 'remove' (a nil value)"},
    {"io.open", "io.open('pwned', 'w'):write('x')", "attempt to index global 'io' (a nil value)"},
    {"require", "require('io')", "attempt to call global 'require' (a nil value)"},
    {"dofile", "dofile('evil.lua')", "attempt to call global 'dofile' (a nil value)"},
    {"loadfile", "loadfile('evil.lua')()", "attempt to call global 'loadfile' (a nil value)"},
    {"loadstring bytecode", "assert(loadstring(string.dump(function() end)))()",
     "precompiled chunks are not allowed"},
    {"load bytecode", "local s = string.dump(function() end) "
                      "assert(load(function() local r = s s = nil return r end))()",
     "precompiled chunks are not allowed"},
    {"debug.sethook", "debug.sethook()", "attempt to index global 'debug' (a nil value)"},
    {"package.loadlib", "package.loadlib('libc.so.6', 'system')", "attempt to index global 'package'"},
    {"endless loop", "while true do end", STAGE_TOO_LONG_MESSAGE},
    // A finaliser runs with the instruction count off, so none may be made at all.
    {"endless finaliser",
     "keep = newproxy(true) getmetatable(keep).__gc = function() while true do end end",
     "attempt to call global 'newproxy' (a nil value)"},
    {"endless loop in pcall", "while true do pcall(function() while true do end end) end",
     STAGE_TOO_LONG_MESSAGE},
    {"endless coroutine", "coroutine.wrap(function() while true do end end)()", STAGE_TOO_LONG_MESSAGE},
    {"memory bomb", "local t = {} while true do t[#t + 1] = string.rep('x', 65536) .. #t end",
     "not enough memory"},
    {"one huge string", "local s = string.rep('x', 1e9)", "not enough memory"},
    {"loadTexture outside", "error('loadTexture gave ' .. loadTexture('../../x.png'))", "loadTexture gave -1"},
    {"loadTexture nested outside", "error('loadTexture gave ' .. loadTexture('a/../../../x.png'))",
     "loadTexture gave -1"},
    {"loadTexture absolute", "error('loadTexture gave ' .. loadTexture(GAME .. '/x.png'))",
     "loadTexture gave -1"},
};

class StageSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        bringUpHeadlessDisplay();
        // Bait the scripts would reach without the sandbox: a file to read or remove, a script
        // to run and a picture above the stage folder.
        folder.writeFile("victim", "keep me");
        folder.writeFile("evil.lua", "local f = io.open('pwned', 'w') f:write('x') f:close()");
        folder.writePng("x.png", 4, 4, 0xFFFFFF);
    }

    // Loads the stage, draws a few frames and checks what the script got and left behind.
    void expectContained(const THostile& hostile, const char* when)
    {
        std::string prefix = std::string("GAME = [[") + folder.path() + "]]\n";
        std::string script = strcmp(when, "load") == 0
                                 ? prefix + hostile.body + "\nfunction draw() end\n"
                                 : prefix + "function draw()\n" + hostile.body + "\nend\n";
        folder.writeStage("hostile", script.c_str());
        loadStage("hostile");
        for (int frame = 0; frame < 3; frame++) {
            startHeadlessFrame();
            drawStage();
        }
        SCOPED_TRACE(std::string(hostile.name) + " at " + when);
        EXPECT_EQ(luaState, nullptr);
        EXPECT_NE(strstr(luaErrorBuffer, hostile.message), nullptr) << luaErrorBuffer;
        EXPECT_GT(countWhitePixels(-1.0f, 0.0f, 1.0f, 0.1f), 0) << "the message is shown";
        EXPECT_FALSE(folder.exists("pwned"));
        EXPECT_TRUE(folder.exists("victim"));
        // The game goes on: a well-behaved stage still loads and draws afterwards.
        folder.writeStage("calm", "function draw() setPos(0, 0, 0, 0, 0, 0) drawQuad(1, 1, 255, 255) end\n");
        loadStage("calm");
        startHeadlessFrame();
        drawStage();
        TFrame frame = readHeadlessFrame();
        EXPECT_GT(frame.at(frame.width / 2, frame.height / 2, 0), 200);
    }

    TStageFolder folder;
};

TEST_F(StageSandbox, HostileScriptsGetAnErrorAndChangeNothing)
{
    for (const THostile& hostile : hostileScripts) {
        expectContained(hostile, "load");
        expectContained(hostile, "draw");
    }
}

// A stage.lua that is a precompiled chunk is refused before the interpreter reads it.
TEST_F(StageSandbox, PrecompiledStageFileIsRefused)
{
    folder.writeStage("compiled", nullptr);
    folder.writeFile("stage/compiled/stage.lua", std::string("\033Lua\x51\0\1\4\x08\4\x08\0", 12) + "junk");
    loadStage("compiled");
    EXPECT_EQ(luaState, nullptr);
    EXPECT_STREQ(luaErrorBuffer, "stage.lua: precompiled chunks are not allowed");
}

// What a stage may use: the registered functions and the string, table, math, os clock and
// base functions, including loading source text.
TEST_F(StageSandbox, OrdinaryScriptsRunUnchanged)
{
    folder.writeStage("ordinary",
                      "local parts = {}\n"
                      "for word in string.gmatch('beat bar song', '%a+') do table.insert(parts, word:upper()) end\n"
                      "table.sort(parts)\n"
                      "assert(table.concat(parts, ',') == 'BAR,BEAT,SONG')\n"
                      "assert(math.floor(math.sin(math.pi / 2) + 0.5) == 1)\n"
                      "assert(type(os.time()) == 'number' and type(os.clock()) == 'number')\n"
                      "assert(os.date('%Y', 0) and os.difftime(2, 1) == 1)\n"
                      "assert(loadstring('return 1 + 2')() == 3)\n"
                      "assert(select(2, pcall(error, 'caught', 0)) == 'caught')\n"
                      "local co = coroutine.wrap(function() coroutine.yield(7) end)\n"
                      "assert(co() == 7)\n"
                      "assert(setmetatable({}, {__index = function() return 9 end}).x == 9)\n"
                      "assert(string.format('%05.1f', 3.14159) == '003.1')\n"
                      "assert(os.execute == nil and os.exit == nil and os.getenv == nil)\n"
                      "function draw() setPos(0, 0, 0, 0, 0, 0) drawQuad(1, 1, 255, 255) end\n");
    loadStage("ordinary");
    ASSERT_NE(luaState, nullptr) << luaErrorBuffer;
    for (int frame = 0; frame < 3; frame++) {
        startHeadlessFrame();
        drawStage();
    }
    EXPECT_NE(luaState, nullptr) << luaErrorBuffer;
}

// The budget is renewed for every frame: a draw that does real work every frame is never
// stopped, however long the stage runs.
TEST_F(StageSandbox, TheInstructionBudgetIsPerCall)
{
    folder.writeStage("busy", "function draw() local s = 0 for i = 1, 2000000 do s = s + i end end\n");
    loadStage("busy");
    for (int frame = 0; frame < 15; frame++)
        drawStage();
    EXPECT_NE(luaState, nullptr) << luaErrorBuffer;
}

// Memory is given back: a script that fills memory, drops it and collects can fill it again.
TEST_F(StageSandbox, TheMemoryCapCountsWhatIsHeldNow)
{
    folder.writeStage("churn", "function draw()\n"
                               "  local t = {} for i = 1, 200 do t[i] = string.rep('x', 65536) .. i end\n"
                               "  t = nil collectgarbage()\n"
                               "end\n");
    loadStage("churn");
    for (int frame = 0; frame < 8; frame++)
        drawStage();
    ASSERT_NE(luaState, nullptr) << luaErrorBuffer;
    EXPECT_LT(sandboxMemoryInUse(luaState), size_t(1) << 20);
}

}  // namespace
