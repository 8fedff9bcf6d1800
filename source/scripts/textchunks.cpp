// scripts.textchunks: scripts are Lua source text, never precompiled chunks.
#include "scripts/textchunks.h"

#include "scripts/lua.h"


namespace {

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
int textLoadfile(lua_State *L) { return callWithTextMode(L, 2); }

// dofile([filename])
int textDofile(lua_State *L)
{
    const char *filename = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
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

std::string scriptLoadMessage(const std::string &path, const std::string &message)
{
    if (message.rfind("attempt to load a binary chunk", 0) != 0) return message;
    return path + ": a precompiled Lua chunk is refused; scripts are loaded as Lua source text only";
}
