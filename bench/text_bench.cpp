// Dialog frames of text beyond the fonts' tables, with the recording stand-in
// (its font files list the characters they hold; see tests/support).
//
// BM_JapaneseDialogFrame: a complete 1 KB Japanese page (about 340
// characters, no spaces) in a font that already holds 2,000 CJK glyphs on
// its pages: the wrap between characters, the index look-ups and the
// glyph-by-glyph draws of one frame. BM_AsciiDialogFrame is the same frame
// with an English page of 1 KB in the same font; BM_AsciiDialogFrameAsBefore
// the same again in a font without glyph data, which the engine hands to
// raylib's measuring and drawing untouched, as it did before glyphs on
// demand: the difference is the cost of looking each character up. The real rasterizing of glyphs seen for the
// first time is in bench/glyphs (it needs raylib and a display).
#include "dialogs/dialogbox.h"
#include "graphics/fonttext.h"
#include "graphics/scriptdraw.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string utf8(int cp)
{
    std::string s;
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
    return s;
}

// 2,000 ideographs from U+4E00, and the punctuation a page uses.
std::string ideographs()
{
    std::string s;
    for (int cp = 0x4E00; cp < 0x4E00 + 2000; ++cp) s += utf8(cp);
    return s + "、。「」";
}

std::string japanesePage(size_t bytes)
{
    std::string page = "[ミラ] ";
    for (size_t i = 0; page.size() < bytes; ++i) {
        page += utf8(0x4E00 + int((i * 37) % 2000));
        if (i % 17 == 16) page += "、";
        if (i % 41 == 40) page += "。";
    }
    while (page.size() > bytes) page.pop_back();
    while (!page.empty() && (static_cast<unsigned char>(page.back()) & 0xC0) == 0x80) page.pop_back();
    if (!page.empty() && static_cast<unsigned char>(page.back()) >= 0xC0) page.pop_back();
    return page;
}

std::string englishPage(size_t bytes)
{
    static const char *const words[] = {"the", "lantern", "flickered", "as", "Mia", "stepped", "into", "a",
                                        "corridor", "nobody", "had", "walked", "in", "years,", "listening"};
    std::string page = "[Mia] ";
    for (size_t i = 0; page.size() < bytes; ++i) {
        page += words[(i * 7) % (sizeof words / sizeof *words)];
        page += ' ';
    }
    page.resize(bytes);
    return page;
}

void setUp(const std::string &page, bool glyphData = true)
{
    fake::reset();
    resetFontText();
    std::string ascii;
    for (char c = 32; c < 127; ++c) ascii += c;
    if (glyphData) {
        fake::state().fontFiles["start.ttf"] = ascii;
        fake::state().fontFiles["ja.ttf"] = ascii + "ミラ" + ideographs();
    }
    systemSettings.screenWidth = 1280;
    systemSettings.screenHeight = 720;
    scale = 1.0f;
    dialogBackgroundTex = fake::newTexture(96, 96);
    circle = fake::newTexture(64, 64);
    textFont = loadStartupFont("start.ttf");
    loadTextFont("ja.ttf");
    prepareFontText(textFont, ideographs().c_str());   // 2,000 glyphs on the pages
    messageGlobal = {page};
    choices.clear();
    choicePage = -1;
    showDialog = true;
    currentPage = 0;
    textDisplayProgress = 0.0f;
    textFullyDisplayed = true;
}

void runFrames(benchmark::State &state)
{
    for (auto _ : state) {
        dialogLogic();
        fake::state().calls.clear();
    }
}

void BM_JapaneseDialogFrame(benchmark::State &state)
{
    setUp(japanesePage(1024));
    runFrames(state);
}

void BM_AsciiDialogFrame(benchmark::State &state)
{
    setUp(englishPage(1024));
    runFrames(state);
}

void BM_AsciiDialogFrameAsBefore(benchmark::State &state)
{
    setUp(englishPage(1024), false);
    runFrames(state);
}

} // namespace

BENCHMARK(BM_AsciiDialogFrameAsBefore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JapaneseDialogFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AsciiDialogFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
