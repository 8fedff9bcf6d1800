#include "resources/scriptscan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(ScriptScan, FindsTheImagesALuaSourceNames)
{
    struct Row {
        std::string source;
        Names expected;
    };
    const Row rows[] = {
        // Both quotes, calls without parentheses, one name once.
        {"loadBackground(\"bg.png\", 0)\nloadCharacter('hero.PNG', 1)\nloadTexture 'bg.png'", {"bg.png", "hero.PNG"}},
        // Escapes are decoded as Lua decodes them.
        {R"(a = "dir\\x.png"  b = "q\"uote.jpg"  c = "\x61.qoi"  d = "\98\099.bmp"  e = "\u{48}i.tga")",
         {"dir\\x.png", "q\"uote.jpg", "a.qoi", "bc.bmp", "Hi.tga"}},
        // \z skips the line break and the indentation after it.
        {"p = \"long/\\z\n      path.png\"", {"long/path.png"}},
        // Long strings of any level; the line break after the bracket is not text.
        {"a = [[one.png]] b = [==[\ntwo.png]==] c = [=[x]]y.png]=]", {"one.png", "two.png", "x]]y.png"}},
        // Comments, short and long, name nothing; a string may hold "--".
        {"-- loadBackground('no.png')\n--[[ 'no2.png' ]] --[==[ ]] 'no3.png' ]==]\nx = '--yes.png'", {"--yes.png"}},
        // Not images: other kinds, no extension, a directory-like dot, a bare extension.
        {"a = 'music.ogg' b = 'font.ttf' c = 'walk' d = 'dir.png/x' e = '.png' f = 'v1.2'", {}},
        // Built at run time: only the literal parts, which name nothing.
        {"for i = 1, 3 do loadBackground('bg' .. i .. '.png', i) end", {}},
        // An index bracket is not a long string.
        {"t[1] = 'a.png' t[ [[b.png]] ] = 1", {"a.png", "b.png"}},
        // A shebang line is skipped; an unfinished string ends the scan.
        {"#!/usr/bin/lua 'no.png'\nx = 'a.png'\ny = 'broken.png\nz = 'late.png'", {"a.png"}},
        {"x = [[never closed.png", {}},
    };
    for (const Row &row : rows) EXPECT_EQ(predictedImageNames(row.source), row.expected) << row.source;
}

// Only image names are kept, and no more of them than the budget holds.
TEST(ScriptScan, KeepsNoMoreNamesThanItsBudget)
{
    std::string source;
    for (int i = 0; i < 1000; i++) source += "'', 'n" + std::to_string(i) + ".png', ";
    EXPECT_EQ(predictedImageNames(source).size(), 1000u);
    const Names some = predictedImageNames(source, 10000);
    ASSERT_FALSE(some.empty());
    EXPECT_LT(some.size(), 1000u);
    EXPECT_EQ(some.front(), "n0.png");
    EXPECT_EQ(some.back(), "n" + std::to_string(some.size() - 1) + ".png");
}

TEST(ScriptScan, DecodesEveryLiteralInOrder)
{
    EXPECT_EQ(luaStringLiterals("print('a', \"b\\n\", [[c]], 1, x['d'])"), (Names{"a", "b\n", "c", "d"}));
    // \r\n after a long bracket, an escaped line break, UTF-8 of a \u escape.
    EXPECT_EQ(luaStringLiterals("s = [[\r\nx]] t = 'a\\\nb' u = '\\u{20AC}'"),
              (Names{"x", "a\nb", "\xE2\x82\xAC"}));
    // Malformed escapes end the scan.
    for (const char *bad : {"'\\xZZ'", "'\\400'", "'\\u{110000}'", "'\\q'"})
        EXPECT_EQ(luaStringLiterals(std::string(bad) + " 'after'"), Names{}) << bad;
}

} // namespace
