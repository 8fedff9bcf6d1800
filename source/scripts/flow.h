// scripts.flow: the functions that steer the engine itself.
#pragma once

struct lua_State;

int luaL_loadScript(lua_State *state);
int luaL_setGameState(lua_State *state);
