// The stage script host: loads a stage's stage.lua into a sandboxed interpreter, calls its draw
// function once per frame of play and shows its error message once it has failed.
#include "stage/stage.h"

#include <lua.hpp>
#include <sys/stat.h>

#include <cstring>

#include "device/strfunc.h"
#include "render/video.h"
#include "stage/stage_api.h"
#include "stage/stage_sandbox.h"

lua_State* luaState = nullptr;
char luaErrorBuffer[1024];
char luaSavedPathBuffer[1024];

// Keeps the message on top of the stack as the stage's error and ends the script for good.
static void failScript()
{
    sandboxErrorText(luaState, luaErrorBuffer, sizeof luaErrorBuffer);
    closeSandboxState(luaState);
    luaState = nullptr;
}

// Protected: registers the stage functions, then loads and runs the script file (its path is
// the light userdata argument).
static int runScriptFile(lua_State* L)
{
    const char* path = static_cast<const char*>(lua_touserdata(L, 1));
    registerStageFunctions(L, luaSavedPathBuffer);
    if (loadSandboxFile(L, path, "@stage.lua") != 0)
        return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

// Protected: one frame of the script. Looking draw up may run script code too (a metatable on
// the globals), so it happens inside the protected call as well.
static int callDraw(lua_State* L)
{
    lua_getglobal(L, "draw");
    lua_call(L, 0, 0);
    return 0;
}

void loadStage(const char* folder)
{
    luaErrorBuffer[0] = 0;
    if (luaState) {
        closeSandboxState(luaState);
        luaState = nullptr;
    }
    freeTextures(TEXTURE_STAGE);
    nprintf(luaSavedPathBuffer, sizeof luaSavedPathBuffer, "%s", folder ? folder : "");

    char path[1024];
    nprintf(path, sizeof path, "./stage/%s/stage.lua", luaSavedPathBuffer);
    struct stat info;
    if (stat(path, &info) != 0)
        return;  // a stage without a script: the play screen shows its plain background

    luaState = newSandboxState();
    if (!luaState) {
        nprintf(luaErrorBuffer, sizeof luaErrorBuffer, "not enough memory");
        return;
    }
    if (sandboxRun(luaState, runScriptFile, path) != 0)
        failScript();
}

const char* getStagePath()
{
    return luaSavedPathBuffer;
}

// The message in up to four lines of 50 characters, each drawn from its start to the end of the
// message, so the part past the screen's right edge is simply cut off.
static void drawErrorMessage()
{
    size_t length = strlen(luaErrorBuffer);
    for (int line = 0; line < 4 && size_t(line) * 50 < length; line++)
        drawText(luaErrorBuffer + line * 50, -1.0f, -0.1f * line, 1.0f);
}

void drawStage()
{
    setDefaultFrustum();
    if (luaState) {
        if (sandboxRun(luaState, callDraw, nullptr) != 0)
            failScript();
        return;
    }
    drawErrorMessage();
}
