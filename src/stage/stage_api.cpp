#include "stage/stage_api.h"

#include <lua.hpp>

#include <cstring>

#include "device/frame_sample.h"
#include "device/input_wiz.h"
#include "device/system_wiz.h"
#include "play/play.h"
#include "player/player.h"
#include "render/video.h"

bool isStageFileNameSafe(const char* name)
{
    if (!name || !name[0] || name[0] == '/')
        return false;
    // Look at every component between slashes.
    for (const char* start = name; *start;) {
        const char* end = strchr(start, '/');
        size_t length = end ? size_t(end - start) : strlen(start);
        if (length == 2 && start[0] == '.' && start[1] == '.')
            return false;
        if (!end)
            break;
        start = end + 1;
    }
    return true;
}

// Lua integers are wider than int; values outside int are clamped rather than wrapped.
static int clampToInt(lua_Integer value)
{
    if (value > 0x7fffffff)
        return 0x7fffffff;
    if (value < -0x7fffffff - 1)
        return -0x7fffffff - 1;
    return static_cast<int>(value);
}

static float checkFloat(lua_State* L, int arg)
{
    return static_cast<float>(luaL_checknumber(L, arg));
}

// loadTexture(file): a texture of the stage's own folder in TEXTURE_STAGE, or -1. The folder's
// name below ./stage is the function's upvalue.
static int luaLoadTexture(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const char* folder = lua_tostring(L, lua_upvalueindex(1));
    int texture = -1;
    char path[1024];
    int written = snprintf(path, sizeof path, "./stage/%s/%s", folder ? folder : "", name);
    if (isStageFileNameSafe(name) && written > 0 && written < int(sizeof path) &&
        textureSet[TEXTURE_STAGE].count < STAGE_MAX_TEXTURES)
        texture = loadTexture(path, TEXTURE_STAGE);
    lua_pushinteger(L, texture);
    return 1;
}

// setPos(x, y, z, rotY, rotX, rotZ): the next quad's place in the scene frame, 10 units in
// front of the viewer and tilted 25 degrees about X.
static int luaSetPos(lua_State* L)
{
    // Checked one by one in order, so a bad call names its first bad argument.
    float x = checkFloat(L, 1), y = checkFloat(L, 2), z = checkFloat(L, 3);
    float rotY = checkFloat(L, 4), rotX = checkFloat(L, 5), rotZ = checkFloat(L, 6);
    setDrawPos(0, 0, -10, 25, x, y, z, rotY, rotX, rotZ);
    return 0;
}

// drawQuad(halfWidth, halfHeight, colour, alpha); colour = blue * 65536 + green * 256 + red.
static int luaDrawQuad(lua_State* L)
{
    float halfW = checkFloat(L, 1), halfH = checkFloat(L, 2);
    lua_Integer colour = luaL_checkinteger(L, 3);
    int alpha = clampToInt(luaL_checkinteger(L, 4));
    int rgb[3] = {int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)};
    drawQuad(halfW, halfH, rgb, alpha);
    return 0;
}

// drawTexture(texture, u, v, du, dv, halfWidth, halfHeight, alpha)
static int luaDrawTexture(lua_State* L)
{
    int texture = clampToInt(luaL_checkinteger(L, 1));
    float u = checkFloat(L, 2), v = checkFloat(L, 3), du = checkFloat(L, 4), dv = checkFloat(L, 5);
    float halfW = checkFloat(L, 6), halfH = checkFloat(L, 7);
    int alpha = clampToInt(luaL_checkinteger(L, 8));
    drawTexturedQuad(TEXTURE_STAGE, texture, u, v, du, dv, halfW, halfH, alpha);
    return 0;
}

// getTime([a [, b]]): the milliseconds since start-up at this frame (one clock for the whole
// frame, so a replay draws the same); with a >= 0 that modulo a; with a >= 0
// and b >= 0 (milliseconds / a) modulo b. A divisor of 0 has no meaningful result and is the
// script's mistake, so it is reported as a bad argument.
static int luaGetTime(lua_State* L)
{
    lua_Integer a = luaL_optinteger(L, 1, -1);
    lua_Integer b = luaL_optinteger(L, 2, -1);
    long long now = frameTime();
    if (a == 0)
        return luaL_argerror(L, 1, "divisor must not be 0");
    if (a > 0 && b == 0)
        return luaL_argerror(L, 2, "divisor must not be 0");
    if (a > 0 && b > 0)
        now = (now / a) % b;
    else if (a > 0)
        now %= a;
    lua_pushnumber(L, static_cast<lua_Number>(now));
    return 1;
}

// The optional player argument of the input functions: -1 (every player OR-ed) by default.
static int optPlayer(lua_State* L)
{
    return clampToInt(luaL_optinteger(L, 1, -1));
}

static int luaGetInput(lua_State* L)
{
    lua_pushnumber(L, getInputState(optPlayer(L)));
    return 1;
}

static int luaGetInputPress(lua_State* L)
{
    lua_pushnumber(L, getInputPress(optPlayer(L)));
    return 1;
}

static int luaGetInputAngle(lua_State* L)
{
    lua_pushnumber(L, getInputAngle(optPlayer(L)));
    return 1;
}

static int luaGetInputWhammy(lua_State* L)
{
    lua_pushnumber(L, getInputWhammy(optPlayer(L)));
    return 1;
}

static int luaGetInputTouch(lua_State* L)
{
    lua_pushinteger(L, getInputTouch(optPlayer(L)));
    return 1;
}

static void setIntField(lua_State* L, const char* name, int value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

static void setBoolField(lua_State* L, const char* name, int value)
{
    lua_pushboolean(L, value != 0);
    lua_setfield(L, -2, name);
}

static const TPlay* stagePlay = nullptr;

void setStagePlay(const TPlay* play)
{
    stagePlay = play;
}

// getPlayerInfo(n): the record of player n (0..4) as a table; nothing for other numbers.
static int luaGetPlayerInfo(lua_State* L)
{
    lua_Integer n = luaL_checkinteger(L, 1);
    if (n < 0 || n >= MAX_PLAYERS)
        return 0;
    const TPlayer& p = player[n];
    // The song's numbers come from the play the stage is shown with, when the player is in it.
    const TPlayerPlay* pp = stagePlay ? playerOfNumber(*stagePlay, (int)n) : nullptr;
    TPlayerState none;
    none.quality = 0;
    const TPlayerState& s = pp ? pp->state : none;
    lua_createtable(L, 0, 7);
    setBoolField(L, "playing", p.playing);
    setIntField(L, "score", s.score);
    setIntField(L, "streak", s.streak);
    setIntField(L, "bestStreak", s.bestStreak);
    setIntField(L, "difficulty", p.difficulty);
    setIntField(L, "quality", s.quality);
    setBoolField(L, "leftyFlip", p.leftyFlip);
    return 1;
}

// hasBit(a, b): true when a and b share a set bit.
static int luaHasBit(lua_State* L)
{
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_Integer b = luaL_checkinteger(L, 2);
    lua_pushboolean(L, (a & b) != 0);
    return 1;
}

void registerStageFunctions(lua_State* L, const char* stageFolder)
{
    lua_pushstring(L, stageFolder);
    lua_pushcclosure(L, luaLoadTexture, 1);
    lua_setglobal(L, "loadTexture");
    static const luaL_Reg functions[] = {
        {"setPos", luaSetPos},
        {"drawQuad", luaDrawQuad},
        {"drawTexture", luaDrawTexture},
        {"getTime", luaGetTime},
        {"getInput", luaGetInput},
        {"getInputPress", luaGetInputPress},
        {"getInputAngle", luaGetInputAngle},
        {"getInputWhammy", luaGetInputWhammy},
        {"getInputTouch", luaGetInputTouch},
        {"getPlayerInfo", luaGetPlayerInfo},
        {"hasBit", luaHasBit},
    };
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
}
