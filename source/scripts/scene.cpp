// scripts: scene functions (layers, camera, UI animation). PLACEHOLDER: not built yet.
#include "scripts/lua.h"

int luaL_loadUIAnimation(lua_State *L) { return luaL_error(L, "loadUIAnimation is not built yet"); }
int luaL_playUIAnimation(lua_State *L) { return luaL_error(L, "playUIAnimation is not built yet"); }
int luaL_stopUIAnimation(lua_State *L) { return luaL_error(L, "stopUIAnimation is not built yet"); }
int luaL_unloadUIAnimation(lua_State *L) { return luaL_error(L, "unloadUIAnimation is not built yet"); }
int luaL_moveCamera(lua_State *L) { return luaL_error(L, "moveCamera is not built yet"); }
int luaL_restoreCamera(lua_State *L) { return luaL_error(L, "restoreCamera is not built yet"); }
int luaL_isCameraMoving(lua_State *L) { return luaL_error(L, "isCameraMoving is not built yet"); }
int luaL_loadCharacter(lua_State *L) { return luaL_error(L, "loadCharacter is not built yet"); }
int luaL_drawCharacter(lua_State *L) { return luaL_error(L, "drawCharacter is not built yet"); }
int luaL_stopDrawCharacter(lua_State *L) { return luaL_error(L, "stopDrawCharacter is not built yet"); }
int luaL_unloadCharacter(lua_State *L) { return luaL_error(L, "unloadCharacter is not built yet"); }
int luaL_loadBackground(lua_State *L) { return luaL_error(L, "loadBackground is not built yet"); }
int luaL_drawBackground(lua_State *L) { return luaL_error(L, "drawBackground is not built yet"); }
int luaL_stopDrawBackground(lua_State *L) { return luaL_error(L, "stopDrawBackground is not built yet"); }
int luaL_unloadBackground(lua_State *L) { return luaL_error(L, "unloadBackground is not built yet"); }
