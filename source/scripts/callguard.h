// scripts.callguard: the time limits of a script call.
//
// A script call is a script file's main chunk (with its parsing) or one
// EventLoop call. Three limits keep one from freezing the window for good:
//
// - scriptCallLimit seconds of Lua's own work: a count hook, set when the
//   state is made and inherited by every coroutine, adds up the time outside
//   the engine functions that load files or play a video, and past the limit
//   raises an error at every instruction. Scripts cannot reach the hook:
//   debug.sethook is refused; an xpcall message handler, which Lua runs with
//   hooks off while that error unwinds, is passed over; string.rep and
//   table.move, which can loop for ever inside C, stop at an empty result and
//   check the clock as they go.
// - scriptCallWallLimit seconds in all, loading files included (a video is
//   not: the engine answers while it plays): the watchdog asks for a stop,
//   which the hook and the loading functions raise as an error.
// - scriptCallEndLimit seconds in all: the call is inside work nothing can
//   stop gently (a long pattern match in C, a collector), and the watchdog
//   ends the engine with one line (system/watchdog).
#pragma once

extern "C" {
#include <lua.h>
}

// The limits in seconds. Tests lower them.
extern double scriptCallLimit;
extern double scriptCallWallLimit;
extern double scriptCallEndLimit;
constexpr double DEFAULT_SCRIPT_CALL_LIMIT = 10.0;
constexpr double DEFAULT_SCRIPT_CALL_WALL_LIMIT = 15.0;
constexpr double DEFAULT_SCRIPT_CALL_END_LIMIT = 25.0;

// Installs the hook and the guarded library functions in a state whose
// standard libraries are open.
void guardScriptCalls(lua_State *state);

// Around a script call in state; script names it for the watchdog's line.
void beginScriptCall(lua_State *state, const char *script);
void endScriptCall();

// Around an engine function that loads files (answering false) or plays a
// video (answering true: the engine draws and reads input meanwhile, so the
// watchdog starts the call's time afresh when it returns). Its time is not
// Lua time. After it, a call past a limit is stopped with a Lua error.
void pauseScriptClock(bool answering);
void resumeScriptClock(lua_State *state, bool answering);

// Watches work outside a script call that runs scripts' code and cannot be
// stopped gently (closing a state runs its collectors): only the end limit.
void beginScriptWork(const char *script);
void endScriptWork();
