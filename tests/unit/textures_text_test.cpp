// Script texture objects, the colour-table rule, text and the text font.
#include "app/shutdown.h"
#include "graphics/scriptdraw.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"

#include <cmath>

namespace {

class TexturesTest : public EngineTest {
protected:
    // The one DrawTextureEx call a snippet made: {id, x, y, rotation, scale, r, g, b, a}.
    std::vector<double> drawn(const std::string &code)
    {
        // The calls are cleared so the single DrawTextureEx counted comes from this snippet alone;
        // on zero calls an empty vector is returned, so tail4 and comparisons never index past the
        // end.
        fake::state().calls.clear();
        std::string err = run(code);
        EXPECT_EQ(err, "") << code;
        auto calls = fake::callsNamed("DrawTextureEx");
        EXPECT_EQ(calls.size(), 1u) << code;
        return calls.empty() ? std::vector<double>{} : calls[0].args;
    }
    // Same as drawn, but for the one DrawTextEx call of a drawText snippet.
    std::vector<double> textDrawn(const std::string &code)
    {
        fake::state().calls.clear();
        EXPECT_EQ(run(code), "") << code;
        auto calls = fake::callsNamed("DrawTextEx");
        EXPECT_EQ(calls.size(), 1u) << code;
        return calls.empty() ? std::vector<double>{} : calls[0].args;
    }
    // Each entry in badReleaseLog becomes its own failure, so the message says which release went
    // wrong.
    void expectNoBadReleases()
    {
        EXPECT_EQ(fake::state().badReleases, 0);
        for (const std::string &line : fake::state().badReleaseLog) ADD_FAILURE() << line;
    }
};

// The colour is always the last four arguments, r, g, b and a; a shorter vector is returned whole,
// so failed draws still compare.
std::vector<double> tail4(const std::vector<double> &args)
{
    return args.size() < 4 ? args : std::vector<double>(args.end() - 4, args.end());
}

TEST_F(TexturesTest, ColourTablesFollowOneRuleInEachDrawingFunction)
{
    struct Row {
        const char *colour;
        std::vector<double> rgba;
    };
    // Integer fields wrap modulo 256 (256 gives 0, -1 gives 255, 300 gives 44), numeric strings
    // convert, and non-integral floats, 1e300, booleans, tables and unreadable strings read as 0;
    // a missing a is 0.
    const Row rows[] = {
        {"{r = 10, g = 20, b = 30, a = 40}", {10, 20, 30, 40}},
        {"{r = 255, g = 0, b = 0}", {255, 0, 0, 0}},           // no a: transparent
        {"{}", {0, 0, 0, 0}},                                  // transparent black
        {"{r = 256, g = -1, b = 300, a = 127.5}", {0, 255, 44, 0}},
        {"{r = '128', g = '7', b = 'x', a = 2.0}", {128, 7, 0, 2}},
        {"{r = true, g = {}, b = 1e300, a = 255}", {0, 0, 0, 255}},
        {"'red'", {255, 255, 255, 255}},                       // not a table: white
        {"42", {255, 255, 255, 255}},
        {"nil", {255, 255, 255, 255}},
    };
    run("t = loadTexture('a.png')");
    for (const Row &row : rows) {
        std::string c = row.colour;
        // The colour is argument 4 of drawTexture, argument 6 of drawTextureEx and argument 5 of
        // drawText; each row goes through all three.
        EXPECT_EQ(tail4(drawn("drawTexture(t, 0, 0, " + c + ")")), row.rgba) << c;
        EXPECT_EQ(tail4(drawn("drawTextureEx(t, 0, 0, nil, nil, " + c + ")")), row.rgba) << c;
        EXPECT_EQ(tail4(textDrawn("drawText('x', 0, 0, nil, " + c + ")")), row.rgba) << c;
    }
    // The colour sits at a fixed position: elsewhere a table is not a colour.
    EXPECT_EQ(tail4(drawn("drawTextureEx(t, 0, 0, 0, 1, nil, {r = 0, g = 0, b = 0, a = 0})")),
              (std::vector<double>{255, 255, 255, 255}));
    // A table where the rotation belongs is an argument error, not a colour.
    EXPECT_NE(run("drawTextureEx(t, 0, 0, {r = 1})"), "");
    // Reading the fields leaves the stack as it was.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TexturesTest, DrawsAtUnscaledPositionsWithTheScaleInTheFactor)
{
    // scale is a global read when the draw runs, not when the texture was loaded.
    scale = 0.5f;
    run("t = loadTexture('a.png')");
    double id = *fake::state().liveTextures.begin();
    // Positions pass through unscaled, while scale becomes the scale factor of the DrawTextureEx
    // call.
    EXPECT_EQ(drawn("drawTexture(t, 10, 20)"), (std::vector<double>{id, 10, 20, 0, 0.5, 255, 255, 255, 255}));
    // 640.0 has an integer value and '20' converts, so both are taken as positions.
    EXPECT_EQ(drawn("drawTexture(t, 640.0, '20')"), (std::vector<double>{id, 640, 20, 0, 0.5, 255, 255, 255, 255}));
    // nil rotation and scale fall back to 0 and 1, and the scale then becomes 1 × 0.5.
    EXPECT_EQ(drawn("drawTextureEx(t, 1.5, 2.5, nil, nil, {r = 0, g = 0, b = 0, a = 255})"),
              (std::vector<double>{id, 1.5, 2.5, 0, 0.5, 0, 0, 0, 255}));
    // The factor is the script's scale times the global: 2 × 0.5 = 1.0.
    EXPECT_EQ(drawn("drawTextureEx(t, 3, 4, 90, 2)"), (std::vector<double>{id, 3, 4, 90, 1.0, 255, 255, 255, 255}));
}

TEST_F(TexturesTest, ArgumentErrors)
{
    struct Row {
        const char *code;
        const char *error;   // part of the error text
    };
    const Row rows[] = {
        {"drawTexture(t, 640.5, 0)", "bad argument #2 to 'drawTexture' (number has no integer representation)"},
        {"drawTexture(t, 0)", "bad argument #3 to 'drawTexture'"},
        {"drawTexture({}, 0, 0)", "bad argument #1 to 'drawTexture' (Texture expected, got table)"},
        {"drawTexture(io.stdout, 0, 0)", "bad argument #1 to 'drawTexture' (Texture expected"},
        {"drawTextureEx(t, 'a', 0)", "bad argument #2 to 'drawTextureEx' (number expected, got string)"},
        {"drawTextureEx(t, 0, 0, 'r')", "bad argument #4 to 'drawTextureEx'"},
        {"drawText('x', 1, 2.25)", "bad argument #3 to 'drawText' (number has no integer representation)"},
        {"drawText('x', 1, 2, 12.5)", "bad argument #4 to 'drawText'"},
        {"drawText(nil, 1, 2)", "bad argument #1 to 'drawText'"},
        {"measureTextX('abc')", "bad argument #2 to 'measureTextX' (number expected, got no value)"},
        {"measureTextY('abc', 1.5)", "bad argument #2 to 'measureTextY'"},
        {"getTextureWidth(1)", "bad argument #1 to 'getTextureWidth' (Texture expected, got number)"},
        {"getTextureHeight()", "bad argument #1 to 'getTextureHeight'"},
        {"unloadTexture('a.png')", "bad argument #1 to 'unloadTexture'"},
        {"loadTexture()", "bad argument #1 to 'loadTexture'"},
        {"loadFont({})", "bad argument #1 to 'loadFont'"},
        {"setFont()", "bad argument #1 to 'setFont'"},
    };
    // t is loaded before the calls are cleared, so the counts below only see the rows that failed.
    run("t = loadTexture('a.png')");
    fake::state().calls.clear();
    // Each row must fail with its error text; the second run in the message is only evaluated when
    // the check fails.
    for (const Row &row : rows) EXPECT_NE(run(row.code).find(row.error), std::string::npos) << row.code << "\n" << run(row.code);
    // No failing call gets as far as a graphics call.
    for (const char *fn : {"DrawTextureEx", "DrawTextEx", "LoadTexture", "LoadFontEx", "UnloadTexture"})
        EXPECT_EQ(fake::countCalls(fn), 0) << fn;
}

TEST_F(TexturesTest, TextureObjectsAreDistinctBilinearAndOpaqueToScripts)
{
    // The metatable is the registry's Texture table, with __gc as its only key besides __name, so
    // a script cannot read fields such as width.
    EXPECT_EQ(run("a = loadTexture('same.png'); b = loadTexture('same.png')\n"
                  "assert(type(a) == 'userdata' and a ~= b)\n"
                  "local mt = getmetatable(a)\n"
                  "assert(mt == getmetatable(b) and mt == debug.getregistry().Texture)\n"
                  "local keys = {}\n"
                  "for k in pairs(mt) do if k ~= '__name' then keys[#keys + 1] = k end end\n"
                  "assert(#keys == 1 and keys[1] == '__gc', table.concat(keys, ','))\n"
                  "assert(not pcall(function() return a.width end))"),
              "");
    EXPECT_EQ(fake::state().liveTextures.size(), 2u);
    auto filters = fake::callsNamed("SetTextureFilter");
    ASSERT_EQ(filters.size(), 2u);
    // Each of the two textures gets its own SetTextureFilter call, with mode 1, raylib's bilinear
    // filter.
    EXPECT_NE(filters[0].args[0], filters[1].args[0]);
    EXPECT_EQ(filters[0].args[1], 1.0);
}

TEST_F(TexturesTest, SizesAreScaledFloatsAndZeroOnceReleased)
{
    // The fake reports wide.png as 100 × 30 pixels.
    fake::state().textureSizes["wide.png"] = {100, 30};
    fake::state().failLoads.insert("missing.png");
    struct Row {
        float scale;
        const char *expr;
        double expected;
    };
    // Sizes are pixels times scale, for example 100 × 1.5 = 150; a texture that never loaded and
    // one that was unloaded both report 0.
    const Row rows[] = {
        {1.0f, "getTextureWidth(t)", 100.0}, {1.0f, "getTextureHeight(t)", 30.0},
        {0.5f, "getTextureWidth(t)", 50.0},  {0.5f, "getTextureHeight(t)", 15.0},
        {1.5f, "getTextureWidth(t)", 150.0}, {1.0f, "getTextureWidth(missing)", 0.0},
        {1.0f, "getTextureWidth(gone)", 0.0}, {1.0f, "getTextureHeight(gone)", 0.0},
    };
    run("t = loadTexture('wide.png'); missing = loadTexture('missing.png')\n"
        "gone = loadTexture('wide.png'); unloadTexture(gone)");
    for (const Row &row : rows) {
        scale = row.scale;
        // Even whole sizes such as 100 must come back as Lua floats.
        EXPECT_EQ(run("v = " + std::string(row.expr) + "; assert(math.type(v) == 'float', math.type(v))"), "") << row.expr;
        lua_getglobal(L, "v");
        EXPECT_EQ(lua_tonumber(L, -1), row.expected) << row.expr;
        lua_pop(L, 1);
    }
    // Neither the texture that never loaded nor the released one is drawn.
    fake::state().calls.clear();
    // Drawing a texture that failed or was released is silently skipped: no error and no draw
    // call.
    EXPECT_EQ(run("drawTexture(missing, 0, 0); drawTextureEx(gone, 0, 0); drawTexture(gone, 1, 1, {})"), "");
    EXPECT_EQ(fake::countCalls("DrawTextureEx"), 0);
}

// Whatever the order of unloadTexture, collection and closing the state, each
// texture is released exactly once.
TEST_F(TexturesTest, EachTextureIsReleasedExactlyOnce)
{
    struct Row {
        const char *name;
        const char *code;
        bool closeState;
    };
    // The last row runs the collector by hand before unloadTexture; the release after that and the
    // draw must both do nothing.
    const Row rows[] = {
        {"unload, then collect", "local t = loadTexture('a.png'); unloadTexture(t); t = nil; collectgarbage()", false},
        {"unload twice, then close", "t = loadTexture('a.png'); unloadTexture(t); unloadTexture(t)", true},
        {"collect only", "do local t = loadTexture('a.png') end; collectgarbage(); collectgarbage()", false},
        {"close only", "t = loadTexture('a.png'); u = loadTexture('a.png')", true},
        {"unload one, close with both", "t = loadTexture('a.png'); u = loadTexture('b.png'); unloadTexture(u)", true},
        {"collector run by hand, then unload",
         "t = loadTexture('a.png'); getmetatable(t).__gc(t); unloadTexture(t); drawTexture(t, 0, 0)", true},
    };
    for (const Row &row : rows) {
        // Each row starts from a fresh fake and a fresh state, so load and unload counts belong to
        // that row only.
        fake::reset();
        openState();
        EXPECT_EQ(run(row.code), "") << row.name;
        // Closing the state collects the textures still referenced by globals.
        if (row.closeState) luaClose();
        EXPECT_TRUE(fake::state().liveTextures.empty()) << row.name;
        // Unloads equal loads, so no texture was released twice or left behind.
        EXPECT_EQ(fake::state().textureUnloads, fake::state().textureLoads) << row.name;
        EXPECT_EQ(fake::countCalls("DrawTextureEx"), 0) << row.name;
        expectNoBadReleases();
    }
}

// A script can give any userdata the "Texture" metatable; a file handle's
// block is smaller than a Texture. Every function refuses it by name, and its
// collector releases nothing.
TEST_F(TexturesTest, UserdataThatOnlyBorrowedTheMetatableIsNoTexture)
{
    openState();
    // One real texture is loaded, then a file handle is given the Texture metatable.
    ASSERT_EQ(run("loadTexture('a.png') f = io.tmpfile() debug.setmetatable(f, debug.getregistry().Texture)"), "");
    for (const char *function : {"unloadTexture", "drawTexture", "drawTextureEx", "getTextureWidth",
                                 "getTextureHeight"}) {
        // Each function is given the borrowed handle as argument 1 and must reject it with the
        // message below.
        const std::string error = run(std::string(function) + "(f, 1, 2)");
        EXPECT_NE(error.find(std::string("bad argument #1 to '") + function +
                             "' (texture object expected, got another userdata given its metatable)"),
                  std::string::npos)
            << error;
    }
    // The unload count is taken before f is collected and the state is closed.
    const int unloads = fake::state().textureUnloads;
    EXPECT_EQ(run("f = nil collectgarbage() collectgarbage()"), "");
    luaClose();
    EXPECT_EQ(fake::state().textureUnloads, unloads + 1); // the texture loaded above, nothing else
    expectNoBadReleases();
}

TEST_F(TexturesTest, TextIsDrawnAndMeasuredInTheTextFont)
{
    // textFont is the global font that drawText and measureText use.
    textFont = LoadFont("start.ttf");
    double fontId = textFont.texture.id;
    // With no size given, drawText uses 20; the fifth argument 7 sits in the colour position and
    // is not a table, so the text stays white, and the spacing stays 1 in both calls.
    EXPECT_EQ(textDrawn("drawText('hello', 5, 6)"), (std::vector<double>{fontId, 5, 6, 20, 1, 255, 255, 255, 255}));
    EXPECT_EQ(textDrawn("drawText('hello', 5, 6, 32, 7)"), (std::vector<double>{fontId, 5, 6, 32, 1, 255, 255, 255, 255}));
    EXPECT_EQ(fake::callsNamed("DrawTextEx")[0].text, "hello");

    // The stand-in measures bytes × size / 2 + (bytes − 1) × spacing.
    EXPECT_EQ(run("assert(measureTextX('abcd', 20) == 43)\n"
                  "assert(math.type(measureTextX('abcd', 20)) == 'integer')\n"
                  "assert(measureTextY('abcd', 20) == 20)\n"
                  "assert(measureTextX('', 20) == 0)"),
              "");
    // The measure is replaced so that fractional sizes show the results are cut toward zero, 12.9
    // to 12 and 7.99 to 7, not rounded.
    fake::state().measure = [](Font, const char *, float, float) { return Vector2{12.9f, 7.99f}; };
    EXPECT_EQ(run("assert(measureTextX('x', 10) == 12); assert(measureTextY('x', 10) == 7)"), "");
}

TEST_F(TexturesTest, FontSizeFollowsTheScaleWithAFloorOfTen)
{
    struct Row {
        float scale;
        int size;
    };
    // A huge scale (a design size of 1 in a large window) is bounded.
    for (Row row : {Row{1.0f, 40}, Row{0.5f, 20}, Row{0.2f, 10}, Row{1.5f, 60}, Row{0.26f, 10}, Row{0.33f, 13},
                    Row{4.9f, 196}, Row{6.0f, 240}, Row{12.8f, 512}, Row{16384.0f, 512}, Row{1e30f, 512}}) {
        scale = row.scale;
        std::string err;
        runCapture("loadFont('f.ttf')", &err);
        EXPECT_EQ(err, "");
        EXPECT_EQ(fake::state().lastFontSize, row.size) << row.scale;
    }
}

TEST_F(TexturesTest, LoadFontAsksForTheAsciiAndCyrillicCodePoints)
{
    std::string out = runCapture("loadFont('fonts/x.ttf')");
    EXPECT_EQ(logLines(out), std::vector<std::string>{"Setting custom font: fonts/x.ttf"});
    auto calls = fake::callsNamed("LoadFontEx");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "fonts/x.ttf");
    // 512 matches the length of the code point list checked below.
    EXPECT_EQ(calls[0].args[1], 512.0);

    const std::vector<int> &cps = fake::state().lastCodepoints;
    ASSERT_EQ(cps.size(), 512u);
    for (int i = 0; i < 512; i++) {
        // Entries 0 to 94 are 32 to 126, entry 95 is 0, entries 96 to 350 are 1024 to 1278, and
        // every later entry is 0.
        int expected = i <= 94 ? 32 + i : (i >= 96 && i <= 350) ? 1024 + (i - 96) : 0;
        ASSERT_EQ(cps[i], expected) << "entry " << i;
    }
    EXPECT_EQ(cps[94], 126);
    EXPECT_EQ(cps[350], 0x04FE);
    // setFont is the same function as loadFont.
    EXPECT_EQ(run("assert(rawequal(setFont, loadFont))"), "");
}

// The start-up font and every font a script loads are released exactly once,
// whether by the next loadFont, by unloadFont or at shutdown; the built-in font
// is never handed to UnloadFont.
TEST_F(TexturesTest, EachFontIsReleasedExactlyOnce)
{
    fake::state().failLoads.insert("missing.ttf");
    textFont = LoadFont("start.ttf");
    std::string err;
    // a.ttf replaces the start font and b.ttf replaces a; the first unloadFont frees b and the
    // second frees nothing, so text falls back to the built-in font, where 'ab' at 10 measures 2 ×
    // 10 / 2 + 1 = 11; missing.ttf fails and c.ttf is kept.
    runCapture("loadFont('a.ttf')\n"
               "setFont('b.ttf')\n"
               "unloadFont()\n"
               "unloadFont()\n"
               "drawText('fallback', 0, 0)\n"
               "assert(measureTextX('ab', 10) == 11)\n"
               "loadFont('missing.ttf')\n"
               "loadFont('c.ttf')",
               &err);
    EXPECT_EQ(err, "");
    auto draws = fake::callsNamed("DrawTextEx");
    ASSERT_EQ(draws.size(), 1u);
    // The fallback draw used the built-in font's texture.
    EXPECT_EQ(draws[0].args[0], double(fake::DEFAULT_FONT_TEXTURE_ID));
    EXPECT_EQ(fake::state().fontLoads - fake::state().fontUnloads, 1);   // c.ttf is held

    captureStdout(unloadResourcesLogic);
    // start, a, b and c are the four loads; missing.ttf does not count, and shutdown frees c.
    EXPECT_EQ(fake::state().fontLoads, 4);
    EXPECT_EQ(fake::state().fontUnloads, 4);
    EXPECT_TRUE(fake::state().liveTextures.empty());
    // No UnloadFont call gets the built-in font or an all-zero font.
    for (const fake::Call &c : fake::callsNamed("UnloadFont")) {
        EXPECT_NE(c.args[0], double(fake::DEFAULT_FONT_TEXTURE_ID));
        EXPECT_NE(c.args[0], 0.0);
    }
    expectNoBadReleases();
}

TEST_F(TexturesTest, UnloadFontLeavesTheFontAllZeroAndTextOnTheBuiltInFont)
{
    textFont = LoadFont("start.ttf");
    EXPECT_EQ(run("unloadFont()"), "");
    EXPECT_FALSE(fontHeld(textFont));
    EXPECT_EQ(textFont.texture.id, 0u);
    EXPECT_EQ(textFont.glyphs, nullptr);
    // After unloadFont, text is drawn in the built-in font.
    EXPECT_EQ(currentTextFont().texture.id, fake::DEFAULT_FONT_TEXTURE_ID);
    captureStdout(unloadResourcesLogic);
    // Shutdown does not unload the font a second time once unloadFont has zeroed it.
    EXPECT_EQ(fake::countCalls("UnloadFont"), 1);
    expectNoBadReleases();
}

} // namespace
