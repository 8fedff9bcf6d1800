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
// size, up to a page of 10 MB. BM_DialogShape is a frame of the shapes that
// once cost up to seconds (shape 0: a page of 10 M line feeds, 1: a run of 1 M
// CJK characters with no place to break, 2: one 8.4 MB label, 3: twenty
// 4.2 MB labels, 4: a million short labels); BM_ChoiceFirstFrame is the frame
// that first shows such a list and lays out the labels that can be seen, with
// raylib's glyph search; BM_ChoiceFirstFrameGlyphTable the same with a font
// that has its glyph table, as every font in the real program has (long
// texts are then measured through the engine's code-point index).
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

// The costly shapes of page and choice list, measured as raylib measures, one
// frame after the first (the first measures the choices once). Each must stay
// far below 2 ms a frame whatever the size that fits the script memory budget.
enum Shape { LINE_FEEDS, CJK_RUN, ONE_HUGE_LABEL, TWENTY_BIG_LABELS, MILLION_LABELS };

void setUpShape(Shape shape, bool glyphTable = false)
{
    setUpDialog(100);
    fake::state().measure = glyphScanMeasure;
    if (glyphTable) {
        std::string ascii;
        for (char c = 32; c < 127; ++c) ascii += c;
        fake::state().fontFiles["table.ttf"] = ascii;
        textFont = LoadFont("table.ttf");
    }
    switch (shape) {
    case LINE_FEEDS: // "x" and 10 M line feeds
        messageGlobal = {"x" + std::string(10u << 20, '\n')};
        break;
    case CJK_RUN: { // 1 M prolonged sound marks: no place to break a line
        std::string run;
        for (int i = 0; i < 1000000; ++i) run += "\xE3\x83\xBC";
        messageGlobal = {run};
        break;
    }
    case ONE_HUGE_LABEL:
        choices = {std::string(8400000, 'x')};
        break;
    case TWENTY_BIG_LABELS:
        choices.assign(20, std::string(4200000, 'x'));
        break;
    case MILLION_LABELS:
        choices.clear();
        for (int i = 0; i < 1000000; ++i) choices.push_back("choice " + std::to_string(i));
        break;
    }
    if (shape != LINE_FEEDS && shape != CJK_RUN) {
        messageGlobal = {"Pick"};
        choicePage = 0;
    }
    dialogLogic();
    fake::state().calls.clear();
}

void BM_DialogShape(benchmark::State &state)
{
    setUpShape(static_cast<Shape>(state.range(0)));
    for (auto _ : state) {
        dialogLogic();
        fake::state().calls.clear();
    }
}

// The first frame of a choice list, which lays out the labels in sight.
void choiceFirstFrame(benchmark::State &state, bool glyphTable)
{
    for (auto _ : state) {
        state.PauseTiming();
        setUpShape(static_cast<Shape>(state.range(0)), glyphTable);
        openDialog(DialogOpening{messageGlobal, choices});
        state.ResumeTiming();
        dialogLogic();
        state.PauseTiming();
        fake::state().calls.clear();
        state.ResumeTiming();
    }
}

void BM_ChoiceFirstFrame(benchmark::State &state) { choiceFirstFrame(state, false); }
void BM_ChoiceFirstFrameGlyphTable(benchmark::State &state) { choiceFirstFrame(state, true); }

} // namespace

BENCHMARK(BM_DialogShape)
    ->ArgName("shape")
    ->DenseRange(LINE_FEEDS, MILLION_LABELS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChoiceFirstFrame)
    ->ArgName("shape")
    ->DenseRange(ONE_HUGE_LABEL, MILLION_LABELS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_ChoiceFirstFrameGlyphTable)
    ->ArgName("shape")
    ->DenseRange(ONE_HUGE_LABEL, MILLION_LABELS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_DialogWrap)->Arg(100)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFrame)->Arg(100)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFrameFullScreen)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFrameGlyphScan)->Arg(100)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
