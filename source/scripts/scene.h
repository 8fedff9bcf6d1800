// scripts.scene: the scene functions (layers, camera, UI frame animation).
#pragma once

struct lua_State;

int luaL_loadUIAnimation(lua_State *L);
int luaL_playUIAnimation(lua_State *L);
int luaL_stopUIAnimation(lua_State *L);
int luaL_unloadUIAnimation(lua_State *L);
int luaL_moveCamera(lua_State *L);
int luaL_restoreCamera(lua_State *L);
int luaL_isCameraMoving(lua_State *L);
int luaL_loadCharacter(lua_State *L);
int luaL_drawCharacter(lua_State *L);
int luaL_stopDrawCharacter(lua_State *L);
int luaL_unloadCharacter(lua_State *L);
int luaL_loadBackground(lua_State *L);
int luaL_drawBackground(lua_State *L);
int luaL_stopDrawBackground(lua_State *L);
int luaL_unloadBackground(lua_State *L);
