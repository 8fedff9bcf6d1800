// scripts.audio: audio functions: the music stream and sound effects.
#pragma once

struct lua_State;

int luaL_loadMusic(lua_State *L);
int luaL_playMusic(lua_State *L);
int luaL_stopMusic(lua_State *L);
int luaL_unloadMusic(lua_State *L);
int luaL_playSfx(lua_State *L);
int luaL_stopSfx(lua_State *L);
