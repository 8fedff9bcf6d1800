// scripts.input: input, time and screen functions.
#pragma once

struct lua_State;

int luaL_getScreenHeight(lua_State *state);
int luaL_getScreenWidth(lua_State *state);
// Passes the raw press through the engine's press cool-down, as isMouseButtonPressed does;
// isKeyDown has none.
int luaL_isKeyPressed(lua_State *state);
int luaL_isKeyDown(lua_State *state);
int luaL_isMouseButtonPressed(lua_State *state);
// Raw window pixels, truncated to an integer.
int luaL_getMouseX(lua_State *state);
int luaL_getMouseY(lua_State *state);
int luaL_getTime(lua_State *state);
int luaL_getDeltaTime(lua_State *state);
