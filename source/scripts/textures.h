// scripts.textures: texture and text functions.
#pragma once

// Left incomplete, as each function below takes only a pointer to it.
struct lua_State;

// Each has the lua_CFunction shape: it returns the count of values it pushed.
int luaL_unloadFont(lua_State *state);
int luaL_loadFont(lua_State *state);
int luaL_loadTexture(lua_State *state);
int luaL_drawTexture(lua_State *state);
int luaL_drawTextureEx(lua_State *state);
int luaL_unloadTexture(lua_State *state);
int luaL_drawText(lua_State *state);
int luaL_measureTextX(lua_State *state);
int luaL_measureTextY(lua_State *state);
int luaL_getTextureWidth(lua_State *state);
int luaL_getTextureHeight(lua_State *state);
int luaL_textureGC(lua_State *state);
