// The backlog screen with 500 pages of prose (one to three lines each, every
// fourth with a voice and its mark), drawn as one game frame draws it: the
// first draw wraps the pages it reaches, the ones after reuse the wrap.
// BM_BacklogScreen is a frame at the newest page, BM_BacklogScreenScrolled
// one scrolled to the oldest, BM_BacklogScreenFrame the whole frame's step
// (input, the voice asked for, the draw). The stand-in records every draw;
// the records are dropped after each frame. The goal: under 1 ms a frame.
#include "player/backlog.h"
#include "player/playersettings.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void fill(size_t pages)
{
    fake::reset();
    resetBacklog();
    systemSettings.screenWidth = 1280;
    systemSettings.screenHeight = 720;
    scale = 1.0f;
    dialogBackgroundTex = fake::newTexture(96, 96);
    textFont = LoadFont("font.ttf");
    static const char *const words[] = {"the", "lantern", "flickered", "as", "Mia", "stepped", "into", "a",
                                        "corridor", "nobody", "had", "walked", "in", "years,", "listening"};
    for (size_t i = 0; i < pages; ++i) {
        std::string page = i % 3 ? "[Mia] " : "";
        for (size_t w = 0; w < 8 + (i % 40); ++w) {
            page += words[(i * 7 + w) % (sizeof words / sizeof *words)];
            page += ' ';
        }
        addBacklogPage(page, i % 4 ? std::string() : "voice/" + std::to_string(i) + ".ogg");
    }
    showBacklog();
}

void BM_BacklogScreen(benchmark::State &state)
{
    fill(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        drawBacklogScreen();
        fake::state().calls.clear();
    }
}

void BM_BacklogScreenScrolled(benchmark::State &state)
{
    fill(static_cast<size_t>(state.range(0)));
    // Page Up until the oldest page shows.
    for (int i = 0; i < 2000; ++i) {
        fake::state().keysPressed = {KEY_PAGE_UP};
        backlogScreenFrame();
        fake::state().calls.clear();
    }
    fake::state().keysPressed.clear();
    for (auto _ : state) {
        drawBacklogScreen();
        fake::state().calls.clear();
    }
}

void BM_BacklogScreenFrame(benchmark::State &state)
{
    fill(static_cast<size_t>(state.range(0)));
    fake::state().mouse = {640, 360};
    for (auto _ : state) {
        backlogScreenFrame();
        fake::state().calls.clear();
    }
}

} // namespace

BENCHMARK(BM_BacklogScreen)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BacklogScreenScrolled)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BacklogScreenFrame)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
