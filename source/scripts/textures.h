// scripts.textures: texture and text functions.
#pragma once

struct lua_State;

int luaL_unloadFont(lua_State *L);
int luaL_loadFont(lua_State *L);
int luaL_loadTexture(lua_State *L);
int luaL_drawTexture(lua_State *L);
int luaL_drawTextureEx(lua_State *L);
int luaL_unloadTexture(lua_State *L);
int luaL_drawText(lua_State *L);
int luaL_measureTextX(lua_State *L);
int luaL_measureTextY(lua_State *L);
int luaL_getTextureWidth(lua_State *L);
int luaL_getTextureHeight(lua_State *L);
int luaL_textureGC(lua_State *L);
