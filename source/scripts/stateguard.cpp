// scripts.stateguard: what a script may still do while its state is closed.
#include "scripts/stateguard.h"

#include "scripts/lua.h"
#include "variables/variables.h"

#include <cstring>

bool scriptStateClosing(lua_State *state)
{
    if (::L == nullptr) return true;
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State *mainThread = lua_tothread(state, -1);
    lua_pop(state, 1);
    return mainThread != ::L;
}

namespace {

// collectgarbage([opt [, arg]]) with the library's function as upvalue 1.
int guardedCollectGarbage(lua_State *state)
{
    const char *option = luaL_optstring(state, 1, "collect");
    if (scriptStateClosing(state) && (std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0)) {
        // What the library answers when a collection has nothing to do.
        if (std::strcmp(option, "step") == 0) lua_pushboolean(state, 0);
        else lua_pushinteger(state, 0);
        return 1;
    }
    int arguments = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state);
}

} // namespace

void guardCollectGarbage(lua_State *state)
{
    lua_getglobal(state, "collectgarbage");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushcclosure(state, guardedCollectGarbage, 1);
    lua_setglobal(state, "collectgarbage");
}
