// Stage scripts: the Lua program of the selected stage that draws the scene behind the neck.
#pragma once

struct lua_State;

extern lua_State* luaState;          // the running script, or null
extern char luaErrorBuffer[1024];     // its last error; empty when none
extern char luaSavedPathBuffer[1024]; // folder name of the loaded stage below ./stage

// Loads ./stage/<folder>/stage.lua (if present) in a fresh interpreter.
void loadStage(const char* folder);
// The folder name of the loaded stage; empty when none was loaded.
const char* getStagePath();
// Draws the stage's scene for one frame, or its error message.
void drawStage();
