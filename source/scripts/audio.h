// scripts.audio: audio functions: the music stream and sound effects.
#pragma once

struct lua_State;

int luaL_loadMusic(lua_State *state);
int luaL_playMusic(lua_State *state);
int luaL_stopMusic(lua_State *state);
int luaL_unloadMusic(lua_State *state);
int luaL_playSfx(lua_State *state);
int luaL_stopSfx(lua_State *state);
