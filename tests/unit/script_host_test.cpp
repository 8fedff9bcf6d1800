#include "app/engine.h"
#include "author/check.h"
#include "resources/filecheck.h"
#include "scripts/textchunks.h"
#include "support/engine_fixture.h"
#include "support/fake_libvlc.h"
#include "system/watchdog.h"
#include "unit/alloc_failure.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ScriptHostTest : public EngineTest {
protected:
    int init(const std::string &path, std::vector<std::string> *lines = nullptr)
    {
        int result = -1;
        std::string out = captureStdout([&] { result = luaInit(path.c_str()); });
        if (lines) *lines = logLines(out);
        return result;
    }
    std::string fifo(const std::string &name)
    {
        const std::string path = dir() + name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    std::vector<std::string> eventLoop()
    {
        return logLines(captureStdout(luaEventLoop));
    }
};

TEST_F(ScriptHostTest, RegistersExactlyTheFiftyFunctions)
{
    lua_State *plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_pushglobaltable(plain);
    int before = 0;
    lua_pushnil(plain);
    while (lua_next(plain, -2)) { before++; lua_pop(plain, 1); }
    captureStdout([&] { luaL_loader(plain); });
    int after = 0;
    lua_pushnil(plain);
    while (lua_next(plain, -2)) { after++; lua_pop(plain, 1); }
    lua_close(plain);
    EXPECT_EQ(after - before, 50);

    openState();
    lua_getglobal(L, "setFont");
    lua_getglobal(L, "loadFont");
    EXPECT_EQ(lua_tocfunction(L, -1), lua_tocfunction(L, -2));
    EXPECT_TRUE(lua_rawequal(L, -1, -2)); // one function under two names
    lua_pop(L, 2);
}

TEST_F(ScriptHostTest, LoadsAScriptAndLogsInOrder)
{
    std::string path = file("ok.lua", "x = 1\nfunction EventLoop() x = x + 1 end\n");
    std::vector<std::string> lines;
    EXPECT_EQ(init(path, &lines), EXIT_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"loading Lua", "strict mode enabled", "Executing next Lua file: " + path}));
    EXPECT_TRUE(eventLoop().empty());
    EXPECT_EQ(run("assert(x == 2)"), "");
}

TEST_F(ScriptHostTest, ReportsEachKindOfFailure)
{
    struct Row {
        std::string path;
        int code;
        std::string lastLine;
    };
    std::vector<Row> rows = {
        {dir() + "missing.lua", EXIT_FILE_NOT_FOUND, "Script file not found! Exiting."},
        {"", EXIT_FILE_NOT_FOUND, "Script file not found! Exiting."},
        {file("syntax.lua", "function ("), EXIT_SCRIPT_ERROR, "Lua error: " + dir() + "syntax.lua:1: <name> expected near '('"},
        {file("raise.lua", "\n\nerror('boom')"), EXIT_SCRIPT_ERROR, "Lua error: " + dir() + "raise.lua:3: boom"},
        {file("table.lua", "error({})"), EXIT_SCRIPT_ERROR, "Lua error: "},
        {file("number.lua", "error(42)"), EXIT_SCRIPT_ERROR, "Lua error: 42"},
        {dir(), EXIT_SCRIPT_ERROR, ""},
        // Reading a FIFO would wait for a writer for ever.
        {fifo("pipe.lua"), EXIT_SCRIPT_ERROR, "Lua error: " + dir() + "pipe.lua: the script is not a regular file"},
    };
    for (const Row &row : rows) {
        std::vector<std::string> lines;
        EXPECT_EQ(init(row.path, &lines), row.code) << row.path;
        ASSERT_FALSE(lines.empty());
        if (!row.lastLine.empty()) EXPECT_EQ(lines.back(), row.lastLine) << row.path;
        else EXPECT_EQ(lines.back().rfind("Lua error: ", 0), 0u) << lines.back();
    }
}

TEST_F(ScriptHostTest, StrictGlobalsRaiseWithFileAndLine)
{
    std::string path = file("strict.lua", "local a = 1\nif undefinedThing == nil then end\n");
    std::vector<std::string> lines;
    EXPECT_EQ(init(path, &lines), EXIT_SCRIPT_ERROR);
    EXPECT_EQ(lines.back(), "Lua error: " + path + ":2: attempt to call undefined function: undefinedThing");
    // Assigning new globals and raw reads stay allowed.
    openState();
    EXPECT_EQ(run("newGlobal = 5; assert(newGlobal == 5); assert(rawget(_G, 'nothing') == nil)"), "");
}

TEST_F(ScriptHostTest, EventLoopFailuresAreLoggedEveryFrameWithoutGrowingTheStack)
{
    std::string path = file("raising.lua", "function EventLoop() error('again') end");
    ASSERT_EQ(init(path), EXIT_OK);
    int top = lua_gettop(L);
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_EQ(eventLoop(), std::vector<std::string>{"Error in EventLoop: " + path + ":1: again"});
        EXPECT_EQ(lua_gettop(L), top);
    }

    std::string none = file("none.lua", "x = 1");
    ASSERT_EQ(init(none), EXIT_OK);
    EXPECT_EQ(eventLoop(), std::vector<std::string>{"Error in EventLoop: attempt to call undefined function: EventLoop"});

    std::string notFunction = file("notfn.lua", "EventLoop = 5");
    ASSERT_EQ(init(notFunction), EXIT_OK);
    std::vector<std::string> lines = eventLoop();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error in EventLoop: attempt to call a number value", 0), 0u) << lines[0];
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptHostTest, GlobalsDoNotCarryOverToTheNextScript)
{
    ASSERT_EQ(init(file("one.lua", "carried = true function EventLoop() end")), EXIT_OK);
    std::vector<std::string> lines;
    EXPECT_EQ(init(file("two.lua", "local x = carried"), &lines), EXIT_SCRIPT_ERROR);
    EXPECT_NE(lines.back().find("attempt to call undefined function: carried"), std::string::npos);
}

TEST_F(ScriptHostTest, SetGameStateConversions)
{
    struct Row {
        const char *call;
        bool ok;
        int state;
    };
    Row rows[] = {
        {"setGameState(2)", true, 2},
        {"setGameState('3')", true, 3},
        {"setGameState(2.0)", true, 2},
        {"setGameState(2.5)", false, 1},
        {"setGameState(nil)", false, 1},
        {"setGameState()", false, 1},
        {"setGameState('two')", false, 1},
        {"setGameState(4294967298)", true, 2},  // the low 32 bits
        {"setGameState(-1)", true, -1},
    };
    for (const Row &row : rows) {
        currentGameState = 1;
        std::string error = run(row.call);
        EXPECT_EQ(error.empty(), row.ok) << row.call << ": " << error;
        if (!row.ok) {
            EXPECT_NE(error.find("bad argument #1 to 'setGameState'"), std::string::npos) << error;
        }
        EXPECT_EQ(currentGameState, row.state) << row.call;
    }
}

TEST_F(ScriptHostTest, LoadScriptSetsTheNextScriptAndTheLastCallWins)
{
    luaReload = false;
    EXPECT_EQ(run("loadScript('a.lua') loadScript('b.lua')"), "");
    EXPECT_EQ(luaExec, "b.lua");
    EXPECT_TRUE(luaReload);
    EXPECT_NE(run("loadScript({})").find("bad argument #1 to 'loadScript'"), std::string::npos);
}

// Closing a state runs the collectors of what is left in it, and a collector
// may call anything: a texture it loads would belong to an object whose own
// collector never runs, and a collection it starts could loop forever.
TEST_F(ScriptHostTest, CollectorsRunWhileAStateClosesNeitherLeakNorHang)
{
    std::string path = file("gc.lua",
                            "setmetatable({}, {__gc = function()\n"
                            "    collectgarbage()\n"
                            "    collectgarbage('step')\n"
                            "    kept = loadTexture('late.png')\n"
                            "end})\n"
                            "t = loadTexture('early.png')\n");
    size_t before = fake::state().liveTextures.size();
    ASSERT_EQ(init(path), EXIT_OK);
    EXPECT_EQ(fake::state().liveTextures.size(), before + 1);
    captureStdout(luaClose);
    EXPECT_EQ(fake::state().liveTextures.size(), before);
    EXPECT_EQ(fake::state().badReleases, 0);

    // While the state is current, collectgarbage is the library's own.
    openState();
    EXPECT_EQ(run("assert(collectgarbage('count') > 0) assert(collectgarbage() == 0)"), "");
}

// The game phase hands luaInit luaExec's own text. A collector of the state
// being closed that calls loadScript (with a path long enough to move the
// text) or setGameState steers nothing: the next script is the one asked for.
TEST_F(ScriptHostTest, CollectorsOfAClosingStateCannotChainOrSwitchState)
{
    ASSERT_EQ(init(file("router.lua", "setmetatable({}, {__gc = function()\n"
                                      "    loadScript(string.rep('p', 4096))\n"
                                      "    setGameState(1)\n"
                                      "end})\n")),
              EXIT_OK);
    luaExec = file("next.lua", "reached = true function EventLoop() end");
    const std::string next = luaExec;
    luaReload = false;
    currentGameState = GAME_STATE_GAME;
    std::vector<std::string> lines;
    EXPECT_EQ(init(luaExec, &lines), EXIT_OK);
    EXPECT_EQ(lines.back(), "Executing next Lua file: " + next);
    EXPECT_EQ(luaExec, next);
    EXPECT_FALSE(luaReload);
    EXPECT_EQ(currentGameState, GAME_STATE_GAME);
    EXPECT_EQ(run("assert(reached)"), "");
}

// Lua trusts precompiled chunks, and a damaged one crashes it: script files
// and the state's own loaders take Lua source text only.
TEST_F(ScriptHostTest, ScriptsAreLoadedAsTextOnly)
{
    openState();
    const std::string compiled = dir() + "compiled.lua", damaged = dir() + "damaged.lua";
    ASSERT_EQ(run("local code = string.dump(function() x = 1 end)\n"
                  "io.open('" + compiled + "', 'wb'):write(code):close()\n"
                  "io.open('" + damaged + "', 'wb'):write(code:sub(1, 20) .. string.rep('\\255', 40)):close()"),
              "");
    for (const std::string &path : {compiled, damaged}) {
        std::vector<std::string> lines;
        EXPECT_EQ(init(path, &lines), EXIT_SCRIPT_ERROR);
        EXPECT_EQ(lines.back(), "Lua error: " + path +
                                    ": a precompiled Lua chunk is refused; scripts are loaded as Lua source text only");
    }
    file("module.lua", "return 42");
    ASSERT_EQ(init(file("text.lua", "x = 1 function EventLoop() end")), EXIT_OK);
    EXPECT_EQ(run("local code = string.dump(function() end)\n"
                  "local f, message = load(code) assert(not f and message:find('binary chunk'), message)\n"
                  "f, message = load(code, 'c', 'b') assert(not f and message:find('binary chunk'), message)\n"
                  "f, message = loadfile('" + compiled + "', 'bt') assert(not f and message:find('binary chunk'))\n"
                  "assert(not pcall(dofile, '" + compiled + "'))\n"
                  "package.path = '" + dir() + "?.lua'\n"
                  "local ok, err = pcall(require, 'compiled') assert(not ok and err:find('binary chunk'), err)\n"
                  "assert(require('module') == 42)\n"
                  "assert(load('return 1 + 1')() == 2 and load('return y', 'c', 't', {y = 3})() == 3)\n"
                  "assert(dofile('" + dir() + "module.lua') == 42)"),
              "");
}

// A script call that runs Lua code past the limit is stopped with a line that
// names it, and the engine goes on; time spent in the engine's own functions
// (here a video whose every poll takes 20 ms) is not Lua time. Nothing a
// script can do takes the hook away or loops in C without looking at the clock.
// The script call limits are wall-clock limits: their tests wait them out.
class ScriptClockSlowTest : public ScriptHostTest {};

TEST_F(ScriptClockSlowTest, ScriptCallsThatRunLuaCodePastTheLimitAreStopped)
{
    struct LimitScope {
        double saved = scriptCallLimit;
        ~LimitScope() { scriptCallLimit = saved; }
    } limit;
    scriptCallLimit = 0.2;
    const std::string stopped = ": the script ran for 0.2 seconds without returning to the engine, the "
                                "limit for one call";
    struct Row {
        const char *name, *loop;
    };
    const Row rows[] = {
        {"plain loop", "while not isKeyDown(257) do end"},
        {"loop that draws", "while true do drawText('x', 0, 0) end"},
        {"loop that catches the error", "while true do pcall(function() while true do end end) end"},
        {"coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"metamethod called by the engine", "drawText('x', 0, 0, 20, setmetatable({}, {__index = function() "
                                             "while true do end end}))"},
        {"hook taken away", "pcall(debug.sethook) while true do end"},
        {"hook taken away in a coroutine", "coroutine.wrap(function() pcall(debug.sethook) while true do end end)()"},
        // Lua runs the handler of an error raised by a hook with hooks off.
        {"message handler that loops", "xpcall(function() while true do end end, function() while true do end end)"},
        {"table.move of 2^60 elements", "table.move({}, 1, 1 << 60, (1 << 60) + 1)"},
        {"table.move through metamethods", "local p = setmetatable({}, {__index = rawget, __newindex = rawset}) "
                                            "table.move(p, 1, 1 << 60, 2, p)"},
    };
    for (const Row &row : rows) {
        const std::string path = file("loop.lua", std::string("frames = 0\nfunction EventLoop()\n"
                                                             "  frames = frames + 1\n"
                                                             "  if frames == 1 then ") +
                                                     row.loop + " end\nend\n");
        ASSERT_EQ(init(path), EXIT_OK);
        std::vector<std::string> lines = eventLoop();
        ASSERT_EQ(lines.size(), 1u) << row.name;
        EXPECT_EQ(lines[0].rfind("Error in EventLoop: " + path + ":", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(stopped), std::string::npos) << lines[0];
        EXPECT_TRUE(eventLoop().empty()) << row.name; // the next call runs as usual
        EXPECT_EQ(run("assert(frames == 2)"), "") << row.name;
    }

    // A main chunk that never ends stops the script like any error in it.
    std::vector<std::string> lines;
    const std::string top = file("top.lua", "while true do end");
    EXPECT_EQ(init(top, &lines), EXIT_SCRIPT_ERROR);
    EXPECT_EQ(lines.back(), "Lua error: " + top + ":1" + stopped);

    // Waiting for the engine is not Lua time: 2 s of it, four times the
    // limit, around a little Lua code that a busy machine may still stretch.
    scriptCallLimit = 0.5;
    fakevlc::State &v = fakevlc::state();
    v.onPoll = [&](int poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        v.playerState = poll < 100 ? libvlc_Playing : libvlc_Ended;
    };
    ASSERT_EQ(init(file("video.lua", "function EventLoop() playVideo('intro.y4m') for i = 1, 100000 do end end")), EXIT_OK);
    for (const std::string &line : eventLoop()) EXPECT_EQ(line.find("Error in EventLoop"), std::string::npos) << line;
    EXPECT_GE(v.polls, 100);
}

// Loading files is not Lua time, but a call that keeps loading is stopped on
// the clock; a video is not counted there either, as the engine answers
// while it plays. Work that nothing can stop gently (a collector runs with
// hooks off) ends the engine with one line.
TEST_F(ScriptClockSlowTest, ScriptCallsAreBoundedOnTheClock)
{
    struct LimitScope {
        double lua = scriptCallLimit, wall = scriptCallWallLimit, end = scriptCallEndLimit;
        ~LimitScope()
        {
            scriptCallLimit = lua;
            scriptCallWallLimit = wall;
            scriptCallEndLimit = end;
            setWatchdogEnd(nullptr);
        }
    } limits;
    scriptCallLimit = 3600;
    scriptCallWallLimit = 0.3;
    scriptCallEndLimit = 3600;
    const std::string stopped = ": the script call took 0.3 seconds, files it loaded included, without returning to "
                                "the engine, the limit for one call";
    const std::string loads = file("loads.lua", "frames = 0\nfunction EventLoop()\n  frames = frames + 1\n"
                                                "  if frames == 1 then while true do loadTexture('x.png') end end\nend\n");
    ASSERT_EQ(init(loads), EXIT_OK);
    std::vector<std::string> lines = eventLoop();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Error in EventLoop: " + loads + ":4" + stopped, 0), 0u) << lines.back();
    EXPECT_TRUE(eventLoop().empty());

    fakevlc::State &v = fakevlc::state();
    v.onPoll = [&](int poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        v.playerState = poll < 40 ? libvlc_Playing : libvlc_Ended;
    };
    ASSERT_EQ(init(file("video.lua", "function EventLoop() playVideo('intro.y4m') end")), EXIT_OK);
    for (const std::string &line : eventLoop()) EXPECT_EQ(line.find("Error in EventLoop"), std::string::npos) << line;
    EXPECT_GE(v.polls, 40);

    static std::mutex endLock;
    static std::vector<std::string> ends;
    ends.clear();
    setWatchdogEnd([](const std::string &line) {
        std::lock_guard<std::mutex> hold(endLock);
        ends.push_back(line);
    });
    scriptCallEndLimit = 0.6;
    const std::string collector =
        file("collector.lua", "function EventLoop()\n"
                              "  setmetatable({}, {__gc = function() local t = os.clock() while os.clock() - t < 1.5 do end end})\n"
                              "  collectgarbage()\nend\n");
    ASSERT_EQ(init(collector), EXIT_OK);
    eventLoop();
    std::lock_guard<std::mutex> hold(endLock);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], watchdogEndLine(collector, 0.6));
    EXPECT_EQ(ends[0], "Lua error: " + collector + ": the script has not returned to the engine for 0.6 seconds and "
                       "cannot be stopped where it is (inside a library function such as a long pattern match, or a "
                       "collector); the engine ends");
}

// The library functions the engine guards give what Lua's own give.
TEST_F(ScriptHostTest, GuardedLibraryFunctionsBehaveAsLuasOwn)
{
    ASSERT_EQ(init(file("lib.lua", "function EventLoop() end")), EXIT_OK);
    EXPECT_EQ(run("local function fails(pattern, ...) local ok, e = pcall(...) "
                  "  assert(not ok and e:find(pattern, 1, true), tostring(e)) end\n"
                  // string.rep
                  "assert(string.rep('', math.maxinteger) == '' and ('' ):rep(math.maxinteger, '') == '')\n"
                  "assert(('ab'):rep(3) == 'ababab' and ('ab'):rep(3, ',') == 'ab,ab,ab' and ('x'):rep(0) == '')\n"
                  "assert(('x'):rep(-1, ',') == '' and ('x'):rep(1, ',') == 'x' and (''):rep(3, '-') == '--')\n"
                  "fails('resulting string too large', string.rep, 'x', math.maxinteger)\n"
                  "fails(\"bad argument #2 to 'string.rep'\", string.rep, 'x')\n"
                  "assert(not pcall(string.rep, 'x', 1.5))\n"
                  // table.move, both directions of an overlap, another table, proxies
                  "local t = table.move({1, 2, 3, 4, 5}, 1, 3, 3) assert(table.concat(t, ',') == '1,2,1,2,3')\n"
                  "t = table.move({1, 2, 3, 4, 5}, 2, 5, 1) assert(table.concat(t, ',') == '2,3,4,5,5')\n"
                  "local a, b = {1, 2, 3}, {} assert(table.move(a, 1, 3, 2, b) == b and b[2] == 1 and b[4] == 3)\n"
                  "assert(table.move(a, 3, 1, 1) == a)\n"
                  "local log = {} local p = setmetatable({}, {__index = function(_, k) return k * 10 end, "
                  "  __newindex = function(_, k, v) log[#log + 1] = k .. '=' .. v end})\n"
                  "table.move(p, 1, 2, 5, p) assert(table.concat(log, ' ') == '5=10 6=20')\n"
                  "fails('too many elements to move', table.move, {}, -1, math.maxinteger, 1)\n"
                  "fails('destination wrap around', table.move, {}, 1, 10, math.maxinteger)\n"
                  "fails('table expected, got number', table.move, 1, 1, 2, 1)\n"
                  "fails('table expected, got string', table.move, {}, 1, 2, 1, 'x')\n"
                  // xpcall: results, the handler, yields, a handler that is no function
                  "local ok, x, y = xpcall(function(u, v) return u + v, 'r' end, print, 1, 2) "
                  "assert(ok and x == 3 and y == 'r')\n"
                  "local ok2, m = xpcall(error, function(e) return 'handled ' .. e end, 'oops', 0) "
                  "assert(not ok2 and m == 'handled oops')\n"
                  "local co = coroutine.wrap(function() return xpcall(function() return coroutine.yield(1) + 1 end, "
                  "  print) end) assert(co() == 1) local ok3, v3 = co(41) assert(ok3 and v3 == 42)\n"
                  "fails(\"bad argument #2 to 'xpcall' (function expected, got no value)\", xpcall, print)\n"
                  // the hook stays the engine's
                  "fails('debug.sethook is not available', debug.sethook)\n"
                  "fails('debug.sethook is not available', debug.sethook, print, 'l')\n"
                  "assert(debug.gethook() == 'external hook')"),
              "");
}

// The system sees a path only up to a NUL byte: "anim\0" named a folder, so
// every frame "existed", and "silent.wav\0.mp3" skipped the WAV check. Every
// function that takes a path refuses one, before it changes anything.
TEST_F(ScriptHostTest, PathsHoldingANulByteAreRefusedByEveryFunctionThatTakesOne)
{
    struct Row {
        const char *call;
        const char *function;
        int argument;
    };
    const Row rows[] = {
        {"loadTexture('img.png\\0x')", "loadTexture", 1},
        {"loadFont('font.ttf\\0')", "loadFont", 1},
        {"setFont('font.ttf\\0')", "setFont", 1},
        {"loadMusic('music.ogg\\0')", "loadMusic", 1},
        {"playSfx('silent.wav\\0.mp3')", "playSfx", 1},
        {"playVideo('intro.y4m\\0')", "playVideo", 1},
        {"loadScript('next.lua\\0')", "loadScript", 1},
        {"loadBackground('bg.png\\0', 0)", "loadBackground", 1},
        {"loadCharacter('mia.png\\0', 0)", "loadCharacter", 1},
        {"setDialogBoxBackground('box.png\\0')", "setDialogBoxBackground", 1},
        {"setDialogEndIndicator('ring.png\\0')", "setDialogEndIndicator", 1},
        {"loadAnimationUI('anim\\0', 'walk')", "loadAnimationUI", 1},
        {"loadAnimationUI('anim', 'walk\\0')", "loadAnimationUI", 2},
    };
    const unsigned box = dialogBackgroundTex.id, ring = circle.id;
    fakevlc::reset();
    for (const Row &row : rows) {
        fake::state().calls.clear();
        luaReload = false;
        std::string error;
        std::string out = runCapture(row.call, &error);
        const std::string want = "bad argument #" + std::to_string(row.argument) + " to '" + row.function +
                                 "' (path holds a NUL byte)";
        EXPECT_NE(error.find(want), std::string::npos) << row.call << ": " << error;
        EXPECT_TRUE(logLines(out).empty()) << row.call << ": " << out;
        for (const fake::Call &call : fake::state().calls)
            EXPECT_NE(call.fn.rfind("Load", 0), 0u) << row.call << " called " << call.fn;
        EXPECT_FALSE(luaReload) << row.call;
    }
    EXPECT_EQ(dialogBackgroundTex.id, box);
    EXPECT_EQ(circle.id, ring);
    EXPECT_EQ(fakevlc::state().liveInstances + fakevlc::state().newArgs.size(), 0u);
}

// A script that allocates without end gets Lua's memory error at the budget
// instead of growing the engine until the system kills it, and its next frame
// runs as usual; all of its memory is counted and given back when it closes.
TEST_F(ScriptHostTest, RunawayScriptsStopAtTheMemoryBudgetAndGoOn)
{
    struct LimitScope {
        size_t saved = scriptMemoryLimit;
        double savedCall = scriptCallLimit;
        ~LimitScope()
        {
            scriptMemoryLimit = saved;
            scriptCallLimit = savedCall;
        }
    } limit;
    // Only the budget may stop these: filling it under a sanitizer on a busy
    // machine can take longer than the time limit of a call.
    scriptCallLimit = 3600.0;
    struct Row {
        const char *name, *body, *error;
        size_t budget; // a small one shows the memory error as well as the real one, in a fraction of the time
    };
    const Row rows[] = {
        {"doubling", "local s = 'x' while true do s = s .. s end", "not enough memory", size_t{16} << 20},
        {"table", "local t = {} for i = 1, math.maxinteger do t[i] = i end", "not enough memory", size_t{16} << 20},
        {"closures", "local t = {} while true do t[#t + 1] = function() return t end end", "not enough memory",
         size_t{16} << 20},
        // Lua's own stack limit comes first within the real budget.
        {"recursion", "local function f() return f() + 1 end f()", "stack overflow", size_t{128} << 20},
    };
    for (const Row &row : rows) {
        luaClose();
        scriptMemoryLimit = row.budget;
        std::string path = file(std::string(row.name) + ".lua",
                                std::string("frames = 0\nfunction EventLoop()\n    frames = frames + 1\n"
                                            "    if frames == 1 then ") + row.body + " end\nend\n");
        ASSERT_EQ(init(path), EXIT_OK) << row.name;
        std::vector<std::string> lines = eventLoop();
        ASSERT_EQ(lines.size(), 1u) << row.name;
        EXPECT_EQ(lines[0].rfind("Error in EventLoop: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(row.error), std::string::npos) << lines[0];
        EXPECT_TRUE(eventLoop().empty()) << row.name;
        EXPECT_EQ(run("assert(frames == 2)"), "") << row.name;
        EXPECT_LE(scriptMemoryInUse(), scriptMemoryLimit);
    }
    luaClose();
    EXPECT_EQ(scriptMemoryInUse(), 0u);

    // Not even a state, or not its libraries, fit: the script cannot run, as
    // for a script error.
    for (size_t tiny : {size_t{1}, size_t{8} << 10}) {
        luaClose();
        scriptMemoryLimit = tiny;
        std::vector<std::string> lines;
        EXPECT_EQ(init(file("any.lua", "function EventLoop() end"), &lines), EXIT_SCRIPT_ERROR) << tiny;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("Lua error: ", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find("memory"), std::string::npos) << lines.back();
    }
}

// std::bad_alloc from engine work never unwinds through Lua: each script
// function turns it into a Lua error naming the function, or logs it where a
// failure is only logged, and the state stays usable. Allocations of a
// megabyte or more fail here; each call needs one.
TEST_F(ScriptHostTest, OutOfMemoryInEngineCodeBecomesALuaErrorOrALogLine)
{
    run("big = string.rep('a', 2 << 20)");
    luaReload = false;
    struct Row {
        const char *call, *error, *line;
    };
    const Row rows[] = {
        {"loadScript(big)", "loadScript: out of memory", nullptr},
        {"drawText(big, 0, 0)", "drawText: out of memory", nullptr}, // no guard of its own
        {"playSfx(big)", nullptr, "std::bad_alloc"},
        {"playVideo(big)", nullptr, "std::bad_alloc"},
    };
    for (const Row &row : rows) {
        std::string error, out;
        {
            FailLargeAllocations fail(size_t{1} << 20);
            out = runCapture(row.call, &error);
            EXPECT_GT(fail.refused(), 0) << row.call;
        }
        if (row.error) {
            EXPECT_EQ(error, std::string("[string \"") + row.call + "\"]:1: " + row.error) << row.call;
        } else {
            EXPECT_EQ(error, "") << row.call;
            std::vector<std::string> lines = logLines(out);
            ASSERT_FALSE(lines.empty()) << row.call;
            EXPECT_EQ(lines.back(), row.line) << row.call;
        }
    }
    EXPECT_FALSE(luaReload);
    EXPECT_EQ(run("loadScript('next.lua')"), "");
    EXPECT_EQ(luaExec, "next.lua");
}

TEST(VersionCheck, ComparesTheWholeText)
{
    EXPECT_TRUE(raylibVersionMatches("5.5", "5.5"));
    EXPECT_FALSE(raylibVersionMatches("5.5.1", "5.5"));
    EXPECT_FALSE(raylibVersionMatches("5", "5.5"));
    EXPECT_FALSE(raylibVersionMatches(nullptr, "5.5"));
}

} // namespace

namespace {

// A sparse file of the size: no disk space, but every reader sees its bytes.
std::string sparseFile(const std::string &path, unsigned long long size)
{
    std::ofstream(path, std::ios::binary).close();
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
}

// Files read whole are bounded by what a real one can be: a 10 GB font
// ended --check and start-up in std::bad_alloc, a 10 GB script was read
// whole by --check and parsed for minutes by the engine. Each is refused
// unread, with the file named, wherever it is read.
TEST_F(ScriptHostTest, FilesLargerThanARealOneAreRefusedUnread)
{
    const std::string font = sparseFile(dir() + "huge.ttf", MAX_FONT_FILE_BYTES + 1);
    const std::string bmfont = sparseFile(dir() + "huge.fnt", MAX_FONT_FILE_BYTES + 1);
    for (const std::string &path : {font, bmfont}) {
        const FileCheck check = checkFontFile(path);
        EXPECT_EQ(check.verdict, FileVerdict::Refused) << path;
        EXPECT_EQ(check.reason, "it is larger than 64 MiB, more than any font holds");
    }
    sparseFile(dir() + "fits.ttf", MAX_FONT_FILE_BYTES); // read, and refused for what it holds
    EXPECT_EQ(checkFontFile(dir() + "fits.ttf").reason, "it is not a TrueType or OpenType font");

    const std::string script = sparseFile(dir() + "huge.lua", MAX_SCRIPT_FILE_BYTES + 1);
    const std::string tooLarge = "the script is larger than 128 MiB, more than the engine reads as a script";
    std::vector<std::string> lines;
    EXPECT_EQ(init(script, &lines), EXIT_SCRIPT_ERROR);
    EXPECT_EQ(lines.back(), "Lua error: " + script + ": " + tooLarge);
    EXPECT_EQ(scriptErrors.loadError, script + ": " + tooLarge);

    ASSERT_EQ(init(file("main.lua", "function EventLoop() end")), EXIT_OK);
    const std::string message = "cannot read " + script + ": " + tooLarge;
    EXPECT_EQ(run("local f, e = loadfile('" + script + "') assert(f == nil and e == '" + message + "', e)\n"
                  "local ok, e2 = pcall(dofile, '" + script + "') assert(not ok and e2:find('" + message +
                  "', 1, true), e2)\n"
                  "package.path = '" + dir() + "?.lua'\n"
                  "local ok3, e3 = pcall(require, 'huge') assert(not ok3 and e3:find(" +
                  "'" + message + "', 1, true), e3)"),
              "");

    // --check names both files.
    std::filesystem::create_directories(dir() + "game/conf");
    std::filesystem::rename(script, dir() + "game/huge.lua");
    std::filesystem::rename(font, dir() + "game/huge.ttf");
    const CheckReport report = checkGame(dir() + "game");
    std::vector<std::string> found;
    for (const CheckProblem &problem : report.problems)
        if (problem.file.rfind("huge.", 0) == 0) found.push_back(problem.file + ":" + std::to_string(problem.line) + ": " + problem.message);
    EXPECT_EQ(found, (std::vector<std::string>{"huge.lua:1: " + tooLarge,
                                               "huge.ttf:1: the engine refuses this font file: it is larger than 64 "
                                               "MiB, more than any font holds"}));
}

} // namespace
