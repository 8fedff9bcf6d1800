// scripts: video function. PLACEHOLDER: not built yet.
#include "scripts/lua.h"

int luaL_playVideo(lua_State *L) { return luaL_error(L, "playVideo is not built yet"); }
