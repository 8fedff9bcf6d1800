// scripts.video: video playback.
#pragma once

struct lua_State;

int luaL_playVideo(lua_State *state);
