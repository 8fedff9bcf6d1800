// The engine's own count of live textures against the stand-in's live set,
// through a run that touches every place a texture is loaded or released.
#include "app/game.h"
#include "app/shutdown.h"
#include "resources/resources.h"
#include "support/engine_fixture.h"

#include <functional>

namespace {

class TextureCountTest : public EngineTest {};

TEST_F(TextureCountTest, FollowsEveryLoadAndReleaseFromStartUpToShutdown)
{
    fake::state().failLoads = {"missing.png", "missing.ttf"};
    systemSettings.dialogBoxEndIndicator = "circle.png";
    systemSettings.dialogBoxBackground = "box.png";
    for (int i = 1; i <= 3; i++) file("fx-00" + std::to_string(i) + ".png", "");
    const std::string fx = "loadAnimationUI('" + dir() + "', 'fx', 0.1) ";
    const std::string next = file("next.lua", "keep = loadTexture('t.png')\n"
                                              "loadBackground('bg.png', 0)\n"
                                              "drawBackground(1, 1, 1, 0)\n"
                                              "function EventLoop() end\n");

    struct Step {
        const char *name;
        std::function<void()> action;
    };
    const Step steps[] = {
        {"start-up font", [] { textFont = loadFontFile("start.ttf"); }},
        {"game start", [] { gameInit(); }},
        {"second game start", [] { gameInit(); }},
        {"layers, reloaded while shown",
         [&] {
             run("loadBackground('bg.png', 0) drawBackground(1, 1, 1, 0) loadBackground('bg2.png', 0)\n"
                 "loadCharacter('c.png', 3) drawCharacter(1, 1, 1, 3) loadCharacter('c.png', 3)\n"
                 "loadBackground('missing.png', 1) loadBackground('bg.png', 2)\n"
                 "unloadBackground(0) unloadBackground(0)");
         }},
        {"animation", [&] { run(fx + "playAnimationUI() " + fx + "unloadAnimationUI() " + fx); }},
        {"texture objects",
         [&] {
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
    EXPECT_EQ(liveTextureCount, 0);
    EXPECT_EQ(fake::state().badReleases, 0);
    EXPECT_GT(fake::state().textureLoads, 20);
}

} // namespace
