// scripts: dialog functions (dialog box, answers, dialog images). PLACEHOLDER: not built yet.
#include "scripts/lua.h"

int luaL_dialogBox(lua_State *L) { return luaL_error(L, "dialogBox is not built yet"); }
int luaL_isDialogExecuted(lua_State *L) { return luaL_error(L, "isDialogExecuted is not built yet"); }
int luaL_getAnswerValue(lua_State *L) { return luaL_error(L, "getAnswerValue is not built yet"); }
int luaL_setDialogBoxBackground(lua_State *L) { return luaL_error(L, "setDialogBoxBackground is not built yet"); }
int luaL_setDialogBoxEndIndicatorTexture(lua_State *L) { return luaL_error(L, "setDialogBoxEndIndicatorTexture is not built yet"); }
