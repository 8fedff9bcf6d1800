// scripts.lua: the script host.
//
// Each script file runs in a new Lua state with the standard libraries, the
// engine's fifty functions and strict globals (reading an unset global is an
// error). The previous state is closed first, while the window and its GL
// context are still open, so its texture objects are released once and in time.
#include "scripts/lua.h"

#include "scripts/audio.h"
#include "scripts/callguard.h"
#include "scripts/dialog.h"
#include "scripts/emaki.h"
#include "scripts/flow.h"
#include "scripts/input.h"
#include "scripts/nextscript.h"
#include "scripts/scene.h"
#include "scripts/stateguard.h"
#include "scripts/textchunks.h"
#include "scripts/textures.h"
#include "scripts/video.h"
#include "resources/imagecache.h"
#include "resources/resources.h"
#include "system/abstraction.h"
#include "variables/variables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

size_t scriptMemoryLimit = DEFAULT_SCRIPT_MEMORY_LIMIT;
size_t scriptTextBytes = 0;
ScriptErrorRecord scriptErrors;

namespace {

// The script file the current state runs, whose image predictions are
// dropped when another script replaces it.
std::string runningScript;

size_t scriptMemoryUsed = 0;

// lauxlib's allocator with a budget: growth beyond scriptMemoryLimit is
// refused, which Lua reports as "not enough memory" after a full collection.
// Shrinking and freeing always succeed, as Lua requires.
void *limitedAlloc(void *, void *block, size_t oldSize, size_t newSize)
{
    const size_t held = block ? oldSize : 0; // without a block, oldSize is a type tag
    if (newSize == 0) {
        std::free(block);
        scriptMemoryUsed -= held;
        return nullptr;
    }
    if (newSize > held && !scriptMemoryFits(newSize - held)) return nullptr;
    void *moved = std::realloc(block, newSize);
    if (moved) scriptMemoryUsed = scriptMemoryUsed - held + newSize;
    return moved;
}

// What luaL_newstate's states do on an error outside any protected call.
int panic(lua_State *state)
{
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(state, -1));
    std::fflush(stderr);
    return 0;
}

// Every script function runs inside this closure, its own function as
// upvalue 1: a C++ exception from engine code (std::bad_alloc from a growing
// list or text) becomes a Lua error naming the function instead of unwinding
// through Lua's C frames. A Lua error raised by the function passes through
// untouched: nothing here has a destructor.
int guardedCall(lua_State *state)
{
    lua_CFunction fn = lua_tocfunction(state, lua_upvalueindex(1));
    return luaGuard(state, [state, fn] { return fn(state); });
}

// The same for the functions that wait for the engine: loading a file or
// playing a video. Their time is not counted against the script call's limit
// of Lua time (a Lua error raised by one skips the resume; the next hook
// starts counting again). The quick functions (drawing, input) count like Lua code: a loop
// that draws without end is as stuck as an empty one.
int guardedWaitingCall(lua_State *state)
{
    // A video keeps the window answering: the engine draws and reads input.
    const bool answering = lua_tocfunction(state, lua_upvalueindex(1)) == luaL_playVideo;
    pauseScriptClock(answering);
    int results = guardedCall(state);
    resumeScriptClock(state, answering);
    return results;
}

// The functions that load files or play a video.
bool waitsForTheEngine(lua_CFunction fn)
{
    for (lua_CFunction waiting : {luaL_loadUIAnimation, luaL_setDialogBoxBackground,
                                  luaL_setDialogBoxEndIndicatorTexture, luaL_playVideo, luaL_loadMusic, luaL_playSfx,
                                  luaL_loadCharacter, luaL_loadBackground, luaL_loadFont, luaL_loadTexture})
        if (fn == waiting) return true;
    return false;
}

// Registered in this order; setFont and loadFont share one function.
const luaL_Reg scriptFunctions[] = {
    {"dialogBox", luaL_dialogBox},
    {"isDialogExecuted", luaL_isDialogExecuted},
    {"getAnswerValue", luaL_getAnswerValue},
    {"loadAnimationUI", luaL_loadUIAnimation},
    {"playAnimationUI", luaL_playUIAnimation},
    {"stopAnimationUI", luaL_stopUIAnimation},
    {"unloadAnimationUI", luaL_unloadUIAnimation},
    {"setDialogBoxBackground", luaL_setDialogBoxBackground},
    {"setDialogEndIndicator", luaL_setDialogBoxEndIndicatorTexture},
    {"moveCamera", luaL_moveCamera},
    {"restoreCamera", luaL_restoreCamera},
    {"isCameraMoving", luaL_isCameraMoving},
    {"playVideo", luaL_playVideo},
    {"loadMusic", luaL_loadMusic},
    {"playMusic", luaL_playMusic},
    {"stopMusic", luaL_stopMusic},
    {"unloadMusic", luaL_unloadMusic},
    {"playSfx", luaL_playSfx},
    {"stopSfx", luaL_stopSfx},
    {"loadCharacter", luaL_loadCharacter},
    {"drawCharacter", luaL_drawCharacter},
    {"stopDrawCharacter", luaL_stopDrawCharacter},
    {"unloadCharacter", luaL_unloadCharacter},
    {"loadBackground", luaL_loadBackground},
    {"drawBackground", luaL_drawBackground},
    {"stopDrawBackground", luaL_stopDrawBackground},
    {"unloadBackground", luaL_unloadBackground},
    {"loadScript", luaL_loadScript},
    {"getScreenHeight", luaL_getScreenHeight},
    {"getScreenWidth", luaL_getScreenWidth},
    {"isKeyPressed", luaL_isKeyPressed},
    {"isKeyDown", luaL_isKeyDown},
    {"isMouseButtonPressed", luaL_isMouseButtonPressed},
    {"getMouseX", luaL_getMouseX},
    {"getMouseY", luaL_getMouseY},
    {"setGameState", luaL_setGameState},
    {"unloadFont", luaL_unloadFont},
    {"loadFont", luaL_loadFont},
    {"getTime", luaL_getTime},
    {"getDeltaTime", luaL_getDeltaTime},
    {"loadTexture", luaL_loadTexture},
    {"drawTexture", luaL_drawTexture},
    {"drawTextureEx", luaL_drawTextureEx},
    {"unloadTexture", luaL_unloadTexture},
    {"drawText", luaL_drawText},
    {"measureTextX", luaL_measureTextX},
    {"measureTextY", luaL_measureTextY},
    {"getTextureWidth", luaL_getTextureWidth},
    {"getTextureHeight", luaL_getTextureHeight},
    {"setFont", luaL_loadFont},
};

const char *strictModeChunk =
    "local mt = {\n"
    "        __index = function(_, name)\n"
    "            error(\"attempt to call undefined function: \" .. tostring(name), 2)\n"
    "        end\n"
    "    }\n"
    "    setmetatable(_G, mt)";

// The error value at the top of the stack as text: empty unless a string or number.
std::string errorText(lua_State *state)
{
    size_t len = 0;
    const char *text = lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER
                           ? lua_tolstring(state, -1, &len)
                           : nullptr;
    return text ? std::string(text, len) : std::string();
}

bool pathExists(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// A FIFO, device or socket at the path: reading it as a script would wait
// for a writer for ever, or never end.
bool specialFile(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

} // namespace

size_t scriptMemoryInUse() { return scriptMemoryUsed; }

bool scriptMemoryFits(size_t bytes)
{
    // The image names predicted from the scripts' text count too.
    const size_t held = std::min(scriptMemoryUsed + scriptTextBytes + imagePredictionBytes(), scriptMemoryLimit);
    return bytes <= scriptMemoryLimit - held;
}

lua_State *newScriptState()
{
    lua_State *state = lua_newstate(limitedAlloc, nullptr);
    if (state) lua_atpanic(state, panic);
    return state;
}

const char *checkPath(lua_State *state, int arg, size_t *length)
{
    size_t len = 0;
    const char *path = luaL_checklstring(state, arg, &len);
    if (std::memchr(path, '\0', len)) luaL_argerror(state, arg, "path holds a NUL byte");
    if (length) *length = len;
    return path;
}

int raiseEngineError(lua_State *state, const char *message)
{
    lua_Debug call;
    const char *name = "?";
    if (lua_getstack(state, 0, &call) && lua_getinfo(state, "n", &call) && call.name) name = call.name;
    return luaL_error(state, "%s: %s", name, message);
}

void luaL_loader(lua_State *state)
{
    for (const luaL_Reg &fn : scriptFunctions) {
        // A function registered under a second name is the same value.
        const luaL_Reg *first = scriptFunctions;
        while (first->func != fn.func) ++first;
        if (first != &fn) {
            lua_getglobal(state, first->name);
        } else {
            lua_pushcfunction(state, fn.func);
            lua_pushcclosure(state, waitsForTheEngine(fn.func) ? guardedWaitingCall : guardedCall, 1);
        }
        lua_setglobal(state, fn.name);
    }
    debugWriteln("strict mode enabled");
    if (luaL_loadstring(state, strictModeChunk) != LUA_OK || lua_pcall(state, 0, 0, 0) != LUA_OK) {
        debugWriteln("Failed to set strict mode: ", errorText(state));
        lua_pop(state, 1);
    }
}

std::vector<std::string> scriptFunctionNames()
{
    std::vector<std::string> names;
    for (const luaL_Reg &fn : scriptFunctions) names.emplace_back(fn.name);
    return names;
}

void resetScriptHost()
{
    scriptErrors = ScriptErrorRecord{};
    scriptMemoryLimit = DEFAULT_SCRIPT_MEMORY_LIMIT;
}

void luaClose()
{
    if (L) {
        lua_State *old = L;
        L = nullptr;
        // Its collectors run now, with hooks off: only the watchdog's end
        // limit reaches one that never returns.
        beginScriptWork(runningScript.c_str());
        lua_close(old);
        endScriptWork();
    }
}

int scriptMemoryKB() { return L ? lua_gc(L, LUA_GCCOUNT, 0) : 0; }

namespace {
// The standard libraries, the collectgarbage guard and the engine's functions.
int prepareState(lua_State *state)
{
    luaL_openlibs(state);
    guardScriptCalls(state);
    guardCollectGarbage(state);
    textOnlyChunks(state);
    luaL_loader(state);
    preloadEmakiModule(state);
    return 0;
}
} // namespace

int luaInit(const char *scriptPath)
{
    // The path is often luaExec's own text, and closing the previous state
    // runs collectors that may call loadScript: keep a copy of our own.
    const std::string path(scriptPath);
    debugWriteln("loading Lua");
    scriptErrors = ScriptErrorRecord{};
    const int replacedKB = scriptMemoryKB();
    luaClose();
    // The replaced script's images that it never loaded are let go.
    scriptReplaced(runningScript, path);
    runningScript = path;
    // What is left once the previous script is gone: a long run of scripts
    // shows here whether anything piles up from one to the next.
    writeStats(liveTextureCount, replacedKB);
    L = newScriptState();
    if (!L) {
        scriptErrors.loadError = "cannot create a Lua state (out of memory)";
        debugWriteln("Lua error: ", scriptErrors.loadError);
        return EXIT_SCRIPT_ERROR;
    }
    // Protected: running out of the memory budget here is a script error,
    // not a panic that aborts the engine.
    lua_pushcfunction(L, prepareState);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        scriptErrors.loadError = errorText(L);
        debugWriteln("Lua error: ", scriptErrors.loadError);
        lua_settop(L, 0);
        return EXIT_SCRIPT_ERROR;
    }
    debugWriteln("Executing next Lua file: ", path);
    if (!pathExists(path.c_str())) {
        debugWriteln("Script file not found! Exiting.");
        scriptErrors.loadError = std::string(path) + ": script file not found";
        return EXIT_FILE_NOT_FOUND;
    }
    if (specialFile(path.c_str())) {
        scriptErrors.loadError = path + ": the script is not a regular file";
        debugWriteln("Lua error: ", scriptErrors.loadError);
        return EXIT_SCRIPT_ERROR;
    }
    const std::string tooLarge = scriptFileSizeProblem(path.c_str());
    if (!tooLarge.empty()) {
        scriptErrors.loadError = path + ": " + tooLarge;
        debugWriteln("Lua error: ", scriptErrors.loadError);
        return EXIT_SCRIPT_ERROR;
    }
    // Parsing is part of the call: a huge file keeps Lua busy too.
    beginScriptCall(L, path.c_str());
    if (luaL_loadfilex(L, path.c_str(), SCRIPT_CHUNK_MODE) != LUA_OK) {
        endScriptCall();
        scriptErrors.loadError = scriptLoadMessage(path, errorText(L));
        debugWriteln("Lua error: ", scriptErrors.loadError);
        lua_settop(L, 0);
        return EXIT_SCRIPT_ERROR;
    }
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    endScriptCall();
    if (status != LUA_OK) {
        scriptErrors.loadError = errorText(L);
        debugWriteln("Lua error: ", scriptErrors.loadError);
        lua_settop(L, 0);
        return EXIT_SCRIPT_ERROR;
    }
    lua_settop(L, 0);
    return EXIT_OK;
}

namespace {
int callEventLoop(lua_State *state)
{
    lua_getglobal(state, "EventLoop");
    lua_call(state, 0, 0);
    return 0;
}
} // namespace

void luaEventLoop()
{
    if (!L) return;
    int top = lua_gettop(L);
    // The look-up runs under the same protection as the call: a missing
    // EventLoop raises the strict-mode error, which is logged like any other.
    lua_pushcfunction(L, callEventLoop);
    beginScriptCall(L, runningScript.c_str());
    const int status = lua_pcall(L, 0, 0, 0);
    endScriptCall();
    if (status != LUA_OK) {
        std::string text = errorText(L);
        debugWriteln("Error in EventLoop: ", text);
        scriptErrors.eventLoopError = std::move(text);
        scriptErrors.eventLoopErrors++;
    }
    lua_settop(L, top);
}
