// Background and character layers: loads, fades, draw order and positions,
// the colour rule of drawCharacter, and each texture released exactly once.
#include "app/game.h"
#include "app/shutdown.h"
#include "graphics/layers.h"
#include "support/engine_fixture.h"
#include "unit/alloc_failure.h"

#include <cmath>

namespace {

class LayersTest : public EngineTest {
protected:
    // One game frame's worth of layer drawing; returns its DrawTextureEx calls.
    std::vector<fake::Call> drawFrame()
    {
        fake::state().calls.clear();
        backgroundLogic();
        characterLogic();
        return fake::callsNamed("DrawTextureEx");
    }
};

TEST_F(LayersTest, FadesAtNineUnitsPerSecondAndReversesFromWhereItGot)
{
    lua("loadBackground('bg.png', 0) drawBackground(640, 360, 1, 0)");
    // 1/60 s per frame: 0.15 per frame; the stop after three frames turns back from 0.45.
    struct Step {
        const char *script;
        float alpha;
    };
    const Step steps[] = {{"", 0.15f}, {"", 0.30f}, {"", 0.45f}, {"stopDrawBackground(0)", 0.30f},
                          {"", 0.15f}, {"", 0.0f},  {"", 0.0f}};
    for (const Step &step : steps) {
        lua(step.script);
        std::vector<fake::Call> draws = drawFrame();
        float alpha = backgroundTextures[0].alpha;
        EXPECT_NEAR(alpha, step.alpha, 1e-5) << step.script;
        if (step.alpha == 0.0f) {
            EXPECT_TRUE(draws.empty());
        } else {
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].args[8], std::floor(alpha * 255.0f)); // tint alpha is the fade alone
        }
    }

    // A frame longer than 1/9 s goes straight to shown, and back to hidden.
    fake::state().frameTime = 0.2f;
    lua("drawBackground(640, 360, 1, 0)");
    ASSERT_EQ(drawFrame().size(), 1u);
    EXPECT_EQ(backgroundTextures[0].alpha, 1.0f);
    EXPECT_EQ(drawFrame()[0].args[8], 255);
    lua("stopDrawBackground(0)");
    EXPECT_TRUE(drawFrame().empty());
    EXPECT_EQ(backgroundTextures[0].alpha, 0.0f);
}

TEST_F(LayersTest, DrawsBackgroundsInIndexOrderThenCharactersCentredWithScaledSizes)
{
    scale = 1.5f;
    fake::state().textureSizes = {{"far.png", {400, 200}}, {"near.png", {100, 50}}, {"hero.png", {60, 120}}};
    fake::state().frameTime = 1.0f; // fully shown in one frame
    lua("loadCharacter('hero.png', 0) drawCharacter(300, 200, 2, 0)"
        "loadBackground('near.png', 2) drawBackground(10.7, -3.9, 1, 2)"
        "loadBackground('far.png', 0) drawBackground(640, 360, 0.5, 0)");
    ASSERT_EQ(backgroundTextures.size(), 3u); // slot 1 stays empty and is never drawn
    EXPECT_EQ(backgroundTextures[1].texture.id, 0u);

    std::vector<fake::Call> draws = drawFrame();
    ASSERT_EQ(draws.size(), 3u);
    // {texture id, x, y, rotation, scale}: position = centre - size * scale / 2; positions are not scaled.
    unsigned far = backgroundTextures[0].texture.id, near = backgroundTextures[2].texture.id,
             hero = characterTextures[0].texture.id;
    auto head = [](const fake::Call &c) { return std::vector<double>(c.args.begin(), c.args.begin() + 5); };
    EXPECT_EQ(head(draws[0]), (std::vector<double>{double(far), 640 - 400 * 0.75 / 2, 360 - 200 * 0.75 / 2, 0, 0.75}));
    EXPECT_NEAR(draws[1].args[1], 10.7 - 100 * 1.5 / 2, 1e-4);
    EXPECT_NEAR(draws[1].args[2], -3.9 - 50 * 1.5 / 2, 1e-4);
    EXPECT_EQ(draws[1].args[0], near);
    // Characters are placed on whole units: 300, 200 as given; 10.7 and -3.9 become 10 and -3.
    EXPECT_EQ(head(draws[2]), (std::vector<double>{double(hero), 300 - 60 * 3.0 / 2, 200 - 120 * 3.0 / 2, 0, 3}));
    lua("drawCharacter(10.7, -3.9, 1, 0)");
    EXPECT_EQ(characterTextures[0].x, 10.0f);
    EXPECT_EQ(characterTextures[0].y, -3.0f);
    EXPECT_FLOAT_EQ(backgroundTextures[2].x, 10.7f);
    EXPECT_FLOAT_EQ(backgroundTextures[2].y, -3.9f);

    // The menu frame draws backgrounds only.
    fake::state().calls.clear();
    backgroundLogic();
    EXPECT_EQ(fake::countCalls("DrawTextureEx"), 2);
}

TEST_F(LayersTest, CharacterColourComesFromAFiveArgumentCallOnly)
{
    lua("loadCharacter('hero.png', 0)");
    struct Row {
        const char *call;
        Color expected;
    };
    const Row rows[] = {
        {"drawCharacter(0, 0, 1, 0, {r = 300, g = 127.5})", {44, 0, 0, 255}}, // alpha kept when a is nil
        {"drawCharacter(0, 0, 1, 0, {r = 1, g = '2', b = -1, a = 7})", {1, 2, 255, 7}},
        {"drawCharacter(0, 0, 1, 0, {b = 9})", {0, 0, 9, 7}},
        {"drawCharacter(0, 0, 1, 0, {r = 5}, 'extra')", {255, 255, 255, 255}}, // six arguments: white
        {"drawCharacter(0, 0, 1, 0, {a = 1.5})", {0, 0, 0, 0}},
        {"drawCharacter(0, 0, 1, 0)", {255, 255, 255, 255}},
    };
    for (const Row &row : rows) {
        lua(row.call);
        Color c = characterTextures[0].color;
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}),
                  (std::vector<int>{row.expected.r, row.expected.g, row.expected.b, row.expected.a}))
            << row.call;
    }
    // The table's alpha never shows: the drawn opacity is the fade alone.
    lua("drawCharacter(0, 0, 1, 0, {r = 10, g = 20, b = 30, a = 0})");
    fake::state().frameTime = 1.0f;
    std::vector<fake::Call> draws = drawFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(std::vector<double>(draws[0].args.begin() + 5, draws[0].args.end()),
              (std::vector<double>{10, 20, 30, 255}));

    EXPECT_NE(quietRun("drawCharacter(0, 0, 1, 0, 'red')").find("bad argument #5 to 'drawCharacter' (table expected"),
              std::string::npos);
}

TEST_F(LayersTest, LogLinesOfTheLayerFunctions)
{
    fake::state().textureSizes = {{"bg.png", {64, 32}}};
    std::vector<std::string> lines = lua("loadBackground('bg.png', 0) drawBackground(1.5, 2, 1, 0)");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TextureEngine(false, false, nan, nan, nan, nan, Texture(1, 64, 32, 1, 7), nan, "
                        "Color(255, 255, 255, 255), 0, 0, 9, false)");
    EXPECT_EQ(lines[1], "TextureEngine(true, false, 64, 32, 1.5, 2, Texture(1, 64, 32, 1, 7), 1, "
                        "Color(255, 255, 255, 255), 0, 0, 9, false)");

    lua("loadCharacter('hero.png', 3)");
    EXPECT_EQ(lua("drawCharacter(1, 2, 1, 3, {})"),
              (std::vector<std::string>{"Count: 3 drawTexture cond: true", "arguments count: 5"}));

    // Calls on slots that do not exist log one line and change nothing.
    struct Row {
        const char *call;
        const char *line;
    };
    const Row rows[] = {
        {"stopDrawBackground(-1)", "stop draw not loaded background unavailable"},
        {"stopDrawBackground(1)", "stop draw not loaded background unavailable"},
        {"unloadBackground(1)", "Unloading non-loaded background unavailable"},
        {"stopDrawCharacter(4)", "error stop draw not loaded character"},
        {"unloadCharacter(-2)", "error unloading not loaded character"},
        {"drawBackground(0, 0, 1, 7)", "drawBackground: no background slot 7"},
        {"drawCharacter(0, 0, 1, -1)", "drawCharacter: no character slot -1"},
        {"drawCharacter(0, 0, 1, 2^31)", "Conversion positive overflow"},
        {"drawCharacter(0, 0, 1, -2^31 - 1)", "Conversion negative overflow"},
        {"loadBackground('bg.png', -1)", "loadBackground: no background slot -1"},
        {"loadCharacter('bg.png', 2^32 - 5)", "loadCharacter: no character slot -5"}, // low 32 bits
    };
    for (const Row &row : rows) EXPECT_EQ(lua(row.call), std::vector<std::string>{row.line}) << row.call;
    EXPECT_EQ(backgroundTextures.size(), 1u);
    EXPECT_EQ(characterTextures.size(), 4u);
    EXPECT_EQ(fake::state().textureLoads, 2);
}

TEST_F(LayersTest, RefusesAHugeLoadIndexWithAnErrorNamingIndexAndLimit)
{
    lua("loadBackground('a.png', 1)");
    struct Row {
        const char *call, *index;
    };
    for (const Row &row : {Row{"loadBackground('b.png', 2000000000)", "2000000000"},
                           Row{"loadCharacter('b.png', 65536)", "65536"}}) {
        std::string error = quietRun(row.call);
        EXPECT_NE(error.find(std::string("slot index ") + row.index), std::string::npos) << error;
        EXPECT_NE(error.find("limit of 65535"), std::string::npos) << error;
    }
    EXPECT_EQ(backgroundTextures.size(), 2u);
    EXPECT_TRUE(characterTextures.empty());
    EXPECT_EQ(fake::state().textureLoads, 1);
    EXPECT_EQ(lua("loadCharacter('b.png', 65535)"), std::vector<std::string>{});
    EXPECT_EQ(characterTextures.size(), 65536u);
}

// No index makes a slot array try an absurd allocation: indexes are checked
// before anything grows. When growing to a valid index runs out of memory,
// the load is a Lua error naming the function and nothing changes: the slot
// it would have emptied keeps its texture. Allocations of a megabyte or more
// fail here; 65,536 slots need several.
TEST_F(LayersTest, HugeIndexesAllocateNothingAndRunningOutOfMemoryChangesNothing)
{
    lua("loadBackground('a.png', 0) loadCharacter('a.png', 0)");
    backgroundTextures.shrink_to_fit(); // room left by earlier tests would hide the growth
    characterTextures.shrink_to_fit();
    const unsigned background = backgroundTextures[0].texture.id, character = characterTextures[0].texture.id;
    struct Row {
        const char *call, *error;
    };
    const Row rows[] = {
        {"loadBackground('b.png', 2^31 - 1)", "loadBackground: slot index 2147483647 is above the limit of 65535"},
        {"loadCharacter('b.png', math.maxinteger)", nullptr}, // low 32 bits: -1, logged
        {"loadBackground('b.png', math.mininteger)", nullptr}, // low 32 bits: 0, loads
        {"drawBackground(0, 0, 1, 2^31 - 1) stopDrawBackground(2^31 - 1) unloadBackground(-2^31)", nullptr},
        {"drawCharacter(0, 0, 1, math.maxinteger) stopDrawCharacter(-1) unloadCharacter(2^31 - 1)", nullptr},
        {"loadBackground('b.png', 65535)", "loadBackground: out of memory"},
        {"loadCharacter('b.png', 65535)", "loadCharacter: out of memory"},
    };
    for (const Row &row : rows) {
        std::string error;
        FailLargeAllocations fail(size_t{1} << 20);
        runCapture(row.call, &error);
        if (row.error) {
            EXPECT_EQ(error, std::string("[string \"") + row.call + "\"]:1: " + row.error);
        } else {
            EXPECT_EQ(error, "") << row.call;
            EXPECT_EQ(fail.refused(), 0) << row.call;
        }
    }
    EXPECT_EQ(backgroundTextures.size(), 1u);
    EXPECT_EQ(characterTextures.size(), 1u);
    EXPECT_NE(backgroundTextures[0].texture.id, background); // replaced by the load into slot 0
    EXPECT_EQ(characterTextures[0].texture.id, character);
    EXPECT_EQ(fake::state().liveTextures.count(character), 1u);
    EXPECT_EQ(fake::state().badReleases, 0);
    EXPECT_EQ(lua("loadCharacter('b.png', 65535)"), std::vector<std::string>{});
    EXPECT_EQ(characterTextures.size(), 65536u);
}

TEST_F(LayersTest, ArgumentErrorsAreLuasStandardOnes)
{
    lua("loadBackground('a.png', 0) drawBackground(0, 0, 1, 0)");
    unsigned first = backgroundTextures[0].texture.id;
    // The index is read, the slot made and emptied before the file name is read.
    EXPECT_NE(quietRun("loadBackground(nil, 0)").find("bad argument #1 to 'loadBackground'"), std::string::npos);
    EXPECT_EQ(backgroundTextures[0].texture.id, 0u);
    EXPECT_FALSE(fake::state().liveTextures.count(first));
    EXPECT_NE(quietRun("loadCharacter('a.png', 1.5)").find("bad argument #2 to 'loadCharacter'"), std::string::npos);
    EXPECT_NE(quietRun("drawBackground('x', 0, 1, 'y')").find("bad argument #4 to 'drawBackground'"), std::string::npos);
    EXPECT_NE(quietRun("drawCharacter(0, 0, nil, 0)").find("bad argument #3 to 'drawCharacter'"), std::string::npos);
    EXPECT_NE(quietRun("stopDrawBackground()").find("bad argument #1 to 'stopDrawBackground'"), std::string::npos);
    EXPECT_EQ(fake::state().badReleases, 0);
}

TEST_F(LayersTest, EveryTextureIsReleasedOnceAcrossReloadsResetsAndShutdown)
{
    fake::state().frameTime = 1.0f;
    lua("loadBackground('a.png', 0) drawBackground(0, 0, 1, 0)"
        "loadCharacter('c.png', 1) drawCharacter(0, 0, 1, 1)");
    drawFrame();
    unsigned oldBackground = backgroundTextures[0].texture.id;

    // Reloading a shown background swaps the image at once, without a fade.
    fake::state().textureSizes["b.png"] = {300, 300};
    lua("loadBackground('b.png', 0)");
    std::vector<fake::Call> draws = drawFrame();
    EXPECT_EQ(draws[0].args[0], backgroundTextures[0].texture.id);
    EXPECT_EQ(draws[0].args[8], 255);
    EXPECT_EQ(backgroundTextures[0].width, 100.0f); // centred with the old size until the next draw
    EXPECT_FALSE(fake::state().liveTextures.count(oldBackground));

    // Reloading a shown character fades it out with the new image.
    fake::state().frameTime = 1.0f / 60.0f;
    lua("loadCharacter('d.png', 1)");
    draws = drawFrame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].args[0], characterTextures[1].texture.id);
    EXPECT_NEAR(characterTextures[1].alpha, 0.85, 1e-5);

    // Unloading a shown slot makes it disappear at once; the slot stays for reuse.
    lua("unloadCharacter(1) unloadCharacter(1) unloadBackground(0)");
    EXPECT_TRUE(drawFrame().empty());
    EXPECT_EQ(characterTextures.size(), 2u);
    lua("loadCharacter('e.png', 1) drawCharacter(5, 5, 1, 1)");
    EXPECT_EQ(drawFrame().size(), 1u);

    // A failed load leaves an empty slot that is never drawn.
    fake::state().failLoads = {"missing.png"};
    lua("loadBackground('missing.png', 2) drawBackground(0, 0, 1, 2)");
    EXPECT_EQ(drawFrame().size(), 1u);

    captureStdout(resetAllScriptValues);
    EXPECT_TRUE(fake::state().liveTextures.empty());
    lua("loadBackground('a.png', 3) loadCharacter('c.png', 0) unloadBackground(3)");
    captureStdout(unloadResourcesLogic);
    EXPECT_TRUE(fake::state().liveTextures.empty());
    EXPECT_EQ(fake::state().badReleases, 0) << ::testing::PrintToString(fake::state().badReleaseLog);
    EXPECT_EQ(fake::state().textureLoads, fake::state().textureUnloads);
}

} // namespace
