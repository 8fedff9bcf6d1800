// scripts.textchunks: scripts are Lua source text, never precompiled chunks.
#include "scripts/textchunks.h"

#include "scripts/lua.h"

#include <cstdio>

#include <sys/stat.h>

namespace {

// Raises (or, as loadfile, returns nil and) the message for a script file
// too large to read; 0 when it may be read.
int refuseLargeFile(lua_State *L, int fileArg, bool raise)
{
    const char *path = lua_type(L, fileArg) == LUA_TSTRING ? lua_tostring(L, fileArg) : nullptr;
    if (!path) return 0;
    char problem[160];
    try {
        // Copied out before a Lua error can skip the string's destructor.
        const std::string text = scriptFileSizeProblem(path);
        if (text.empty()) return 0;
        std::snprintf(problem, sizeof problem, "%s", text.c_str());
    } catch (...) {
        return 0; // out of memory for a short text: the library's own reading follows
    }
    if (raise) return luaL_error(L, "cannot read %s: %s", path, problem);
    lua_pushnil(L);
    lua_pushfstring(L, "cannot read %s: %s", path, problem);
    return 2;
}

// Calls the library function in upvalue 1 with argument modeArg set to text
// only (whatever mode the script asked for), keeping every other argument.
int callWithTextMode(lua_State *L, int modeArg)
{
    if (lua_gettop(L) < modeArg) lua_settop(L, modeArg);
    lua_pushstring(L, SCRIPT_CHUNK_MODE);
    lua_replace(L, modeArg);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// load(chunk [, chunkname [, mode [, env]]])
int textLoad(lua_State *L) { return callWithTextMode(L, 3); }

// loadfile([filename [, mode [, env]]])
int textLoadfile(lua_State *L)
{
    if (int results = refuseLargeFile(L, 1, false)) return results;
    return callWithTextMode(L, 2);
}

// dofile([filename])
int textDofile(lua_State *L)
{
    const char *filename = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    refuseLargeFile(L, 1, true);
    if (luaL_loadfilex(L, filename, SCRIPT_CHUNK_MODE) != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// require's searcher for Lua files, as the library's own but loading text only.
const char *const luaSearcher =
    "local searchpath, loadfile, format = package.searchpath, loadfile, string.format\n"
    "return function(name)\n"
    "    local filename, missing = searchpath(name, package.path)\n"
    "    if not filename then return missing end\n"
    "    local chunk, message = loadfile(filename)\n"
    "    if chunk then return chunk, filename end\n"
    "    error(format(\"error loading module '%s' from file '%s':\\n\\t%s\", name, filename, message), 0)\n"
    "end";

void wrapGlobal(lua_State *L, const char *name, lua_CFunction wrapper)
{
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

} // namespace

void textOnlyChunks(lua_State *L)
{
    const int top = lua_gettop(L);
    wrapGlobal(L, "load", textLoad);
    wrapGlobal(L, "loadfile", textLoadfile);
    lua_pushcfunction(L, textDofile);
    lua_setglobal(L, "dofile");
    lua_getglobal(L, "package");
    if (lua_istable(L, -1) && lua_getfield(L, -1, "searchers") == LUA_TTABLE) {
        if (luaL_loadstring(L, luaSearcher) == LUA_OK) {
            lua_call(L, 0, 1);
            lua_rawseti(L, -2, 2);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

std::string scriptFileSizeProblem(const char *path)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (static_cast<unsigned long long>(info.st_size) <= MAX_SCRIPT_FILE_BYTES) return {};
    return "the script is larger than " + std::to_string(MAX_SCRIPT_FILE_BYTES >> 20) +
           " MiB, more than the engine reads as a script";
}

std::string scriptLoadMessage(const std::string &path, const std::string &message)
{
    if (message.rfind("attempt to load a binary chunk", 0) != 0) return message;
    return path + ": a precompiled Lua chunk is refused; scripts are loaded as Lua source text only";
}
