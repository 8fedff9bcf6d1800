// Per-frame engine work outside the dialog box: the layer fade-and-draw step
// over 64 shown slots, and a script EventLoop that makes 1,000 drawTexture
// calls.
//
// The recording raylib stand-in stores every draw call it receives (a name
// and a vector of arguments), which costs more than the engine's own work
// around it. Each engine benchmark therefore has a twin that makes the same
// stand-in calls directly: the engine's share is the difference between the
// two. The records are dropped after every frame.
#include "quiet_stdout.h"
#include "graphics/layers.h"
#include "scripts/lua.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int LAYER_SLOTS = 64;
constexpr int SCRIPT_DRAWS = 1000;

//----------------------------------------------------------------------------
// Layers
//----------------------------------------------------------------------------

// 64 character slots, all shown and fully faded in, each with its texture.
void setUpShownSlots()
{
    fake::reset();
    scale = 2.0f / 3.0f;
    characterTextures.assign(LAYER_SLOTS, TextureEngine{});
    for (int i = 0; i < LAYER_SLOTS; ++i) {
        TextureEngine &slot = characterTextures[static_cast<size_t>(i)];
        slot.texture = fake::newTexture(600, 900);
        slot.width = 600.0f;
        slot.height = 900.0f;
        slot.x = static_cast<float>(20 * i);
        slot.y = 420.0f;
        slot.scale = scale;
        slot.drawTexture = true;
        slot.alpha = 1.0f;
    }
}

void BM_TexturesLogic64Shown(benchmark::State &state)
{
    setUpShownSlots();
    for (auto _ : state) {
        texturesLogic(characterTextures);
        fake::state().calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * LAYER_SLOTS);
    characterTextures.clear();
}

// The same 64 slots half-way through a fade in: the fade arithmetic runs too.
void BM_TexturesLogic64Fading(benchmark::State &state)
{
    setUpShownSlots();
    for (auto _ : state) {
        for (TextureEngine &slot : characterTextures) slot.alpha = 0.5f;
        texturesLogic(characterTextures);
        fake::state().calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * LAYER_SLOTS);
    characterTextures.clear();
}

// Twin: the 64 stand-in draw calls alone.
void BM_StandInDrawTextureEx64(benchmark::State &state)
{
    setUpShownSlots();
    for (auto _ : state) {
        for (const TextureEngine &slot : characterTextures)
            DrawTextureEx(slot.texture, Vector2{slot.x, slot.y}, 0.0f, slot.scale, Color{255, 255, 255, 255});
        fake::state().calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * LAYER_SLOTS);
    characterTextures.clear();
}

//----------------------------------------------------------------------------
// Script drawing
//----------------------------------------------------------------------------

// A state like the script host makes, running a script whose EventLoop draws
// one texture object 1,000 times, plain or with a colour table.
void setUpScript(const char *eventLoop)
{
    fake::reset();
    scale = 2.0f / 3.0f;
    QuietStdout quiet;
    luaClose();
    L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loader(L);
    std::string chunk = "tex = loadTexture('sprite.png')\n"
                        "red = {r = 255, g = 0, b = 0, a = 255}\n";
    chunk += eventLoop;
    if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
        std::fprintf(stderr, "bench script failed: %s\n", lua_tostring(L, -1));
        std::abort();
    }
}

void runEventLoops(benchmark::State &state)
{
    for (auto _ : state) {
        luaEventLoop();
        fake::state().calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * SCRIPT_DRAWS);
    QuietStdout quiet;
    luaClose();
}

void BM_ScriptDrawTexture1000(benchmark::State &state)
{
    setUpScript("function EventLoop() for i = 1, 1000 do drawTexture(tex, i, 20) end end");
    runEventLoops(state);
}

void BM_ScriptDrawTexture1000Tinted(benchmark::State &state)
{
    setUpScript("function EventLoop() for i = 1, 1000 do drawTexture(tex, i, 20, red) end end");
    runEventLoops(state);
}

// The loop and the calls without any engine function: what Lua itself costs.
void BM_ScriptEmptyCalls1000(benchmark::State &state)
{
    setUpScript("local function f() end\n"
                "function EventLoop() for i = 1, 1000 do f(tex, i, 20) end end");
    runEventLoops(state);
}

// Twin: the 1,000 stand-in draw calls alone.
void BM_StandInDrawTextureEx1000(benchmark::State &state)
{
    fake::reset();
    Texture texture = fake::newTexture(100, 100);
    for (auto _ : state) {
        for (int i = 1; i <= SCRIPT_DRAWS; ++i)
            DrawTextureEx(texture, Vector2{static_cast<float>(i), 20.0f}, 0.0f, 2.0f / 3.0f, Color{255, 255, 255, 255});
        fake::state().calls.clear();
    }
    state.SetItemsProcessed(state.iterations() * SCRIPT_DRAWS);
}

} // namespace

BENCHMARK(BM_TexturesLogic64Shown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TexturesLogic64Fading)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandInDrawTextureEx64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptDrawTexture1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptDrawTexture1000Tinted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptEmptyCalls1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandInDrawTextureEx1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
