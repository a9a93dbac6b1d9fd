// The interpreter a stage script runs in. Stage folders are downloaded from other players, so a
// script is untrusted: it gets the base library (without file loading, precompiled chunks or
// finalisers), string, table, math and the clock and date functions of os; no io, package or debug.
// Every load and every call runs against an instruction budget and the whole state against a
// memory cap, so a runaway or a memory bomb ends as an ordinary script error.
#pragma once
#include <cstddef>

struct lua_State;

// Instructions one load or one draw call may run before it is stopped.
const long STAGE_INSTRUCTION_BUDGET = 20000000;
// Bytes the interpreter may hold at once; allocations beyond fail as "not enough memory".
const size_t STAGE_MEMORY_LIMIT = 32u << 20;
// The error a script stopped by the instruction budget gets.
extern const char* const STAGE_TOO_LONG_MESSAGE;

// A fresh state with the sandboxed libraries, or null when even that does not fit.
lua_State* newSandboxState();
// Closes the state.
void closeSandboxState(lua_State* L);

// Loads the script file as a chunk on top of the stack, refusing precompiled chunks. Returns 0
// or a Lua error code with the message on top of the stack. chunkName names it in messages.
int loadSandboxFile(lua_State* L, const char* path, const char* chunkName);
// Runs f(L) with ud as its only argument (a light userdata) in protected mode under a fresh
// instruction budget, as lua_cpcall does: 0, or a Lua error code with the message on top.
// Everything that may run script code or allocate goes through here, since an error outside
// protected mode would end the whole game.
int sandboxRun(lua_State* L, int (*f)(lua_State*), void* ud);
// The error on top of the stack as text, without allocating (a message that is not a string
// is described instead).
void sandboxErrorText(lua_State* L, char* buffer, unsigned int size);

// Bytes the interpreter of a sandboxed state holds now.
size_t sandboxMemoryInUse(lua_State* L);
