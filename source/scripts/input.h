// scripts.input: input, time and screen functions.
#pragma once

struct lua_State;

int luaL_getScreenHeight(lua_State *L);
int luaL_getScreenWidth(lua_State *L);
int luaL_isKeyPressed(lua_State *L);
int luaL_isKeyDown(lua_State *L);
int luaL_isMouseButtonPressed(lua_State *L);
int luaL_getMouseX(lua_State *L);
int luaL_getMouseY(lua_State *L);
int luaL_getTime(lua_State *L);
int luaL_getDeltaTime(lua_State *L);
