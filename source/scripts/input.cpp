// scripts: input, time and screen functions. PLACEHOLDER: not built yet.
#include "scripts/lua.h"

int luaL_getScreenHeight(lua_State *L) { return luaL_error(L, "getScreenHeight is not built yet"); }
int luaL_getScreenWidth(lua_State *L) { return luaL_error(L, "getScreenWidth is not built yet"); }
int luaL_isKeyPressed(lua_State *L) { return luaL_error(L, "isKeyPressed is not built yet"); }
int luaL_isKeyDown(lua_State *L) { return luaL_error(L, "isKeyDown is not built yet"); }
int luaL_isMouseButtonPressed(lua_State *L) { return luaL_error(L, "isMouseButtonPressed is not built yet"); }
int luaL_getMouseX(lua_State *L) { return luaL_error(L, "getMouseX is not built yet"); }
int luaL_getMouseY(lua_State *L) { return luaL_error(L, "getMouseY is not built yet"); }
int luaL_getTime(lua_State *L) { return luaL_error(L, "getTime is not built yet"); }
int luaL_getDeltaTime(lua_State *L) { return luaL_error(L, "getDeltaTime is not built yet"); }
