// Fuzz target: the script functions. Each input is a program of steps run
// against the engine under the recording raylib stand-in: calls of the
// script functions (all fifty; playVideo plays under the libVLC stand-in,
// with a short scenario of formats, frames, events, skips and close requests
// the input picks) with arguments of every kind (nil, booleans, integers at the 32- and 64-bit
// edges, floats with NaN and infinities, empty, huge and binary strings,
// paths far too long and paths holding a NUL byte,
// tables with and without metatables, functions, userdata of the wrong kind,
// texture objects from earlier calls, missing and extra arguments), each in a
// protected call; game and menu frames with scripted input; script reloads;
// full collections; collectors that chain to another script while their
// state closes; and EventLoop hooks that call the engine from Lua.
//
// Never a crash or a sanitizer report, and at the end, after the engine's
// own shutdown, every texture, font, music stream and sound the run loaded
// has been released exactly once, and every libVLC object too.
#include "fuzz_support.h"

#include "app/game.h"
#include "app/menu.h"
#include "app/shutdown.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "dialogs/dialogbox.h"
#include "graphics/effects.h"
#include "resources/resources.h"
#include "scripts/input.h"
#include "scripts/lua.h"
#include "support/engine_fixture.h"
#include "support/fake_libvlc.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

using fuzzsupport::check;

namespace {

const char *const functionNames[] = {
    "dialogBox", "isDialogExecuted", "getAnswerValue", "loadAnimationUI", "playAnimationUI", "stopAnimationUI",
    "unloadAnimationUI", "setDialogBoxBackground", "setDialogEndIndicator", "moveCamera", "restoreCamera",
    "isCameraMoving", "loadMusic", "playMusic", "stopMusic", "unloadMusic", "playSfx", "stopSfx", "loadCharacter",
    "drawCharacter", "stopDrawCharacter", "unloadCharacter", "loadBackground", "drawBackground",
    "stopDrawBackground", "unloadBackground", "loadScript", "getScreenHeight", "getScreenWidth", "isKeyPressed",
    "isKeyDown", "isMouseButtonPressed", "getMouseX", "getMouseY", "setGameState", "unloadFont", "loadFont",
    "getTime", "getDeltaTime", "loadTexture", "drawTexture", "drawTextureEx", "unloadTexture", "drawText",
    "measureTextX", "measureTextY", "getTextureWidth", "getTextureHeight", "setFont", "playVideo",
};

// Paths the runs meet: files that exist, one that does not, a directory, the
// frame sequence, scripts that run, fail or are missing, and paths the
// stand-in refuses to load (it hands back empty resources for them).
const char *const paths[] = {
    "img.png", "missing.png", "anim", "anim/walk", "walk", "font.ttf", "music.ogg", "sfx.wav", "a.lua",
    "b.lua", "bad.lua", "menu.lua", "nope.lua", "broken.png", "", "2", "1e3", "0x10", "/", ".",
};

const lua_Integer integerEdges[] = {
    0, 1, -1, 2, 3, 255, 256, 65535, 65536, 100000,
    std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
    static_cast<lua_Integer>(std::numeric_limits<int32_t>::max()) + 1,
    static_cast<lua_Integer>(std::numeric_limits<int32_t>::min()) - 1,
    std::numeric_limits<uint32_t>::max(), std::numeric_limits<lua_Integer>::max(),
    std::numeric_limits<lua_Integer>::min(),
};

const double floatEdges[] = {
    0.5, -0.0, 1e-30, -1e-30, 1e30, 1e308, -1e308, 2.5, 640.5, 4294967296.5,
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
};

// Lua functions a run hands to the engine as arguments, as metamethods and as
// the EventLoop hook. They call the engine from inside Lua, fail in several
// ways, nest protected calls until the C stack limit and leave garbage for the
// collector. (Recursion until Lua's own stack overflows takes a second under
// the sanitizers; the end-to-end fault suite covers it.)
const char *const snippets[] = {
    "return function() end",
    "return function() error('boom') end",
    "return function() error({}) end",
    "return function() error() end",
    "return function() local function r() return select(2, pcall(r)) end return r() end",
    "return function() drawText(string.rep('word ', 2000), 0, 0, 20, {r = 1}) end",
    "return function() for i = 1, 20 do loadTexture('img.png') end end",
    "return function() local t = loadTexture('img.png') unloadTexture(t) unloadTexture(t) drawTexture(t, 1, 2) end",
    "return function() dialogBox({'[A] hi', 'two', '[B]'}, {'a', 'b'}, 1, 2) end",
    "return function() dialogBox({}, {}) end",
    "return function() loadScript('b.lua') end",
    "return function() collectgarbage() end",
    "return function() collectgarbage('step') end",
    "return function() unloadFont() drawText('after', 0, 0) loadFont('font.ttf') end",
    "return function() loadBackground('img.png', 3) drawBackground(1, 2, 1, 3) unloadBackground(3) end",
    "return function() loadCharacter('img.png', 2) drawCharacter(1, 2, 1, 2, {r = 300}) end",
    "return function() loadAnimationUI('anim', 'walk', 1e-30) playAnimationUI(200) end",
    "return function() unloadAnimationUI() stopAnimationUI() end",
    "return function() loadMusic('music.ogg') playMusic() end",
    "return function() playSfx('sfx.wav') stopSfx() end",
    "return function() setmetatable({}, {__gc = function() loadTexture('img.png') end}) end",
    "return function() setmetatable({}, {__gc = function() dialogBox({'g'}, {'c'}) end}) end",
    "return function() setmetatable({}, {__gc = function() unloadAnimationUI() end}) end",
    "return function() setmetatable({}, {__gc = function() loadBackground('img.png', 1) end}) end",
    "return function() setmetatable({}, {__gc = function() error('in gc') end}) end",
    "return function(t, k) return 7 end",
    "return function(t, k) error('index ' .. tostring(k)) end",
    "return function(t, k) unloadFont() return 1 end",
    "return function(...) return ... end",
    "return function() return moveCamera(1, 2, 0, 0), restoreCamera() end",
    "return function() local x = {} for i = 1, 200 do x[i] = string.rep('y', i) end end",
    "return function() playVideo('intro.y4m') end",
    "return function() setmetatable({}, {__gc = function() playVideo('v.y4m') end}) end",
    // Collectors that chain or switch state while their state closes (the
    // next script starts with luaExec's own text as its path).
    "return function() setmetatable({}, {__gc = function() loadScript(string.rep('p', 5000)) end}) end",
    "return function() setmetatable({}, {__gc = function() loadScript('b.lua') setGameState(3) end}) end",
    // Paths holding a NUL byte.
    "return function() loadAnimationUI('anim\\0', 'walk') end",
    "return function() playSfx('sfx.wav\\0.mp3') loadTexture('img.png\\0') end",
};

// A path far longer than any file name.
const std::string longPath(5000, 'p');

constexpr int POOL_SIZE = 32;

// EMAKI_FUZZ_TRACE=1 prints each step to standard error, for reading a
// failing input.
const bool tracing = std::getenv("EMAKI_FUZZ_TRACE") != nullptr;

template <typename... Args>
void trace(const Args &...args)
{
    if (!tracing) return;
    std::string line;
    ((line += args), ...);
    std::fprintf(stderr, "step: %s\n", line.c_str());
}

std::string describe(lua_State *L, int index)
{
    if (!tracing) return {};
    size_t len = 0;
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        const char *text = lua_tolstring(L, index, &len);
        return len > 40 ? "string(" + std::to_string(len) + " bytes)" : "\"" + std::string(text, len) + "\"";
    }
    case LUA_TNUMBER:
        if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
        return std::to_string(lua_tonumber(L, index));
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNIL: return "nil";
    case LUA_TTABLE: return lua_getmetatable(L, index) ? (lua_pop(L, 1), "table+mt") : "table";
    default: return luaL_typename(L, index);
    }
}

//----------------------------------------------------------------------------
// Arguments
//----------------------------------------------------------------------------

// The driver's own Lua work runs in protected calls too (any allocation may
// run a collector that raises), so it keeps no C++ object with a destructor
// alive across a Lua call: byte strings go through this buffer.
struct Run {
    FuzzedDataProvider &in;
    int poolRef = LUA_NOREF;   // registry table of values from earlier calls
    int poolNext = 0;
    std::string bytes;
};

// Runs fn(L) in protected mode; false when it raised.
template <typename Fn>
bool protect(lua_State *L, Fn &fn)
{
    lua_pushcfunction(L, [](lua_State *state) {
        Fn *body = static_cast<Fn *>(lua_touserdata(state, 1));
        lua_settop(state, 0);
        (*body)(state);
        return 0;
    });
    lua_pushlightuserdata(L, &fn);
    if (lua_pcall(L, 1, 0, 0) == LUA_OK) return true;
    lua_pop(L, 1);
    return false;
}

const char *snippet(size_t which) { return snippets[which % std::size(snippets)]; }

void pushSnippet(lua_State *L, size_t which)
{
    if (luaL_loadstring(L, snippet(which)) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

void pushString(lua_State *L, Run &run)
{
    FuzzedDataProvider &in = run.in;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        size_t which = in.ConsumeIntegralInRange<size_t>(0, std::size(paths));
        if (which < std::size(paths)) lua_pushstring(L, paths[which]);
        else lua_pushlstring(L, longPath.data(), longPath.size());
        break;
    }
    case 1:
        run.bytes = in.ConsumeRandomLengthString(64);
        lua_pushlstring(L, run.bytes.data(), run.bytes.size());
        break;
    case 2: {
        // Huge: a repeated unit (with NUL and UTF-8 bytes if the input has
        // them), up to 64 KiB, now and then a megabyte.
        run.bytes = in.ConsumeRandomLengthString(8);
        if (run.bytes.empty()) run.bytes = "w ";
        int power = in.ConsumeIntegralInRange<int>(10, 40);
        size_t total = size_t(1) << (power > 16 ? (power == 40 ? 20 : 10) : power);
        while (run.bytes.size() < total) run.bytes.append(run.bytes);
        run.bytes.resize(total);
        lua_pushlstring(L, run.bytes.data(), run.bytes.size());
        break;
    }
    default: lua_pushliteral(L, ""); break;
    }
}

void pushArgument(lua_State *L, Run &run, int depth);

void pushTable(lua_State *L, Run &run, int depth)
{
    FuzzedDataProvider &in = run.in;
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: lua_newtable(L); break;
    case 1: {
        // A list: pages, choices; now and then ten thousand of them.
        int count = in.ConsumeIntegralInRange<int>(0, 15);
        if (count > 6) count = count == 15 ? 10000 : count - 6;
        lua_createtable(L, count, 0);
        for (int i = 1; i <= count; i++) {
            if (count > 100) lua_pushfstring(L, "[N%d] page %d", i % 7, i);
            else if (depth < 2) pushArgument(L, run, depth + 1);
            else lua_pushinteger(L, i);
            lua_rawseti(L, -2, i);
        }
        break;
    }
    case 2: {
        // A colour table with fields of any kind.
        lua_newtable(L);
        for (const char *field : {"r", "g", "b", "a"}) {
            if (in.ConsumeBool()) continue;
            if (depth < 2) pushArgument(L, run, depth + 1);
            else lua_pushinteger(L, integerEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(integerEdges) - 1)]);
            lua_setfield(L, -2, field);
        }
        break;
    }
    default: {
        // A table with a metatable: __index and __len functions, and a
        // collector that calls the engine whenever the collector runs.
        lua_newtable(L);
        lua_newtable(L);
        pushSnippet(L, in.ConsumeIntegral<uint8_t>());
        lua_setfield(L, -2, "__index");
        if (in.ConsumeBool()) {
            pushSnippet(L, in.ConsumeIntegral<uint8_t>());
            lua_setfield(L, -2, "__len");
        }
        if (in.ConsumeBool()) {
            pushSnippet(L, in.ConsumeIntegral<uint8_t>());
            lua_setfield(L, -2, "__gc");
        }
        lua_setmetatable(L, -2);
        break;
    }
    }
}

void pushArgument(lua_State *L, Run &run, int depth)
{
    FuzzedDataProvider &in = run.in;
    luaL_checkstack(L, 8, "fuzz arguments");
    switch (in.ConsumeIntegralInRange<int>(0, 12)) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, in.ConsumeBool()); break;
    case 2: lua_pushinteger(L, integerEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(integerEdges) - 1)]); break;
    case 3: lua_pushinteger(L, in.ConsumeIntegralInRange<lua_Integer>(-3, 300)); break;
    case 4: lua_pushnumber(L, floatEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(floatEdges) - 1)]); break;
    case 5: lua_pushnumber(L, in.ConsumeFloatingPoint<double>()); break;
    case 6:
    case 7: pushString(L, run); break;
    case 8: pushTable(L, run, depth); break;
    case 9: pushSnippet(L, in.ConsumeIntegral<uint8_t>()); break;
    case 10:
        // Userdata of the wrong kind: a file handle, a bare block, a light one.
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: lua_getglobal(L, "io"); lua_getfield(L, -1, "stdout"); lua_remove(L, -2); break;
        case 1: lua_newuserdata(L, in.ConsumeIntegralInRange<size_t>(0, 64)); break;
        default: lua_pushlightuserdata(L, &run); break;
        }
        break;
    default:
        // A value an earlier call returned (texture objects above all).
        lua_rawgeti(L, LUA_REGISTRYINDEX, run.poolRef);
        lua_rawgeti(L, -1, in.ConsumeIntegralInRange<int>(1, POOL_SIZE));
        lua_remove(L, -2);
        break;
    }
}

//----------------------------------------------------------------------------
// Steps
//----------------------------------------------------------------------------

void newPool(lua_State *L, Run &run)
{
    auto body = [&](lua_State *state) {
        lua_newtable(state);
        run.poolRef = luaL_ref(state, LUA_REGISTRYINDEX);
    };
    run.poolRef = LUA_NOREF;
    run.poolNext = 0;
    protect(L, body);
}

void callFunction(lua_State *L, Run &run)
{
    FuzzedDataProvider &in = run.in;
    if (run.poolRef == LUA_NOREF) return;
    const char *name = functionNames[in.ConsumeIntegralInRange<size_t>(0, std::size(functionNames) - 1)];
    int count = in.ConsumeIntegralInRange<int>(0, 7);
    auto body = [&](lua_State *state) {
        lua_getglobal(state, name);
        for (int i = 0; i < count; i++) pushArgument(state, run, 0);
        if (tracing) {
            std::string args;
            for (int i = 2; i <= count + 1; i++) args += (i > 2 ? ", " : "") + describe(state, i);
            trace(name, "(", args, ")");
        }
        if (lua_pcall(state, count, LUA_MULTRET, 0) != LUA_OK) {
            trace("  error: ", describe(state, -1));
            return;
        }
        // Keep what came back for later calls.
        int results = lua_gettop(state);
        lua_rawgeti(state, LUA_REGISTRYINDEX, run.poolRef);
        for (int i = 1; i <= results; i++) {
            lua_pushvalue(state, i);
            lua_rawseti(state, -2, run.poolNext % POOL_SIZE + 1);
            run.poolNext++;
        }
    };
    protect(L, body);
}

// A full collection, protected: an error raised by a __gc metamethod
// propagates out of lua_gc.
void collectGarbage(lua_State *L)
{
    lua_pushcfunction(L, [](lua_State *state) { return lua_gc(state, LUA_GCCOLLECT, 0); });
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
}

void setHook(lua_State *L, Run &run)
{
    size_t which = run.in.ConsumeIntegral<uint8_t>();
    auto body = [&](lua_State *state) {
        trace("hook ", snippet(which));
        pushSnippet(state, which);
        lua_setglobal(state, "hook");
    };
    protect(L, body);
}

//----------------------------------------------------------------------------
// Video
//----------------------------------------------------------------------------

// The player's loop reads the player's state once a pass; each read plays one
// step the input picks: libVLC's output fixing a format (edge sizes among
// them), a frame, the end or error event, a state change, Enter, a click or a
// close request. By the eighth read the video has ended, so every call returns.
FuzzedDataProvider *videoInput = nullptr;
unsigned videoPitch = 0, videoLines = 0;

void videoPoll(int poll)
{
    static const unsigned sizes[][2] = {
        {0, 0}, {0, 48}, {64, 0}, {1, 1}, {3, 5}, {64, 48}, {1920, 1080}, {16384, 1}, {1, 16384},
        {16385, 2}, {2, 16385}, {65536, 65536}, {0x80000000u, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    fakevlc::State &v = fakevlc::state();
    FuzzedDataProvider &in = *videoInput;
    if (poll == 1) {
        v.playerState = libvlc_Playing;
        videoPitch = videoLines = 0;
    }
    if (poll >= 8 || in.remaining_bytes() == 0) {
        v.playerState = libvlc_Ended;
        return;
    }
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
    case 1: {
        const unsigned *size = sizes[in.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
        unsigned width = size[0], height = size[1], pitch = 0, lines = 0;
        unsigned accepted = fakevlc::openOutput(width, height, nullptr, &pitch, &lines);
        trace("  video format ", std::to_string(size[0]), "x", std::to_string(size[1]),
              accepted ? " accepted" : " refused");
        // Frames are written with the pitch and lines the engine asked for.
        if (accepted) videoPitch = pitch, videoLines = lines;
        break;
    }
    case 2:
    case 3: fakevlc::deliverFrame(in.ConsumeIntegral<uint8_t>(), videoPitch, videoLines); break;
    case 4: fakevlc::fireEvent(libvlc_MediaPlayerEndReached); break;
    case 5: fakevlc::fireEvent(libvlc_MediaPlayerEncounteredError); break;
    case 6: v.playerState = in.ConsumeBool() ? libvlc_Ended : libvlc_Error; break;
    case 7: fake::state().keysPressed.insert(257); break;
    case 8: fake::state().mousePressed.insert(0); break;
    default: fake::state().shouldClose = true; break;
    }
}

void scriptInput(FuzzedDataProvider &in)
{
    fake::State &s = fake::state();
    s.shouldClose = false;
    s.keysPressed.clear();
    s.keysDown.clear();
    s.mousePressed.clear();
    uint8_t keys = in.ConsumeIntegral<uint8_t>();
    if (keys & 1) s.keysPressed.insert(257);   // Enter
    if (keys & 2) s.mousePressed.insert(0);
    if (keys & 4) s.keysDown.insert(341);      // Control
    if (keys & 8) s.keysPressed.insert(264);   // Down
    if (keys & 16) s.keysPressed.insert(265);  // Up
    if (keys & 32) s.keysPressed.insert(300);  // F11
    if (keys & 64) s.keysPressed.insert(32);
    s.mouse = Vector2{static_cast<float>(in.ConsumeIntegralInRange<int>(-10, 1300)),
                      static_cast<float>(in.ConsumeIntegralInRange<int>(-10, 730))};
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: s.frameTime = 1e-30f; break;
    case 1: s.frameTime = 0.5f; break;
    default: s.frameTime = 1.0f / 60.0f; break;
    }
    s.time += s.frameTime;
    // Now and then libVLC fails to start, to open the media or to make a player.
    fakevlc::State &v = fakevlc::state();
    uint8_t failure = in.ConsumeIntegralInRange<uint8_t>(0, 15);
    v.failNew = failure == 1;
    v.failMedia = failure == 2;
    v.failPlayer = failure == 3;
}

// A game frame as the game phase runs it, with the reload first.
void gameStep(Run &run)
{
    scriptInput(run.in);
    trace("frame", luaReload ? " (reload " + luaExec + ")" : "");
    if (luaReload) {
        resetAllScriptValues();
        // A failed load stops a real engine; here the run goes on in the new
        // state, which still has every function.
        luaInit(luaExec.c_str());
        luaReload = false;
        newPool(L, run);
    }
    gameFrame();
    fake::state().calls.clear();
}

// The menu phase: the menu script runs its frames until it leaves state 1,
// then the menu music is released and the game script is loaded next.
void menuStep(Run &run)
{
    systemSettings.menuScriptPath = run.in.ConsumeBool() ? "menu.lua" : "bad.lua";
    fake::state().shouldClose = false;
    currentGameState = GAME_STATE_MENU;
    showMainMenu();
    luaExec = "a.lua";
    luaReload = true;
    currentGameState = GAME_STATE_GAME;
    gameStep(run);
}

//----------------------------------------------------------------------------
// Set-up and the final balance
//----------------------------------------------------------------------------

void makeGameFolder()
{
    const std::string &dir = fuzzsupport::scratchDir();
    if (chdir(dir.c_str()) != 0) std::abort();
    mkdir("anim", 0755);
    for (const char *name : {"img.png", "broken.png", "font.ttf", "music.ogg", "sfx.wav", "anim/walk-001.png",
                             "anim/walk-002.png", "anim/walk-003.png"})
        fuzzsupport::writeScratchFile(name, "x");
    // The hook is read raw: strict mode makes an unset global an error.
    fuzzsupport::writeScratchFile("a.lua", "n = 0\n"
                                           "function EventLoop()\n"
                                           "  n = n + 1\n"
                                           "  local hook = rawget(_G, 'hook')\n"
                                           "  if hook then hook() end\n"
                                           "  drawText('frame ' .. n, 10, 10)\n"
                                           "  if isDialogExecuted() then getAnswerValue() end\n"
                                           "end\n");
    fuzzsupport::writeScratchFile("b.lua", "local t = loadTexture('img.png')\n"
                                           "loadBackground('img.png', 0) drawBackground(640, 360, 1, 0)\n"
                                           "function EventLoop() drawTexture(t, 1, 2) end\n");
    fuzzsupport::writeScratchFile("bad.lua", "function EventLoop( end\n");
    fuzzsupport::writeScratchFile("menu.lua", "loadMusic('music.ogg') playMusic()\n"
                                              "function EventLoop() setGameState(2) end\n");
    // The stand-in loads any path; these it refuses, as raylib does bad files.
    fake::state().failLoads = {"broken.png", "missing.png", "anim", "nope.lua", "", "/", "."};
}

void resetRun()
{
    std::set<std::string> failLoads = fake::state().failLoads;
    fake::reset();
    fake::state().failLoads = failLoads;
    fakevlc::reset();
    fakevlc::state().onPoll = videoPoll;
    resetEngineGlobals();
}

void checkBalance()
{
    const fake::State &s = fake::state();
    std::string detail;
    for (const std::string &line : s.badReleaseLog) detail += " [" + line + "]";
    check(s.badReleases == 0, "a resource was released twice or never loaded:" + detail);
    check(s.liveTextures.empty(), std::to_string(s.liveTextures.size()) + " texture(s) never released (first id " +
                                      std::to_string(s.liveTextures.empty() ? 0 : *s.liveTextures.begin()) + ")");
    check(s.liveMusic.empty(), "a music stream was never released");
    check(s.liveSounds.empty(), std::to_string(s.liveSounds.size()) + " sound(s) never released");
    const fakevlc::State &v = fakevlc::state();
    check(v.liveInstances == 0 && v.liveMedia == 0 && v.livePlayers == 0,
          "libVLC objects left: " + std::to_string(v.liveInstances) + " instance(s), " +
              std::to_string(v.liveMedia) + " media, " + std::to_string(v.livePlayers) + " player(s)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::quietConsole();
    makeGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Run run{in, LUA_NOREF, 0, {}};
    videoInput = &in;
    resetRun();

    // Start-up as the engine does it: font, audio, dialog images, game script.
    InitAudioDevice();
    textFont = LoadFont("font.ttf");
    circle = LoadTexture("img.png");
    dialogBackgroundTex = LoadTexture("img.png");
    currentGameState = GAME_STATE_GAME;
    luaExec = "a.lua";
    luaReload = true;
    gameStep(run);

    for (int step = 0; step < 400 && in.remaining_bytes() > 0; step++) {
        switch (in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
        case 1: gameStep(run); break;
        case 2: setHook(L, run); break;
        case 3: {
            size_t which = in.ConsumeIntegralInRange<size_t>(0, std::size(paths));
            luaExec = which < std::size(paths) ? std::string(paths[which]) : longPath;
            luaReload = true;
            trace("loadScript from the engine: ", luaExec);
            break;
        }
        case 4:
            trace("collect");
            collectGarbage(L);
            break;
        case 5:
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                trace("menu phase");
                menuStep(run);
            } else {
                trace("menu frame");
                menuFrame();
            }
            fake::state().calls.clear();
            break;
        default: callFunction(L, run); break;
        }
        fake::state().calls.clear();
    }

    shutDownEngine();
    checkBalance();
    return 0;
}
