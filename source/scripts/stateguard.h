// scripts.stateguard: what a script may still do while its state is closed.
//
// The host closes a script's state when the next script runs and at
// shutdown; closing runs the collectors (__gc) of every object left, and a
// collector may call anything. Two things must not happen then: loading a
// texture object (its own collector would never run, so the texture would
// never be released) and asking for a collection (Lua 5.3's collector can
// loop forever when a finalizer run by lua_close starts one).
#pragma once

struct lua_State;

// True while the Lua state that state belongs to is no longer the engine's
// current one, that is while the host is closing it.
bool scriptStateClosing(lua_State *state);

// Replaces collectgarbage in a new state with a wrapper that skips "collect"
// and "step" while the state is being closed and calls the library's own
// function otherwise.
void guardCollectGarbage(lua_State *state);
