// Engine work outside the frame: reading the settings file and writing one
// console log line. Standard output goes to /dev/null while they run, so the
// figures are the engine's formatting and the write itself, not a terminal.
#include "quiet_stdout.h"
#include "system/abstraction.h"
#include "system/config.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The benchmark scene's settings file, in a temporary folder.
std::string writeSettings()
{
    char dir[] = "/tmp/emaki-settings-bench.XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    std::string path = std::string(dir) + "/settings.conf";
    std::ofstream(path) << "SCRIPT: game.lua\n"
                           "MENU_SCRIPT: menu.lua\n"
                           "TITLE: Emaki benchmark scene\n"
                           "ICON:\n"
                           "DIALOG_END_INDICATOR: indicator.png\n"
                           "DIALOG_BOX: panel.png\n"
                           "FALLBACK_FONT: /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
                           "DEV_SCREEN_WIDTH: 1920\n"
                           "DEV_SCREEN_HEIGHT: 1080\n"
                           "SCREEN_WIDTH: 1280\n"
                           "SCREEN_HEIGHT: 720\n"
                           "DEFAULT_FULLSCREEN: false\n";
    return path;
}

void BM_SettingsParse(benchmark::State &state)
{
    std::string path = writeSettings();
    QuietStdout quiet;
    for (auto _ : state) benchmark::DoNotOptimize(loadSettingsFromConfigFile(path));
    std::remove(path.c_str());
    std::remove(path.substr(0, path.rfind('/')).c_str());
}

void BM_LogLineText(benchmark::State &state)
{
    QuietStdout quiet;
    for (auto _ : state) debugWriteln("Executing next Lua file: ", "game.lua");
}

void BM_LogLineFloat(benchmark::State &state)
{
    QuietStdout quiet;
    float value = 2.0f / 3.0f;
    for (auto _ : state) debugWriteln("scale: ", value);
}

// The longest line the engine writes often: a layer slot, as drawBackground logs it.
void BM_LogLineSlot(benchmark::State &state)
{
    QuietStdout quiet;
    TextureEngine slot;
    slot.drawTexture = true;
    slot.width = 1920.0f;
    slot.height = 1080.0f;
    slot.x = 640.0f;
    slot.y = 360.0f;
    slot.scale = 2.0f / 3.0f;
    slot.texture = Texture{7, 1920, 1080, 1, 4};
    for (auto _ : state) debugWriteln(slot);
}

} // namespace

BENCHMARK(BM_SettingsParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogLineText);
BENCHMARK(BM_LogLineFloat);
BENCHMARK(BM_LogLineSlot);

BENCHMARK_MAIN();
