#include "stage/stage_sandbox.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "device/strfunc.h"

const char* const STAGE_TOO_LONG_MESSAGE = "stage script took too long";

// ---- Memory cap ------------------------------------------------------------------------------

struct TSandboxMemory {
    size_t used;
    size_t limit;
};

// The interpreter's allocator: plain realloc, refusing any growth past the cap. Shrinking and
// freeing always succeed, as Lua requires.
static void* cappedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    TSandboxMemory* memory = static_cast<TSandboxMemory*>(ud);
    if (nsize == 0) {
        free(ptr);
        memory->used -= osize;
        return nullptr;
    }
    if (nsize > osize && nsize - osize > memory->limit - memory->used)
        return nullptr;
    void* block = realloc(ptr, nsize);
    if (block)
        memory->used = memory->used - osize + nsize;
    return block;
}

size_t sandboxMemoryInUse(lua_State* L)
{
    void* ud = nullptr;
    if (!L || lua_getallocf(L, &ud) != cappedAlloc)
        return 0;
    return static_cast<TSandboxMemory*>(ud)->used;
}

// ---- Instruction budget ------------------------------------------------------------------------

// The hook runs every HOOK_STEP instructions of every thread of the script. The budget is shared
// by all of them, since coroutines inherit the hook, and is renewed before each load or call.
static const int HOOK_STEP = 1000;
static long instructionsLeft = STAGE_INSTRUCTION_BUDGET;

static void budgetHook(lua_State* L, lua_Debug*)
{
    instructionsLeft -= lua_gethookcount(L);
    if (instructionsLeft > 0)
        return;
    // From now on the hook fires at every instruction of this thread, so a script that catches
    // the error with pcall meets it again at its very next instruction outside the pcall.
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, STAGE_TOO_LONG_MESSAGE);
    lua_error(L);
}

static void renewBudget(lua_State* L)
{
    instructionsLeft = STAGE_INSTRUCTION_BUDGET;
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, HOOK_STEP);
}

int sandboxRun(lua_State* L, int (*f)(lua_State*), void* ud)
{
    renewBudget(L);
    return lua_cpcall(L, f, ud);
}

void sandboxErrorText(lua_State* L, char* buffer, unsigned int size)
{
    // lua_tostring would turn a number into a new string, which may not fit any more.
    if (lua_type(L, -1) == LUA_TSTRING)
        nprintf(buffer, size, "%s", lua_tostring(L, -1));
    else if (lua_type(L, -1) == LUA_TNUMBER)
        nprintf(buffer, size, "%.14g", lua_tonumber(L, -1));
    else
        nprintf(buffer, size, "(error object is a %s value)", luaL_typename(L, -1));
}

// ---- Loading source text only ------------------------------------------------------------------

static const char* const PRECOMPILED_MESSAGE = "precompiled chunks are not allowed";

// Precompiled Lua 5.1 chunks are not verified by the interpreter: a crafted one can read and
// write memory outside the state. Every loader of the sandbox accepts source text only.
static bool isPrecompiled(const char* text, size_t size)
{
    return size > 0 && text[0] == LUA_SIGNATURE[0];
}

struct TFileReader {
    FILE* file;
    bool first;
    bool precompiled;
    char block[4096];
};

// lua_load reader over a file: skips a first line starting with '#' (keeping its line end, so
// line numbers stay right) and stops at once on a precompiled chunk.
static const char* readFileBlock(lua_State*, void* data, size_t* size)
{
    TFileReader* reader = static_cast<TFileReader*>(data);
    *size = fread(reader->block, 1, sizeof reader->block, reader->file);
    if (reader->first) {
        reader->first = false;
        if (isPrecompiled(reader->block, *size)) {
            reader->precompiled = true;
            *size = 0;
            return nullptr;
        }
        if (*size > 0 && reader->block[0] == '#') {
            size_t lineEnd = 0;
            while (lineEnd < *size && reader->block[lineEnd] != '\n')
                lineEnd++;
            if (lineEnd < *size) {
                *size -= lineEnd;
                return reader->block + lineEnd;
            }
            // The first line is longer than the block: drop the rest of it too.
            int c;
            while ((c = fgetc(reader->file)) != EOF && c != '\n') {
            }
            reader->block[0] = '\n';
            *size = c == '\n' ? 1 : 0;
            return *size ? reader->block : nullptr;
        }
    }
    return *size ? reader->block : nullptr;
}

int loadSandboxFile(lua_State* L, const char* path, const char* chunkName)
{
    TFileReader* reader = static_cast<TFileReader*>(malloc(sizeof(TFileReader)));
    if (!reader) {
        lua_pushstring(L, "not enough memory");
        return LUA_ERRMEM;
    }
    reader->file = fopen(path, "rb");
    reader->first = true;
    reader->precompiled = false;
    if (!reader->file) {
        free(reader);
        lua_pushfstring(L, "cannot open %s", chunkName);
        return LUA_ERRFILE;
    }
    int status = lua_load(L, readFileBlock, reader, chunkName);
    bool precompiled = reader->precompiled;
    fclose(reader->file);
    free(reader);
    if (status == 0 && precompiled) {
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: %s", chunkName + (chunkName[0] == '@'), PRECOMPILED_MESSAGE);
        return LUA_ERRSYNTAX;
    }
    return status;
}

// loadstring(text [, name]): as the standard one, for source text only.
static int sandboxLoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    if (isPrecompiled(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, PRECOMPILED_MESSAGE);
        return 2;
    }
    if (luaL_loadbuffer(L, text, size, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// Reader for load(function): calls the function for each piece, as the standard one does;
// stack slot 3 keeps the current piece alive while the parser reads it.
struct TFunctionReader {
    bool first;
    bool precompiled;
};

static const char* readFunctionPiece(lua_State* L, void* data, size_t* size)
{
    TFunctionReader* reader = static_cast<TFunctionReader*>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    if (reader->first && *size > 0) {
        reader->first = false;
        if (isPrecompiled(piece, *size)) {
            reader->precompiled = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

static int sandboxLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);
    TFunctionReader reader = {true, false};
    int status = lua_load(L, readFunctionPiece, &reader, name);
    if (status == 0 && !reader.precompiled)
        return 1;
    if (status == 0) {
        lua_pop(L, 1);
        lua_pushstring(L, PRECOMPILED_MESSAGE);
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// ---- The libraries -------------------------------------------------------------------------------

static void openLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Runs inside lua_cpcall, so running out of memory while opening is an error code, not an
// abort.
static int openSandboxLibraries(lua_State* L)
{
    openLibrary(L, luaopen_base, "");
    openLibrary(L, luaopen_string, LUA_STRLIBNAME);
    openLibrary(L, luaopen_table, LUA_TABLIBNAME);
    openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    openLibrary(L, luaopen_os, LUA_OSLIBNAME);

    // Nothing that reads files, and no userdata with finalisers: the interpreter runs a
    // finaliser with hooks off, so one that never ends could not be stopped.
    for (const char* name : {"dofile", "loadfile", "newproxy"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_pushcfunction(L, sandboxLoadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, sandboxLoad);
    lua_setglobal(L, "load");

    // Of os only the clock and the calendar: no commands, files, environment or exit.
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_newtable(L);
    for (const char* keep : {"time", "clock", "date", "difftime"}) {
        lua_getfield(L, -2, keep);
        lua_setfield(L, -2, keep);
    }
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);
    return 0;
}

lua_State* newSandboxState()
{
    TSandboxMemory* memory = static_cast<TSandboxMemory*>(malloc(sizeof(TSandboxMemory)));
    if (!memory)
        return nullptr;
    memory->used = 0;
    memory->limit = STAGE_MEMORY_LIMIT;
    lua_State* L = lua_newstate(cappedAlloc, memory);
    if (!L) {
        free(memory);
        return nullptr;
    }
    if (lua_cpcall(L, openSandboxLibraries, nullptr) != 0) {
        closeSandboxState(L);
        return nullptr;
    }
    return L;
}

void closeSandboxState(lua_State* L)
{
    if (!L)
        return;
    void* memory = nullptr;
    lua_getallocf(L, &memory);
    lua_close(L);
    free(memory);
}
