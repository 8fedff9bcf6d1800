// Text in any language: glyphs on demand, the fallback order, the code-point
// index and the line breaks of text without spaces, against the recording
// stand-in. Its font files are texts listing the characters they hold; a
// glyph is fontSize / 2 wide (fontSize for CJK) and fontSize high.
#include "dialogs/dialogtext.h"
#include "graphics/fonttext.h"
#include "graphics/scriptdraw.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"
#include "unit/alloc_failure.h"

#include <string>
#include <vector>

namespace {

const std::string ASCII = [] {
    std::string s;
    for (char c = 32; c < 127; ++c) s += c;
    return s;
}();
const std::string CYRILLIC = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
const std::string JAPANESE = "吾輩は猫である。名前はまだ無い明日も晴れ今日良天気世界あいうえおっ「」です本語の文と";

// raylib's GetGlyphIndex: a linear search, the last "?" (or glyph 0) for a
// code point the font lacks.
int linearGlyphIndex(const Font &font, int cp)
{
    int index = 0, fallback = 0;
    for (int i = 0; i < font.glyphCount; i++) {
        if (font.glyphs[i].value == 63) fallback = i;
        if (font.glyphs[i].value == cp) {
            index = i;
            break;
        }
    }
    if (index == 0 && font.glyphs[0].value != cp) index = fallback;
    return index;
}

// raylib's MeasureTextEx, word for word, over a font's whole glyph table.
Vector2 linearMeasure(const Font &font, const char *text, float fontSize, float spacing)
{
    int tempByteCounter = 0, byteCounter = 0;
    float textWidth = 0.0f, tempTextWidth = 0.0f, textHeight = fontSize;
    float scaleFactor = fontSize / float(font.baseSize);
    int size = int(std::strlen(text));
    for (int i = 0; i < size;) {
        byteCounter++;
        int n = 0;
        int letter = GetCodepointNext(&text[i], &n);
        int index = linearGlyphIndex(font, letter);
        i += n;
        if (letter != '\n') {
            if (font.glyphs[index].advanceX > 0) textWidth += font.glyphs[index].advanceX;
            else textWidth += (font.recs[index].width + font.glyphs[index].offsetX);
        } else {
            if (tempTextWidth < textWidth) tempTextWidth = textWidth;
            byteCounter = 0;
            textWidth = 0;
            textHeight += (fontSize + 2);
        }
        if (tempByteCounter < byteCounter) tempByteCounter = byteCounter;
    }
    if (tempTextWidth < textWidth) tempTextWidth = textWidth;
    return Vector2{tempTextWidth * scaleFactor + float((tempByteCounter - 1) * spacing), textHeight};
}

class FontTextTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        fake::state().fontFiles["start.ttf"] = ASCII;
        fake::state().fontFiles["game.ttf"] = ASCII + CYRILLIC + JAPANESE + "éëç’";
    }

    // The start-up font from start.ttf, then a script's font from path.
    void loadFonts(const char *path = "game.ttf")
    {
        captureStdout([&] {
            textFont = loadStartupFont("start.ttf");
            loadTextFont(path);
        });
    }

    int requests() const { return int(fake::state().fontDataRequests.size()); }
};

//----------------------------------------------------------------------------
// Glyphs of the font's own table
//----------------------------------------------------------------------------

// ASCII and Cyrillic text goes to raylib as before: same measure, one
// DrawTextEx, no file read again, no page.
TEST_F(FontTextTest, TextTheTableCoversGoesToRaylibUnchanged)
{
    loadFonts();
    for (const char *text : {"Hello, world", "Привет, мир", "tab\tand\nfeed", "bad \xC3( and \xFF bytes"}) {
        fake::state().calls.clear();
        Vector2 size = measureFontText(textFont, text, 40, 1);
        Vector2 raylib = MeasureTextEx(textFont, text, 40, 1);
        EXPECT_EQ(size.x, raylib.x) << text;
        EXPECT_EQ(size.y, raylib.y) << text;
        drawFontText(textFont, text, Vector2{5, 6}, 40, 1, WHITE);
        ASSERT_EQ(fake::countCalls("DrawTextEx"), 1) << text;
        EXPECT_EQ(fake::callsNamed("DrawTextEx")[0].text, text);
        EXPECT_EQ(fake::countCalls("DrawTexturePro"), 0) << text;
    }
    EXPECT_EQ(requests(), 0);
    EXPECT_EQ(fake::state().fileReads, 0);
    EXPECT_EQ(fontGlyphPageCount(textFont), 0);
}

//----------------------------------------------------------------------------
// Glyphs on demand
//----------------------------------------------------------------------------

TEST_F(FontTextTest, ANewCodePointGetsAGlyphOnceAndIsThenFound)
{
    loadFonts();
    const Vector2 first = measureFontText(textFont, "日本", 40, 1);
    EXPECT_EQ(first.x, 40 + 40 + 1);
    EXPECT_EQ(first.y, 40);
    ASSERT_EQ(requests(), 1);
    EXPECT_EQ(fake::state().fontDataRequests[0], (std::vector<int>{0x65E5, 0x672C}));
    EXPECT_EQ(fake::state().fontDataRequests[0].size(), 2u) << "one batch for the whole text";
    EXPECT_EQ(fontGlyphPageCount(textFont), 1);
    EXPECT_EQ(fake::countCalls("UpdateTextureRec"), 2);
    // The glyph's cell: padding of 4 around a 40 × 40 picture of (0x65E5 & 0x7F) + 1.
    auto uploads = fake::callsNamed("UpdateTextureRec");
    EXPECT_EQ(uploads[1].args, (std::vector<double>{uploads[0].args[0], 48, 0, 48, 48}));
    const std::vector<unsigned char> &cell = fake::state().lastUpload;
    EXPECT_EQ(cell[(0 * 48 + 0) * 2 + 1], 0);
    EXPECT_EQ(cell[(4 * 48 + 4) * 2 + 1], (0x672C & 0x7F) + 1);

    fake::state().calls.clear();
    measureFontText(textFont, "日本日本", 40, 1);
    drawFontText(textFont, "日x本", Vector2{100, 50}, 40, 1, WHITE);
    EXPECT_EQ(requests(), 1) << "found, not rasterized again";
    EXPECT_EQ(fake::state().fileReads, 1);
    EXPECT_EQ(fake::countCalls("UpdateTextureRec"), 0);
    EXPECT_EQ(fake::countCalls("DrawTextEx"), 0);

    // Glyph by glyph: the pen moves by the advance and the spacing, each
    // glyph drawn from its cell with the padding as raylib draws its own.
    auto draws = fake::callsNamed("DrawTexturePro");
    ASSERT_EQ(draws.size(), 3u);
    const double page = uploads[0].args[0];
    EXPECT_EQ(draws[0].args[0], page);
    EXPECT_EQ(std::vector<double>(draws[0].args.begin() + 1, draws[0].args.begin() + 9),
              (std::vector<double>{0, 0, 48, 48, 100 - 4, 50 + 1 - 4, 48, 48}));
    EXPECT_EQ(draws[1].args[0], double(textFont.texture.id)) << "x from the font's own atlas";
    EXPECT_EQ(draws[2].args[5], 100 + 41 + 21 - 4);
}

// In the order: the font's file, the start-up font's file, raylib's built-in
// font, "?".
TEST_F(FontTextTest, MissingGlyphsComeFromTheFileThenTheStartUpFontThenTheBuiltInFont)
{
    struct Row {
        const char *name;
        const char *text;
        std::string gameFile, startFile;
        FontGlyphSource source;
        int requests;
    };
    const Row rows[] = {
        {"the font's file", "ë", ASCII + "ë", ASCII + "ë", FONT_GLYPH_ADDED, 1},
        {"the start-up font", "ë", ASCII, ASCII + "ë", FONT_GLYPH_ADDED, 2},
        {"the built-in font", "©", ASCII, ASCII, FONT_GLYPH_BUILTIN, 2},
        {"nowhere", "☃", ASCII, ASCII, FONT_GLYPH_NONE, 2},
        {"a control character is never looked for", "\x01", ASCII, ASCII, FONT_GLYPH_NONE, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fake::reset();
        resetEngineGlobals();
        fake::state().fontFiles["start.ttf"] = row.startFile;
        if (!row.gameFile.empty()) fake::state().fontFiles["game.ttf"] = row.gameFile;
        loadFonts();
        int n = 0;
        const int cp = GetCodepointNext(row.text, &n);
        prepareFontText(textFont, row.text);
        EXPECT_EQ(fontGlyphSource(textFont, cp), row.source);
        EXPECT_EQ(requests(), row.requests);
        // The start-up font's own glyphs come from its table, not from pages.
        EXPECT_EQ(fontGlyphSource(textFont, 'a'), FONT_GLYPH_OWN);
        EXPECT_EQ(fontGlyphPageCount(textFont), row.source == FONT_GLYPH_ADDED ? 1 : 0);
    }
}

// A lent glyph is drawn from the built-in font's atlas, scaled from its size;
// a code point with no glyph anywhere shows the font's "?" like raylib.
TEST_F(FontTextTest, LentAndMissingGlyphsMeasureAndDrawAsRaylibWould)
{
    loadFonts();
    fake::state().calls.clear();
    // © lent (6 wide at size 10, no advance): 6 × 40/10 in the font's units;
    // ☃ none: "?" (20); "a" 20.
    EXPECT_EQ(measureFontText(textFont, "©☃a", 40, 1).x, 24 + 20 + 20 + 2);
    drawFontText(textFont, "©☃a", Vector2{0, 0}, 40, 1, WHITE);
    auto draws = fake::callsNamed("DrawTexturePro");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].args[0], double(fake::DEFAULT_FONT_TEXTURE_ID));
    EXPECT_EQ(draws[0].args[7], 24) << "6 px at size 10 drawn at size 40";
    EXPECT_EQ(draws[1].args[0], double(textFont.texture.id));
    EXPECT_EQ(draws[1].args[5], 24 + 1 - 4) << "the ? after the lent glyph";
    EXPECT_EQ(fontTableIndex(textFont, 0x2603), fontTableIndex(textFont, '?'));
}

//----------------------------------------------------------------------------
// The index against raylib's linear search
//----------------------------------------------------------------------------

TEST_F(FontTextTest, TheIndexFindsWhatRaylibsLinearSearchFinds)
{
    // A table with a duplicate, two "?" and entries of 0, as LoadFontEx may give.
    static GlyphInfo glyphs[8];
    static Rectangle recs[8];
    const int values[8] = {0x41, 0x3F, 0x42, 0x41, 0x0, 0x416, 0x3F, 0x0};
    for (int i = 0; i < 8; ++i) {
        glyphs[i] = GlyphInfo{values[i], 0, 0, 10 + i, Image{}};
        recs[i] = Rectangle{float(i * 20), 0, float(8 + i), 20};
    }
    Font table = {};
    table.baseSize = 20;
    table.glyphCount = 8;
    table.glyphs = glyphs;
    table.recs = recs;
    table.texture = fake::newTexture(64, 64);
    for (int cp : {0x41, 0x42, 0x3F, 0x416, 0x0, 0x43, 0x10FFFF, 0x1FFFFF, 0xD800})
        EXPECT_EQ(fontTableIndex(table, cp), linearGlyphIndex(table, cp)) << std::hex << cp;

    // Strings in the loaded font, some with glyphs on demand and malformed
    // bytes: measured like raylib over a table that holds the added glyphs
    // (the stand-in's MeasureTextEx, for text of the table alone, as well).
    loadFonts();
    fake::state().measure = linearMeasure;
    const char *texts[] = {"plain ASCII", "Привет, мир", "日本語の文", "Zoë’s café", "mixed 日本 and ç",
                           "bad \xE6\x97 cut, \xC3 lone, \xF0\x9F\x98 short", "two\nlines 日本\nthree",
                           "\xED\xA0\x80 surrogate"};
    std::vector<GlyphInfo> all(textFont.glyphs, textFont.glyphs + textFont.glyphCount);
    std::vector<Rectangle> allRecs(textFont.recs, textFont.recs + textFont.glyphCount);
    for (const char *text : texts) {
        prepareFontText(textFont, text);
        for (int i = 0; text[i] != 0;) {
            int n = 0;
            int cp = GetCodepointNext(text + i, &n);
            i += n;
            if (fontGlyphSource(textFont, cp) == FONT_GLYPH_ADDED) {
                all.push_back(GlyphInfo{cp, 0, 1, fake::glyphAdvance(cp, 40), Image{}});
                allRecs.push_back(Rectangle{0, 0, float(fake::glyphAdvance(cp, 40)), 40});
            }
        }
    }
    Font merged = textFont;
    merged.glyphs = all.data();
    merged.recs = allRecs.data();
    merged.glyphCount = int(all.size());
    for (const char *text : texts) {
        Vector2 got = measureFontText(textFont, text, 40, 1);
        Vector2 want = linearMeasure(merged, text, 40, 1);
        EXPECT_EQ(got.x, want.x) << text;
        EXPECT_EQ(got.y, want.y) << text;
    }

    // Long text of the table alone is measured through the index, and the
    // dialog's width of a text with runs of line feeds measures each run as
    // one: both as raylib measures the whole text.
    std::string rows;
    for (int i = 0; i < 2000; ++i) rows += i % 7 != 0 ? "ab\n\n" : "a wider row, Ж\n";
    const std::string longTexts[] = {std::string(300, 'w') + " Привет", "x" + std::string(100000, '\n'),
                                     rows + "\n\n\n", "\n\n\n" + std::string(6000, 'm') + "\n" + std::string(7000, 'i')};
    for (const std::string &text : longTexts) {
        Vector2 want = linearMeasure(merged, text.c_str(), 40, 1);
        Vector2 got = measureFontText(textFont, text.c_str(), 40, 1);
        EXPECT_EQ(got.x, want.x) << text.substr(0, 20);
        EXPECT_EQ(got.y, want.y) << text.substr(0, 20);
        EXPECT_EQ(measureDialogWidth(textFont, text, 40, 1), want.x) << text.substr(0, 20);
    }
}

//----------------------------------------------------------------------------
// Limits
//----------------------------------------------------------------------------

TEST_F(FontTextTest, AFullFontFallsBackWithOneLogLine)
{
    // A large font fills the sixteen pages with a few glyphs each.
    scale = 10.0f;
    const int size = fontSizeForScale(scale);
    const int perRow = GLYPH_PAGE_SIZE / (size + 8);
    const int fit = perRow * perRow * GLYPH_PAGES_PER_FONT;
    std::string many;
    for (int cp = 0x4E00; cp < 0x4E00 + fit + 6; ++cp)
        many += std::string(1, char(0xE0 | (cp >> 12))) + char(0x80 | ((cp >> 6) & 0x3F)) + char(0x80 | (cp & 0x3F));
    fake::state().fontFiles["big.ttf"] = ASCII + many;
    loadFonts("big.ttf");
    const std::string out = captureStdout([&] {
        prepareFontText(textFont, many.substr(0, 3 * size_t(fit - 4)).c_str());
        prepareFontText(textFont, many.c_str());
        measureFontText(textFont, many.c_str(), float(size), 1);
    });
    EXPECT_EQ(logLines(out), std::vector<std::string>{
                                 "Font has no room for more glyphs (16 pages of 1024 x 1024 pixels); characters it "
                                 "lacks from now on show from raylib's font or as ?: big.ttf"});
    EXPECT_EQ(fontGlyphPageCount(textFont), GLYPH_PAGES_PER_FONT);
    EXPECT_EQ(fontGlyphSource(textFont, 0x4E00 + fit - 1), FONT_GLYPH_ADDED);
    EXPECT_EQ(fontGlyphSource(textFont, 0x4E00 + fit), FONT_GLYPH_NONE);
    EXPECT_EQ(fake::state().liveTextures.size(), size_t(1 + GLYPH_PAGES_PER_FONT)) << "the atlas and the pages";
}

// Pages go with their font: when a script replaces or unloads it, and at
// shutdown; each once.
TEST_F(FontTextTest, PagesAreReleasedWithTheirFont)
{
    loadFonts();
    prepareFontText(textFont, "日本");
    EXPECT_EQ(liveTextureCount, 2);   // the font's atlas and one page
    loadTextFont("game.ttf");
    EXPECT_EQ(liveTextureCount, 1);
    prepareFontText(textFont, "日本");
    unloadTextFont();
    EXPECT_EQ(liveTextureCount, 0);
    loadTextFont("game.ttf");
    prepareFontText(textFont, "日本");
    releaseAllFontGlyphs();
    releaseFont(textFont);
    EXPECT_EQ(liveTextureCount, 0);
    EXPECT_EQ(fake::state().badReleases, 0);
    EXPECT_TRUE(fake::state().liveTextures.empty());
}

// Running out of memory while a new font's index is made is a Lua error: the
// font is the text font all the same (nothing leaks), and its index is made
// whole the next time text needs it.
TEST_F(FontTextTest, OutOfMemoryWhileIndexingAFontLeavesItUsable)
{
    captureStdout([&] { textFont = loadStartupFont("start.ttf"); });
    openState();
    std::string error;
    {
        FailLargeAllocations fail(128 * 1024); // the index of the first 65,536 code points is 256 KiB
        error = run("loadFont('game.ttf')");
        EXPECT_GT(fail.refused(), 0);
    }
    EXPECT_NE(error.find("loadFont"), std::string::npos) << error;
    EXPECT_NE(error.find("memory"), std::string::npos) << error;
    EXPECT_EQ(fake::callsNamed("LoadFontEx").size(), 1u);
    EXPECT_EQ(liveTextureCount, 1) << "the start-up font released, the new one held";
    EXPECT_EQ(measureFontText(textFont, "日本", 40, 1).x, 81);
    EXPECT_EQ(fontGlyphSource(textFont, 0x65E5), FONT_GLYPH_ADDED);
}

//----------------------------------------------------------------------------
// Line breaks
//----------------------------------------------------------------------------

// Widths at size 40 with spacing 1: ASCII and Latin 20, CJK 40; five CJK
// characters make 204, four 163.
TEST_F(FontTextTest, TextWithoutSpacesBreaksBetweenCjkCharactersKeepingTheLineStartRule)
{
    loadFonts();
    struct Row {
        const char *text;
        float width;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        // Japanese: no line begins with 。.
        {"吾輩は猫である。名前はまだ無い。", 205, {"吾輩は猫で", "ある。名前", "はまだ無", "い。"}},
        {"あいうえ。お", 163, {"あいう", "え。お"}},
        // Nor ends with 「, nor begins with 」 or a small kana.
        {"あいう「えお」", 163, {"あいう", "「えお」"}},
        {"あいうえっお", 163, {"あいう", "えっお"}},
        // English and French wrap at spaces only, as always.
        {"the quick brown fox", 205, {"the quick ", "brown fox"}},
        {"Zoë a un café", 205, {"Zoë a un ", "café"}},
        // Mixed: a break on either side of CJK text, none before Latin closing
        // punctuation.
        {"Hello世界です", 205, {"Hello世界", "です"}},
        {"あいう日本!", 163, {"あいう日", "本!"}},
        {"日本 語と English words", 205, {"日本 語と ", "English ", "words"}},
    };
    for (const Row &row : rows) {
        std::vector<std::string> lines;
        for (std::string_view line : wrapDialogText(row.text, row.width, textFont, 40, 1)) lines.emplace_back(line);
        EXPECT_EQ(lines, row.lines) << row.text;
    }
}

TEST_F(FontTextTest, BreakRulesForCodePoints)
{
    struct Row {
        int before, after;
        bool allowed;
    };
    const Row rows[] = {
        {0x65E5, 0x672C, true},  {'a', 0x65E5, true},    {0x65E5, 'a', true},   {'a', 'b', false},
        {0x65E5, 0x3002, false}, {0x65E5, 0x3063, false}, {0x300C, 0x65E5, false}, {0x65E5, ')', false},
        {0xFF01, 0x65E5, true},  {0x3042, 0x30FC, false}, {0xE9, 0xE8, false},     {0xAC00, 0xAC01, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(lineBreakBetween(row.before, row.after), row.allowed) << std::hex << row.before << " " << row.after;
}

} // namespace
