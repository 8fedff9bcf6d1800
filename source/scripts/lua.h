// scripts.lua: the script host and the native functions behind every script
// function.
//
// luaInit runs a script file in a fresh Lua state with the engine's fifty
// functions and strict globals; luaEventLoop calls its EventLoop once per
// frame. The bindings live in files by subsystem (flow, scene, dialog,
// textures, input, audio, video), each with its own header; each reads and
// checks all of its arguments before it creates anything with a destructor,
// because a Lua error is a longjmp.
#pragma once

#include "scripts/callguard.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Runs the script file at path in a new state (the previous one is closed).
// Returns an EngineExitCodes value.
int luaInit(const char *path);

// Calls the current state's EventLoop once; logs failures, never raises.
void luaEventLoop();

// Registers the fifty functions in state and installs strict mode.
void luaL_loader(lua_State *state);

// What the last script run and its EventLoop failed with, for the author's
// error screen and overlay (--dev). luaInit sets loadError when it fails and
// clears the EventLoop record when it starts; luaEventLoop keeps the latest
// error text and counts them.
struct ScriptErrorRecord {
    std::string loadError;
    std::string eventLoopError;
    unsigned long eventLoopErrors = 0;
};
extern ScriptErrorRecord scriptErrors;

// The names of the engine's script functions, in registration order.
std::vector<std::string> scriptFunctionNames();

// Closes the current state, if any (its collectors run now).
void luaClose();

// The error record and the memory limit back to their start values. The
// state itself is luaClose's.
void resetScriptHost();

// Kilobytes the current state's Lua holds (0 without a state).
int scriptMemoryKB();

// The most memory, in bytes, that all script states together may hold. A
// script that allocates without end then gets Lua's "not enough memory" error
// instead of growing the engine until the system kills it. Tests lower it.
extern size_t scriptMemoryLimit;
constexpr size_t DEFAULT_SCRIPT_MEMORY_LIMIT = size_t{512} << 20;

// Bytes the script states hold now.
size_t scriptMemoryInUse();

// The engine's own copies of script texts (the dialog's pages and choices)
// count against scriptMemoryLimit too: without them 250 references to one
// 8 MiB string made 2 GB of copies while Lua counted 8 MB. The dialog
// functions keep scriptTextBytes equal to what they hold.
extern size_t scriptTextBytes;

// Whether bytes more fit in the budget beside the states, the texts held and
// the image names predicted from the scripts.
bool scriptMemoryFits(size_t bytes);

// A new state as luaL_newstate makes one, with its memory counted against
// scriptMemoryLimit. nullptr when even that little memory is refused.
lua_State *newScriptState();

// Argument arg as a path: a string (or number) holding no NUL byte. The
// system would see only the text before the byte, so a path holding one is
// refused with the standard argument error: "bad argument #N to 'name' (path
// holds a NUL byte)". length, when given, receives the path's length.
const char *checkPath(lua_State *state, int arg, size_t *length = nullptr);

// Raises the Lua error "<function>: <message>" for the script function that is
// running, with the script's file and line in front as luaL_error puts them.
int raiseEngineError(lua_State *state, const char *message);

// Runs fn with every C++ exception turned into a Lua error, so that none
// crosses Lua's C frames. Use around engine work that may allocate. The error
// is raised after the exception is gone: a Lua error inside the handler would
// jump out of it and leave the exception unfinished.
template <typename Fn>
int luaGuard(lua_State *state, Fn &&fn)
{
    char message[160];
    try {
        return fn();
    } catch (const std::bad_alloc &) {
        std::strcpy(message, "out of memory");
    } catch (const std::exception &e) {
        std::strncpy(message, e.what(), sizeof message - 1);
        message[sizeof message - 1] = '\0';
    } catch (...) {
        std::strcpy(message, "unknown engine error");
    }
    return raiseEngineError(state, message);
}
