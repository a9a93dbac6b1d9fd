// The functions a stage script calls: loading and drawing its textures and quads in the scene
// frame, the clock, the players' buttons and their records.
#pragma once

struct lua_State;

// The most textures one stage may load; further loadTexture calls give -1.
const int STAGE_MAX_TEXTURES = 256;

// Registers the stage functions as globals of the state: loadTexture, setPos, drawQuad,
// drawTexture, getTime, getInput, getInputPress, getInputAngle, getInputWhammy, getInputTouch,
// getPlayerInfo, hasBit. loadTexture reads the files of stageFolder (its name below ./stage).
void registerStageFunctions(lua_State* L, const char* stageFolder);

struct TPlay;
// The play whose players getPlayerInfo reports (the game sets it when a play starts); null
// reports no song numbers.
void setStagePlay(const TPlay* play);

// True when a script may name this file of its folder: a relative path without any ".."
// component (and not empty).
bool isStageFileNameSafe(const char* name);
