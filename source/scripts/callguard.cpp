// scripts.callguard: the time limits of a script call.
#include "scripts/callguard.h"

#include "system/abstraction.h"
#include "system/watchdog.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

double scriptCallLimit = DEFAULT_SCRIPT_CALL_LIMIT;
double scriptCallWallLimit = DEFAULT_SCRIPT_CALL_WALL_LIMIT;
double scriptCallEndLimit = DEFAULT_SCRIPT_CALL_END_LIMIT;

namespace {

//----------------------------------------------------------------------------
// The clock of a call
//----------------------------------------------------------------------------

// The hook runs every HOOK_INSTRUCTIONS Lua instructions and adds the time
// since it last ran (or since a load returned) to the call's Lua time. The
// engine functions that load files or play a video stop the count while
// they run, so a script waiting for them is never charged for it.
using Clock = std::chrono::steady_clock;
constexpr int HOOK_INSTRUCTIONS = 10000;

struct ScriptClock {
    bool inCall = false;       // a script call is being timed
    bool counting = false;     // Lua code is running (not an engine function)
    Clock::time_point mark;    // when the time not yet added began
    double luaSeconds = 0.0;   // Lua time of this call so far
    const char *script = "";   // the call's script, for the watchdog
};
ScriptClock scriptClock;

void addLuaTime(Clock::time_point now)
{
    if (scriptClock.counting) scriptClock.luaSeconds += std::chrono::duration<double>(now - scriptClock.mark).count();
    scriptClock.mark = now;
}

bool pastLuaLimit() { return scriptClock.luaSeconds > scriptCallLimit; }

// The call has passed a limit and is being stopped.
bool callStopping() { return scriptClock.inCall && (pastLuaLimit() || watchStopRequested()); }

void callLimitHook(lua_State *state, lua_Debug *);

// Raises the limit's error with the position of the Lua code at level.
int raiseCallLimit(lua_State *state, int level)
{
    // From now on the hook raises at every instruction of this coroutine,
    // so a script that catches the error in a loop is stopped again at once.
    lua_sethook(state, callLimitHook, LUA_MASKCOUNT, 1);
    luaL_where(state, level);
    const bool lua = pastLuaLimit();
    const std::string seconds = logfmt::formatFloat(lua ? scriptCallLimit : scriptCallWallLimit);
    if (lua)
        lua_pushfstring(state, "the script ran for %s seconds without returning to the engine, the limit for one call",
                        seconds.c_str());
    else
        lua_pushfstring(state, "the script call took %s seconds, files it loaded included, without returning to the "
                        "engine, the limit for one call", seconds.c_str());
    lua_concat(state, 2);
    return lua_error(state);
}

// Adds the Lua time so far and stops the call when it is past a limit.
void checkCall(lua_State *state, int level)
{
    if (!scriptClock.inCall) return;
    addLuaTime(Clock::now());
    if (callStopping()) raiseCallLimit(state, level);
}

void callLimitHook(lua_State *state, lua_Debug *)
{
    if (!scriptClock.inCall) return;
    addLuaTime(Clock::now());
    scriptClock.counting = true;
    // Level 0 inside a hook is the Lua function that was running.
    if (callStopping()) raiseCallLimit(state, 0);
    // A coroutine that caught the error of an earlier call goes back to the
    // usual pace.
    if (lua_gethookcount(state) != HOOK_INSTRUCTIONS) lua_sethook(state, callLimitHook, LUA_MASKCOUNT, HOOK_INSTRUCTIONS);
}

//----------------------------------------------------------------------------
// Library functions that would escape the limits
//----------------------------------------------------------------------------

int refusedSethook(lua_State *state)
{
    return luaL_error(state, "debug.sethook is not available: the engine's hook keeps the time limit of script calls");
}

// xpcall's message handler, with the script's handler as upvalue 1. Lua runs
// a handler with hooks off when the error comes from a hook: a handler that
// loops would never be stopped. Past a limit the error passes unchanged.
int guardedMessageHandler(lua_State *state)
{
    if (callStopping()) return 1;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

int finishXpcall(lua_State *state, int status, lua_KContext extra)
{
    if (status != LUA_OK && status != LUA_YIELD) {
        lua_pushboolean(state, 0);
        lua_pushvalue(state, -2);
        return 2;
    }
    return lua_gettop(state) - static_cast<int>(extra);
}

// xpcall(f, msgh, ...) as the base library has it, the handler guarded.
int guardedXpcall(lua_State *state)
{
    const int arguments = lua_gettop(state);
    luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_pushvalue(state, 2);
    lua_pushcclosure(state, guardedMessageHandler, 1);
    lua_replace(state, 2);
    lua_pushboolean(state, 1);
    lua_pushvalue(state, 1);
    lua_rotate(state, 3, 2);
    const int status = lua_pcallk(state, arguments - 2, LUA_MULTRET, 2, 2, finishXpcall);
    return finishXpcall(state, status, 2);
}

// string.rep as the string library has it, except that an empty result
// returns at once: the library would copy nothing n times, for ever when n
// is math.maxinteger.
int guardedRep(lua_State *state)
{
    size_t length = 0, separatorLength = 0;
    const char *text = luaL_checklstring(state, 1, &length);
    lua_Integer count = luaL_checkinteger(state, 2);
    const char *separator = luaL_optlstring(state, 3, "", &separatorLength);
    constexpr size_t MAX_RESULT = static_cast<size_t>(INT_MAX); // the library's bound
    if (count <= 0 || length + separatorLength == 0) {
        lua_pushliteral(state, "");
    } else if (length + separatorLength < length ||
               length + separatorLength > MAX_RESULT / static_cast<lua_Unsigned>(count)) {
        return luaL_error(state, "resulting string too large");
    } else {
        const size_t total = static_cast<size_t>(count) * length + static_cast<size_t>(count - 1) * separatorLength;
        luaL_Buffer buffer;
        char *p = luaL_buffinitsize(state, &buffer, total);
        while (count-- > 1) {
            std::memcpy(p, text, length);
            p += length;
            if (separatorLength > 0) {
                std::memcpy(p, separator, separatorLength);
                p += separatorLength;
            }
        }
        std::memcpy(p, text, length);
        luaL_pushresultsize(&buffer, total);
    }
    return 1;
}

// Whether argument arg is a table, or has the metamethods that make it act
// as one for what is asked (read: __index, write: __newindex); raises the
// library's argument error otherwise.
void checkTableLike(lua_State *state, int arg, bool read, bool write)
{
    if (lua_type(state, arg) == LUA_TTABLE) return;
    int pushed = 1;
    const auto has = [state, &pushed](const char *field) {
        lua_pushstring(state, field);
        ++pushed;
        return lua_rawget(state, -pushed) != LUA_TNIL;
    };
    if (lua_getmetatable(state, arg) && (!read || has("__index")) && (!write || has("__newindex")))
        lua_pop(state, pushed);
    else
        luaL_checktype(state, arg, LUA_TTABLE);
}

// table.move as the table library has it, checking the call's limits every
// so many elements: a count of 2^60 moved nothing for ever inside C.
int guardedMove(lua_State *state)
{
    const lua_Integer first = luaL_checkinteger(state, 2);
    const lua_Integer last = luaL_checkinteger(state, 3);
    const lua_Integer to = luaL_checkinteger(state, 4);
    const int target = !lua_isnoneornil(state, 5) ? 5 : 1;
    checkTableLike(state, 1, true, false);
    checkTableLike(state, target, false, true);
    if (last >= first) {
        luaL_argcheck(state, first > 0 || last < LUA_MAXINTEGER + first, 3, "too many elements to move");
        const lua_Integer count = last - first + 1;
        luaL_argcheck(state, to <= LUA_MAXINTEGER - count + 1, 4, "destination wrap around");
        constexpr lua_Integer CHECK_EVERY = 1 << 16;
        const auto moveOne = [state, first, to, target](lua_Integer i) {
            lua_geti(state, 1, first + i);
            lua_seti(state, target, to + i);
            if (i % CHECK_EVERY == 0) checkCall(state, 1);
        };
        if (to > last || to <= first || (target != 1 && !lua_compare(state, 1, target, LUA_OPEQ))) {
            for (lua_Integer i = 0; i < count; i++) moveOne(i);
        } else {
            for (lua_Integer i = count - 1; i >= 0; i--) moveOne(i);
        }
    }
    lua_pushvalue(state, target);
    return 1;
}

// Sets field name of the library table global to fn, if both are there.
void replaceField(lua_State *state, const char *library, const char *name, lua_CFunction fn)
{
    if (lua_getglobal(state, library) == LUA_TTABLE) {
        lua_pushcfunction(state, fn);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);
}

} // namespace

void guardScriptCalls(lua_State *state)
{
    lua_sethook(state, callLimitHook, LUA_MASKCOUNT, HOOK_INSTRUCTIONS);
    replaceField(state, "debug", "sethook", refusedSethook);
    replaceField(state, "string", "rep", guardedRep);
    replaceField(state, "table", "move", guardedMove);
    lua_pushcfunction(state, guardedXpcall);
    lua_setglobal(state, "xpcall");
}

void beginScriptCall(lua_State *state, const char *script)
{
    // The hook back at its usual pace, after a call stopped at a limit.
    lua_sethook(state, callLimitHook, LUA_MASKCOUNT, HOOK_INSTRUCTIONS);
    scriptClock.inCall = true;
    scriptClock.counting = true;
    scriptClock.mark = Clock::now();
    scriptClock.luaSeconds = 0.0;
    scriptClock.script = script;
    watchBegin(script, scriptCallWallLimit, scriptCallEndLimit);
}

void endScriptCall()
{
    scriptClock.inCall = scriptClock.counting = false;
    watchEnd();
}

void pauseScriptClock(bool answering)
{
    addLuaTime(Clock::now());
    scriptClock.counting = false;
    if (answering && scriptClock.inCall) watchEnd();
}

void resumeScriptClock(lua_State *state, bool answering)
{
    scriptClock.mark = Clock::now();
    scriptClock.counting = true;
    if (!scriptClock.inCall) return;
    if (answering) watchBegin(scriptClock.script, scriptCallWallLimit, scriptCallEndLimit);
    // Level 1: the Lua code that called the engine function.
    checkCall(state, 1);
}

void beginScriptWork(const char *script) { watchBegin(script, scriptCallEndLimit, scriptCallEndLimit); }

void endScriptWork() { watchEnd(); }
