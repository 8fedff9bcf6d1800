// The engine's own count of live textures against the stand-in's live set,
// through a run that touches every place a texture is loaded or released.
#include "app/game.h"
#include "app/shutdown.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"

#include <functional>

namespace {

class TextureCountTest : public EngineTest {};

// After every step, the engine's liveTextureCount must equal the number of textures the fake still
// holds; the step name in the message shows where the two first part.
TEST_F(TextureCountTest, FollowsEveryLoadAndReleaseFromStartUpToShutdown)
{
    // Loads of these two names fail, so the layer, texture, font and dialog steps also take their
    // failure paths, and a failed load must not be counted.
    fake::state().failLoads = {"missing.png", "missing.ttf"};
    // These dialog images are replaced later by setDialogBoxBackground and setDialogEndIndicator
    // in the dialog images step.
    systemSettings.dialogBoxEndIndicator = "circle.png";
    systemSettings.dialogBoxBackground = "box.png";
    // Three empty frames named fx-001.png to fx-003.png, which loadAnimationUI picks up as a
    // numbered sequence; the "fx-00" prefix only holds for single digits.
    for (int i = 1; i <= 3; i++) file("fx-00" + std::to_string(i) + ".png", "");
    // The trailing space lets this snippet be joined to other calls in one chunk of script.
    const std::string fx = "loadAnimationUI('" + dir() + "', 'fx', 0.1) ";
    // The script loaded at reset keeps a texture in the global keep and a background on screen, so
    // the shutdown step has to release both.
    const std::string next = file("next.lua", "keep = loadTexture('t.png')\n"
                                              "loadBackground('bg.png', 0)\n"
                                              "drawBackground(1, 1, 1, 0)\n"
                                              "function EventLoop() end\n");

    struct Step {
        const char *name;
        std::function<void()> action;
    };
    // The steps run in this order and each one builds on the state the earlier ones left, so a
    // second gameInit replaces what the first loaded and shutdown comes last.
    const Step steps[] = {
        {"start-up font", [] { textFont = loadFontFile("start.ttf"); }},
        {"game start", [] { gameInit(); }},
        {"second game start", [] { gameInit(); }},
        {"layers, reloaded while shown",
         [&] {
             // This reloads a background while it is shown, loads the same character twice, loads
             // a failing image, and unloads the same layer twice.
             run("loadBackground('bg.png', 0) drawBackground(1, 1, 1, 0) loadBackground('bg2.png', 0)\n"
                 "loadCharacter('c.png', 3) drawCharacter(1, 1, 1, 3) loadCharacter('c.png', 3)\n"
                 "loadBackground('missing.png', 1) loadBackground('bg.png', 2)\n"
                 "unloadBackground(0) unloadBackground(0)");
         }},
        {"animation", [&] { run(fx + "playAnimationUI() " + fx + "unloadAnimationUI() " + fx); }},
        {"texture objects",
         [&] {
             // held stays referenced until shutdown, a is unloaded twice, and the last
             // unreferenced texture is left for collectgarbage to release.
             run("held = loadTexture('t.png') local a = loadTexture('t.png') unloadTexture(a) unloadTexture(a)\n"
                 "loadTexture('missing.png') loadTexture('t.png') collectgarbage()");
         }},
        {"fonts",
         [&] { run("loadFont('a.ttf') setFont('b.ttf') loadFont('missing.ttf') loadFont('c.ttf') unloadFont() loadFont('d.ttf')"); }},
        {"dialog images",
         [&] {
             run("setDialogBoxBackground('box2.png') setDialogEndIndicator('missing.png') "
                 "setDialogEndIndicator('ring.png')");
         }},
        {"script reset", [&] { resetAllScriptValues(); luaInit(next.c_str()); }},
        {"shutdown", [] { luaClose(); unloadResourcesLogic(); }},
    };

    for (const Step &step : steps) {
        captureStdout(step.action);
        EXPECT_EQ(liveTextureCount, static_cast<int>(fake::state().liveTextures.size())) << "after " << step.name;
    }
    // Shutdown leaves nothing live, even though the count stayed equal at every step.
    EXPECT_EQ(liveTextureCount, 0);
    EXPECT_EQ(textureBytesHeld, 0u) << "a release path keeps its bytes counted";
    EXPECT_EQ(fake::state().badReleases, 0);
    // This guards against a run that loaded almost nothing and so matched the fake trivially.
    EXPECT_GT(fake::state().textureLoads, 20);
}

std::string be32(uint32_t v)
{
    // The most significant byte comes first, and each char keeps only the low 8 bits; for example,
    // be32(13) gives the bytes 0, 0, 0, 13.
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A game could load textures until the driver gave out, then got silent empty
// ones. Past the limit a load is refused with a line, before decoding when the
// header tells the size; releases give the room back.
TEST_F(TextureCountTest, LoadsPastTheMemoryLimitAreRefusedAndReleasesGiveRoomBack)
{
    const std::string conf = file("settings.conf", "TEXTURE_MEMORY_MB: 10\n");
    captureStdout([&] { startTextureMemoryLimit(conf); });
    // 10 MiB is 10 << 20 = 10,485,760 bytes.
    ASSERT_EQ(textureMemoryLimit, uint64_t{10} << 20);
    for (const char *name : {"a.png", "b.png", "c.png"}) fake::state().textureSizes[name] = {1024, 1024}; // 4 MiB
    // The header gives 9000 × 8000 pixels; at 4 bytes each that is about 274.7 MiB, which with the
    // 8 MiB already held is the 283 MiB named in the refusal.
    const std::string huge = file("huge.png", std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(9000) +
                                                  be32(8000) + std::string("\x08\x06\0\0\0", 5) + be32(0));
    Texture a{}, b{}, c{};
    Font font{};
    struct Step {
        const char *name;
        std::function<void()> action;
        // The bytes held after the step, floored to whole MiB by >> 20.
        uint64_t heldMiB;
        const char *line; // the refusal, or "" for none
    };
    // Trace: a gives 4, b gives 8, and c would make 12, which is over 10, so it is refused and 8
    // stays; freeing a gives 4, so c fits at 8; the font atlas must stay under 1 MiB for the floor
    // to remain 8.
    const Step steps[] = {
        {"first", [&] { a = loadTextureFile("a.png"); }, 4, ""},
        {"second", [&] { b = loadTextureFile("b.png"); }, 8, ""},
        {"third, past the limit", [&] { c = loadTextureFile("c.png"); }, 8,
         "Image could not be loaded (textures would hold 12 MiB, beyond the limit of 10 MiB set by "
         "TEXTURE_MEMORY_MB): c.png"},
        {"a header past the limit", [&] { loadTextureFile(huge.c_str()); }, 8, "(textures would hold 283 MiB,"},
        {"a release", [&] { releaseTexture(a); }, 4, ""},
        {"third again, in the room given back", [&] { c = loadTextureFile("c.png"); }, 8, ""},
        {"a font atlas counts", [&] { font = loadFontFileEx("f.ttf", 32, nullptr, 95); }, 8, ""},
        {"releases", [&] { releaseFont(font); releaseTexture(b); releaseTexture(c); }, 0, ""},
    };
    // Only calls made by these steps are left for the final check that the huge file never reached
    // a load call.
    fake::state().calls.clear();
    for (const Step &step : steps) {
        const std::vector<std::string> lines = logLines(captureStdout(step.action));
        EXPECT_EQ(textureBytesHeld >> 20, step.heldMiB) << step.name;
        EXPECT_EQ(liveTextureCount, static_cast<int>(fake::state().liveTextures.size())) << step.name;
        // An empty line in the step means the step must log nothing at all.
        if (*step.line == '\0') {
            EXPECT_TRUE(lines.empty()) << step.name << ": " << (lines.empty() ? "" : lines[0]);
        } else {
            // ASSERT, so lines[0] is never read when nothing was logged.
            ASSERT_EQ(lines.size(), 1u) << step.name;
            // A substring match, so the huge-header step only checks the start of its refusal.
            EXPECT_NE(lines[0].find(step.line), std::string::npos) << step.name << ": " << lines[0];
        }
    }
    EXPECT_EQ(textureBytesHeld, 0u);
    EXPECT_EQ(fake::state().badReleases, 0);
    // Refused from its header: never decoded nor uploaded.
    for (const fake::Call &call : fake::state().calls) EXPECT_NE(call.text, huge) << call.fn;
}

TEST_F(TextureCountTest, TheMemoryLimitIsReadFromItsOptionalKey)
{
    // Each case gives the config text, the limit it should give in MiB, and a part of the expected
    // log, or "" for silence.
    const struct {
        const char *text;
        uint64_t limitMiB;
        const char *line;
    } cases[] = {
        {"TITLE: t\n", 2048, ""},
        {"TEXTURE_MEMORY_MB: 512\n", 512, "Value for texture_memory: 512"},
        {"TEXTURE_MEMORY_MB: 0\n", 2048, "Setting TEXTURE_MEMORY_MB: '0' is not a whole number of MiB above 0; the limit stays 2048 MiB"},
        {"TEXTURE_MEMORY_MB: lots\n", 2048, "is not a whole number of MiB above 0"},
        {"TEXTURE_MEMORY_MB: 99999999999\n", 2048, "is not a whole number of MiB above 0"},
    };
    for (const auto &c : cases) {
        // Counts are reset so each case parses from the same starting state.
        resetResourceCount();
        const std::string conf = file("settings.conf", c.text);
        const std::string out = captureStdout([&] { startTextureMemoryLimit(conf); });
        // MiB is converted to bytes; for example, 512 << 20 = 536,870,912.
        EXPECT_EQ(textureMemoryLimit, c.limitMiB << 20) << c.text;
        if (*c.line == '\0') EXPECT_TRUE(logLines(out).empty()) << c.text << out;
        else EXPECT_NE(out.find(c.line), std::string::npos) << c.text << out;
    }
}

} // namespace
