// scripts.emaki: the module a game asks for with require "emaki".
//
// The engine adds no global: the module is offered through package.preload,
// so a game that never requires it sees exactly the environment it always
// had. Its functions (dialog control, the wheel, full screen, volumes, key
// names, values that last) are documented in docs/reference.md.
#pragma once

struct lua_State;

// Puts the module's opener in package.preload.emaki of a fresh state.
void preloadEmakiModule(lua_State *state);
