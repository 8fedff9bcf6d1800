// scripts.scene: the scene functions (layers, camera, UI frame animation).
#pragma once

// A forward declaration lets callers register these bindings without including the Lua headers.
struct lua_State;

// Each returns the number of Lua results it pushed: luaL_isCameraMoving pushes one boolean, and
// the others push nothing.
int luaL_loadUIAnimation(lua_State *state);
int luaL_playUIAnimation(lua_State *state);
int luaL_stopUIAnimation(lua_State *state);
int luaL_unloadUIAnimation(lua_State *state);
int luaL_moveCamera(lua_State *state);
int luaL_restoreCamera(lua_State *state);
int luaL_isCameraMoving(lua_State *state);
int luaL_loadCharacter(lua_State *state);
int luaL_drawCharacter(lua_State *state);
int luaL_stopDrawCharacter(lua_State *state);
int luaL_unloadCharacter(lua_State *state);
int luaL_loadBackground(lua_State *state);
int luaL_drawBackground(lua_State *state);
int luaL_stopDrawBackground(lua_State *state);
int luaL_unloadBackground(lua_State *state);
