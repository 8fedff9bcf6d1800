// scripts.dialog: dialog functions (dialog box, answers, dialog images).
#pragma once

struct lua_State;

int luaL_dialogBox(lua_State *state);
int luaL_isDialogExecuted(lua_State *state);
int luaL_getAnswerValue(lua_State *state);
int luaL_setDialogBoxBackground(lua_State *state);
int luaL_setDialogBoxEndIndicatorTexture(lua_State *state);
