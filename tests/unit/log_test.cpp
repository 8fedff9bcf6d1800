/*
 * Checks the console logger's formatting of floats, NaN, booleans, integers, exit code names and
 * strings that hold a null byte, the thirteen-field printout of a default TextureEngine slot, the
 * exit code name table, and what resetAllScriptValues does. The row tests capture standard output
 * and compare it with the exact expected text. The reset test runs on the engine fixture, whose
 * fake state records which textures are live and counts any release of a texture that is not.
 */
#include "app/game.h"
#include "graphics/layers.h"
#include "support/engine_fixture.h"
#include "system/abstraction.h"

#include <cmath>

namespace {

std::string logged(const std::function<void()> &fn) { return captureStdout(fn); }

TEST(ConsoleLog, FormatsValuesOfEveryKind)
{
    struct Row {
        std::function<void()> write;
        std::string expected;
    };
    Row rows[] = {
        {[] { debugWriteln("scale: ", 1.5f); }, "INFO: ENGINE: scale: 1.5\n"},
        {[] { debugWriteln("frameDuration: ", 0.016f); }, "INFO: ENGINE: frameDuration: 0.016\n"},
        {[] { debugWriteln(1.0f, 1920.0f, -0.5); }, "INFO: ENGINE: 11920-0.5\n"},
        {[] { debugWriteln(NAN); }, "INFO: ENGINE: nan\n"},
        {[] { debugWriteln(-NAN); }, "INFO: ENGINE: nan\n"},
        {[] { debugWriteln(true, false); }, "INFO: ENGINE: truefalse\n"},
        {[] { debugWriteln(uint8_t(127), " ", int64_t(-5), " ", 42u); }, "INFO: ENGINE: 127 -5 42\n"},
        {[] { debugWriteln(exitCodeName(EXIT_FILE_NOT_FOUND)); }, "INFO: ENGINE: EXIT_FILE_NOT_FOUND\n"},
        {[] { debugWriteln(std::string("a\0b", 3)); }, std::string("INFO: ENGINE: a\0b\n", 18)},
    };
    for (const Row &row : rows) EXPECT_EQ(logged(row.write), row.expected);
}

TEST(ConsoleLog, WritesAFreshSlotWithItsThirteenFields)
{
    TextureEngine slot;
    // A default slot prints nan in its unset position, size and scale fields, a Texture with all
    // zero fields, and white.
    EXPECT_EQ(logged([&] { debugWriteln(slot); }),
              "INFO: ENGINE: TextureEngine(false, false, nan, nan, nan, nan, Texture(0, 0, 0, 0, 0), nan, "
              "Color(255, 255, 255, 255), 0, 0, 9, false)\n");
}

TEST(ConsoleLog, PrintsExitCodesByName)
{
    EXPECT_STREQ(exitCodeName(EXIT_OK), "EXIT_OK");
    EXPECT_STREQ(exitCodeName(EXIT_FILE_NOT_FOUND), "EXIT_FILE_NOT_FOUND");
    EXPECT_STREQ(exitCodeName(EXIT_SCRIPT_ERROR), "EXIT_SCRIPT_ERROR");
}

class ResetTest : public EngineTest {};

TEST_F(ResetTest, ReleasesEachTextureOnceAndEmptiesTheLayers)
{
    backgroundTextures.resize(3);
    characterTextures.resize(2);
    backgroundTextures[1].texture = fake::newTexture(10, 10);
    backgroundTextures[2].texture = fake::newTexture(10, 10);
    backgroundTextures[2].drawTexture = true;
    characterTextures[0].texture = fake::newTexture(10, 10);
    // A slot the script already unloaded holds id 0 and is skipped.
    releaseSlotTexture(backgroundTextures[1]);
    // A nonzero choice makes the reset to 0 observable.
    selectedChoice = 4;

    std::string out = captureStdout(resetAllScriptValues);
    EXPECT_EQ(logLines(out), std::vector<std::string>{"Resetting all values!"});
    EXPECT_EQ(selectedChoice, 0);
    EXPECT_TRUE(backgroundTextures.empty());
    EXPECT_TRUE(characterTextures.empty());
    // A capacity of 0 shows that the reset frees the array's storage as well as emptying it.
    EXPECT_EQ(backgroundTextures.capacity(), 0u);
    EXPECT_TRUE(fake::state().liveTextures.empty());
    // Three textures were made and one was released by hand. An empty live set with no bad
    // releases means the reset released the other two once each and did not touch the emptied slot
    // again.
    EXPECT_EQ(fake::state().badReleases, 0);

    // A slot created after the reset starts from the defaults.
    backgroundTextures.resize(4);
    // A slot made after the reset has NaN for its x, as a default TextureEngine does.
    EXPECT_TRUE(std::isnan(backgroundTextures[3].x));
    EXPECT_EQ(backgroundTextures[3].alpha, 0.0f);
}

} // namespace
