// First sight of 200 new glyphs in one frame, with the real raylib: the text
// font is Droid Sans Fallback at size 40, and each round asks for 200 CJK
// ideographs it has not drawn before (rasterizing them with raylib's
// TrueType reader and putting them on the glyph pages), as a dialog page of
// new Japanese text does when it first shows. The font is loaded again,
// outside the timing, whenever its pages have had 2,000 glyphs.
//
// Needs a display (raylib opens a hidden window for the GL context):
//   xvfb-run -a build/bench/first_sight_bench [font.ttf]
#include "graphics/fonttext.h"
#include "graphics/scriptdraw.h"
#include "resources/resources.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string fontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::string utf8(int cp)
{
    std::string s;
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
    return s;
}

void BM_FirstSightOf200Glyphs(benchmark::State &state)
{
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(64, 64, "first sight");
    scale = 1.0f;
    int next = 0x4E00;
    int sinceLoad = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        if (sinceLoad >= 2000) {
            unloadTextFont();
            loadTextFont(fontPath.c_str());
            sinceLoad = 0;
        }
        if (next + 200 > 0x9FA5) next = 0x4E00;
        std::string text;
        for (int i = 0; i < 200; ++i) text += utf8(next + i);
        next += 200;
        sinceLoad += 200;
        state.ResumeTiming();
        prepareFontText(textFont, text.c_str());
    }
    state.counters["pages"] = fontGlyphPageCount(textFont);
    unloadTextFont();
    CloseWindow();
}

} // namespace

BENCHMARK(BM_FirstSightOf200Glyphs)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1) fontPath = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
