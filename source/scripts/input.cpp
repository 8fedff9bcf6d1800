// scripts: input, time and screen functions.
//
// Thin queries over raylib; the two press queries go through the engine's
// press cool-down (system/input). Positions and sizes are raw window pixels,
// never scaled.
#include "scripts/input.h"

#include "scripts/lua.h"
#include "system/input.h"
#include "system/clock.h"

#include <raylib.h>

namespace {

int checkInt32(lua_State *state, int arg) { return static_cast<int>(luaL_checkinteger(state, arg)); }

} // namespace

int luaL_getScreenWidth(lua_State *state)
{
    lua_pushinteger(state, GetScreenWidth());
    return 1;
}

int luaL_getScreenHeight(lua_State *state)
{
    lua_pushinteger(state, GetScreenHeight());
    return 1;
}

int luaL_getTime(lua_State *state)
{
    lua_pushnumber(state, clockTime());
    return 1;
}

int luaL_getDeltaTime(lua_State *state)
{
    lua_pushnumber(state, static_cast<lua_Number>(clockFrameTime()));
    return 1;
}

// isKeyPressed(key) -> boolean, through the press cool-down
int luaL_isKeyPressed(lua_State *state)
{
    int key = checkInt32(state, 1);
    lua_pushboolean(state, acceptPress(IsKeyPressed(key)));
    return 1;
}

// isMouseButtonPressed(button) -> boolean, through the same cool-down
int luaL_isMouseButtonPressed(lua_State *state)
{
    int button = checkInt32(state, 1);
    lua_pushboolean(state, acceptPress(IsMouseButtonPressed(button)));
    return 1;
}

// isKeyDown(key) -> boolean, no cool-down
int luaL_isKeyDown(lua_State *state)
{
    int key = checkInt32(state, 1);
    lua_pushboolean(state, IsKeyDown(key));
    return 1;
}

int luaL_getMouseX(lua_State *state)
{
    lua_pushinteger(state, static_cast<lua_Integer>(GetMousePosition().x));
    return 1;
}

int luaL_getMouseY(lua_State *state)
{
    lua_pushinteger(state, static_cast<lua_Integer>(GetMousePosition().y));
    return 1;
}
