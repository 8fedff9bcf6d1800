// scripts: texture and text functions. PLACEHOLDER: not built yet.
#include "scripts/lua.h"

int luaL_unloadFont(lua_State *L) { return luaL_error(L, "unloadFont is not built yet"); }
int luaL_loadFont(lua_State *L) { return luaL_error(L, "loadFont is not built yet"); }
int luaL_loadTexture(lua_State *L) { return luaL_error(L, "loadTexture is not built yet"); }
int luaL_drawTexture(lua_State *L) { return luaL_error(L, "drawTexture is not built yet"); }
int luaL_drawTextureEx(lua_State *L) { return luaL_error(L, "drawTextureEx is not built yet"); }
int luaL_unloadTexture(lua_State *L) { return luaL_error(L, "unloadTexture is not built yet"); }
int luaL_drawText(lua_State *L) { return luaL_error(L, "drawText is not built yet"); }
int luaL_measureTextX(lua_State *L) { return luaL_error(L, "measureTextX is not built yet"); }
int luaL_measureTextY(lua_State *L) { return luaL_error(L, "measureTextY is not built yet"); }
int luaL_getTextureWidth(lua_State *L) { return luaL_error(L, "getTextureWidth is not built yet"); }
int luaL_getTextureHeight(lua_State *L) { return luaL_error(L, "getTextureHeight is not built yet"); }
int luaL_textureGC(lua_State *L) { return luaL_error(L, "textureGC is not built yet"); }
