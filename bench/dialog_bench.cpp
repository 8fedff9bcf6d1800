// One frame of the dialog box with a complete page of 100 B to 100 KB: the
// name split, the wrap of the whole page, every measurement and the draws.
//
// BM_DialogFrame measures with the stand-in's fixed-width MeasureTextEx, so it
// shows the engine's own work. BM_DialogFrameGlyphScan measures the way raylib
// does it (decode each character, look its glyph up by a linear search of the
// font's 95 glyphs), so it shows what measuring costs in the real program.
// The stand-in records every draw; the records are dropped after each frame.
// BM_DialogWrap is the word wrap alone, with the fixed-width measure.
// BM_DialogFrameFullScreen is a frame in a window three times the configured
// size, up to a page of 10 MB.
#include "dialogs/dialogbox.h"
#include "dialogs/dialogtext.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Words of 1 to 11 letters with a comma now and then: a page of prose.
std::string prosePage(size_t bytes)
{
    static const char *const words[] = {"the", "lantern", "flickered", "as", "Mia", "stepped", "into",
                                        "a", "corridor", "nobody", "had", "walked", "in", "years,",
                                        "listening", "for", "footsteps", "behind", "her."};
    std::string page = "[Mia] ";
    for (size_t i = 0; page.size() < bytes; ++i) {
        page += words[(i * 7) % (sizeof words / sizeof *words)];
        page += ' ';
    }
    page.resize(bytes);
    return page;
}

// raylib's measuring loop: per character, a linear search of the glyph table.
Vector2 glyphScanMeasure(Font, const char *text, float fontSize, float spacing)
{
    static int codepoints[95];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 95; ++i) codepoints[i] = 32 + i;
        ready = true;
    }
    float width = 0.0f;
    int count = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        int index = 0;
        for (int g = 0; g < 95; ++g)
            if (codepoints[g] == *p) {
                index = g;
                break;
            }
        width += fontSize / 2.0f + static_cast<float>(index & 1);
        ++count;
    }
    if (count > 0) width += static_cast<float>(count - 1) * spacing;
    return Vector2{width, fontSize};
}

void setUpDialog(size_t bytes)
{
    fake::reset();
    systemSettings.screenWidth = 1280;
    systemSettings.screenHeight = 720;
    scale = 1.0f;
    dialogBackgroundTex = fake::newTexture(96, 96);
    circle = fake::newTexture(64, 64);
    textFont = LoadFont("font.ttf");
    messageGlobal = {prosePage(bytes)};
    choices.clear();
    choicePage = -1;
    showDialog = true;
    currentPage = 0;
    textDisplayProgress = 0.0f;
    textFullyDisplayed = true;  // the whole page is wrapped and drawn
}

void runFrames(benchmark::State &state)
{
    for (auto _ : state) {
        dialogLogic();
        fake::state().calls.clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_DialogFrame(benchmark::State &state)
{
    setUpDialog(static_cast<size_t>(state.range(0)));
    runFrames(state);
}

void BM_DialogFrameGlyphScan(benchmark::State &state)
{
    setUpDialog(static_cast<size_t>(state.range(0)));
    fake::state().measure = glyphScanMeasure;
    runFrames(state);
}

// Full screen on a 3840 x 2160 monitor, the layout still that of 1280 x 720:
// more lines are in sight, and the cost still ends at the window's bottom.
void BM_DialogFrameFullScreen(benchmark::State &state)
{
    setUpDialog(static_cast<size_t>(state.range(0)));
    fake::state().screenWidth = 3840;
    fake::state().screenHeight = 2160;
    runFrames(state);
}

// The wrap alone, the part of a frame that grows with the page.
void BM_DialogWrap(benchmark::State &state)
{
    setUpDialog(static_cast<size_t>(state.range(0)));
    const std::string &page = messageGlobal[0];
    for (auto _ : state) benchmark::DoNotOptimize(wrapDialogText(page, 1194.0f, textFont, 40.0f, 1.0f));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_DialogWrap)->Arg(100)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFrame)->Arg(100)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFrameFullScreen)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFrameGlyphScan)->Arg(100)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
