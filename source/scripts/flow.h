// scripts.flow: the functions that steer the engine itself.
#pragma once

struct lua_State;

int luaL_loadScript(lua_State *state);
int luaL_setGameState(lua_State *state);

// The only writer of currentGameState: setGameState from a script, and the
// state loop when a phase ends or fails.
void changeGameState(int state);
