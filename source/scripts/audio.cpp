// scripts: audio functions. PLACEHOLDER: not built yet.
#include "scripts/lua.h"

int luaL_loadMusic(lua_State *L) { return luaL_error(L, "loadMusic is not built yet"); }
int luaL_playMusic(lua_State *L) { return luaL_error(L, "playMusic is not built yet"); }
int luaL_stopMusic(lua_State *L) { return luaL_error(L, "stopMusic is not built yet"); }
int luaL_unloadMusic(lua_State *L) { return luaL_error(L, "unloadMusic is not built yet"); }
int luaL_playSfx(lua_State *L) { return luaL_error(L, "playSfx is not built yet"); }
int luaL_stopSfx(lua_State *L) { return luaL_error(L, "stopSfx is not built yet"); }
