// scripts: input, time and screen functions.
//
// Thin queries over raylib; the two press queries go through the engine's
// press cool-down (system/input). Positions and sizes are raw window pixels,
// never scaled.
#include "scripts/input.h"

#include "scripts/lua.h"
#include "system/input.h"

#include <raylib.h>

namespace {

int checkInt32(lua_State *L, int arg) { return static_cast<int>(luaL_checkinteger(L, arg)); }

} // namespace

int luaL_getScreenWidth(lua_State *L)
{
    lua_pushinteger(L, GetScreenWidth());
    return 1;
}

int luaL_getScreenHeight(lua_State *L)
{
    lua_pushinteger(L, GetScreenHeight());
    return 1;
}

int luaL_getTime(lua_State *L)
{
    lua_pushnumber(L, GetTime());
    return 1;
}

int luaL_getDeltaTime(lua_State *L)
{
    lua_pushnumber(L, static_cast<lua_Number>(GetFrameTime()));
    return 1;
}

// isKeyPressed(key) -> boolean, through the press cool-down
int luaL_isKeyPressed(lua_State *L)
{
    int key = checkInt32(L, 1);
    lua_pushboolean(L, acceptPress(IsKeyPressed(key)));
    return 1;
}

// isMouseButtonPressed(button) -> boolean, through the same cool-down
int luaL_isMouseButtonPressed(lua_State *L)
{
    int button = checkInt32(L, 1);
    lua_pushboolean(L, acceptPress(IsMouseButtonPressed(button)));
    return 1;
}

// isKeyDown(key) -> boolean, no cool-down
int luaL_isKeyDown(lua_State *L)
{
    int key = checkInt32(L, 1);
    lua_pushboolean(L, IsKeyDown(key));
    return 1;
}

int luaL_getMouseX(lua_State *L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(GetMousePosition().x));
    return 1;
}

int luaL_getMouseY(lua_State *L)
{
    lua_pushinteger(L, static_cast<lua_Integer>(GetMousePosition().y));
    return 1;
}
