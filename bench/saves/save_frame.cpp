// What a save costs the frame it is made in, with the real raylib: the scene
// of a game (a 1280 x 720 background, two characters, an open dialog) and
// 64 KiB of values. BM_SaveMainThread is the main thread's part: the state
// taken (saveGame) and the frame read back from the GPU and handed to the
// writer thread (savesFrameEnd); the writer's shrink, PNG encode and atomic
// write run beside it and are waited for outside the timing.
// BM_SaveWriterThread is the writer's part alone, for reference. One frame at
// 60 frames a second is 16.7 ms.
//
// Needs a display (raylib opens a hidden window for the GL context):
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/save_frame_bench
#include "graphics/layers.h"
#include "player/lasting.h"
#include "player/saves.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

Texture background, character;

void openScene()
{
    static bool open = false;
    if (open) return;
    open = true;
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(1280, 720, "save frame");
    scale = 1.0f;
    Image sky = GenImageGradientLinear(1280, 720, 45, Color{40, 60, 120, 255}, Color{230, 160, 90, 255});
    background = LoadTextureFromImage(sky);
    UnloadImage(sky);
    Image mia = GenImageChecked(300, 600, 20, 20, Color{220, 120, 80, 255}, Color{90, 40, 30, 255});
    character = LoadTextureFromImage(mia);
    UnloadImage(mia);

    char folder[] = "/tmp/emaki-save-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("XDG_DATA_HOME", folder, 1);
    systemSettings.windowTitle = "Save bench";
    currentGameState = GAME_STATE_GAME;
    luaExec = "chapter.lua";
    backgroundTextures.resize(1);
    backgroundTextures[0].texture = background;
    backgroundTextures[0].source = "bg.png";
    characterTextures.resize(2);
    for (TextureEngine &slot : characterTextures) {
        slot.texture = character;
        slot.source = "mia.png";
    }
    LastingValue pad;
    pad.kind = LastingValue::Text;
    pad.text.assign(64 * 1024, 'x');
    lastingValues(LastingSet::Playthrough)["pad"] = pad;
    showDialog = true;
    messageGlobal = {"[Mia] The lamp is out again.", "Up the stairs, or wait for dawn?"};
    choices = {"Climb now", "Wait"};
}

void drawScene()
{
    BeginDrawing();
    ClearBackground(BLACK);
    DrawTexture(background, 0, 0, WHITE);
    DrawTexture(character, 200, 100, WHITE);
    DrawTexture(character, 800, 100, WHITE);
    DrawRectangle(10, 520, 1260, 190, Color{40, 40, 90, 230});
    DrawText("The lamp is out again.", 40, 560, 30, WHITE);
}

void BM_SaveMainThread(benchmark::State &state)
{
    openScene();
    for (auto _ : state) {
        drawScene();
        const auto start = std::chrono::steady_clock::now();
        std::string why;
        if (!saveGame("1", "lamp", why)) state.SkipWithError(why.c_str());
        savesFrameEnd();
        const auto end = std::chrono::steady_clock::now();
        EndDrawing();
        finishSaveWrites();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_SaveMainThread)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveWriterThread(benchmark::State &state)
{
    openScene();
    for (auto _ : state) {
        drawScene();
        std::string why;
        if (!saveGame("2", "lamp", why)) state.SkipWithError(why.c_str());
        savesFrameEnd();
        const auto start = std::chrono::steady_clock::now();
        finishSaveWrites();
        const auto end = std::chrono::steady_clock::now();
        EndDrawing();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_SaveWriterThread)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
