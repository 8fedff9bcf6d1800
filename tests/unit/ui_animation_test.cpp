// UI frame animations: loading numbered sequences, timing, drawing, and
// releasing every frame once.
#include "app/shutdown.h"
#include "graphics/effects.h"
#include "support/engine_fixture.h"
#include "unit/alloc_failure.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class UIAnimationTest : public EngineTest {
protected:
    std::string dir;
    void SetUp() override
    {
        EngineTest::SetUp();
        // The process id keeps apart runs of the same test in other build
        // folders at the same time.
        dir = ::testing::TempDir() + "emaki-ui-animation-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }
    void touch(const std::string &name) { std::ofstream(dir + "/" + name) << "png"; }
    void touchSequence(const std::string &base, int count)
    {
        for (int n = 1; n <= count; n++) {
            char name[64];
            std::snprintf(name, sizeof name, "%s-%03d.png", base.c_str(), n);
            touch(name);
        }
    }
    // One frame of the animation; returns the id of the frame drawn (0: none).
    double frame()
    {
        fake::state().calls.clear();
        playUIAnimation(framesUI, animationAlpha);
        std::vector<fake::Call> draws = fake::callsNamed("DrawTexturePro");
        return draws.empty() ? 0 : draws[0].args[0];
    }
    void fakeFrames(int count)
    {
        framesUI.clear();
        for (int i = 0; i < count; i++) framesUI.push_back(fake::newTexture(10, 10));
    }
};

TEST_F(UIAnimationTest, LoadsANumberedSequenceUpToTheFirstGap)
{
    touch("walk-001.png");
    touch("walk-002.png");
    touch("walk-004.png");
    touch("run-0001.png"); // four digits are not frame 1
    std::vector<std::string> lines = lua("loadAnimationUI('" + dir + "', 'walk')");
    EXPECT_EQ(lines, (std::vector<std::string>{"walk-001.png", "Loaded frame for UI 1 - walk-001.png", "walk-002.png",
                                               "Loaded frame for UI 2 - walk-002.png",
                                               "Frames for ui animations length: 2"}));
    ASSERT_EQ(framesUI.size(), 2u);
    std::vector<fake::Call> loads = fake::callsNamed("LoadTexture");
    EXPECT_EQ(loads[1].text, dir + "/walk-002.png");
    EXPECT_EQ(fake::countCalls("SetTextureFilter"), 0);
    EXPECT_EQ(screenWidth, 1280);
    EXPECT_EQ(screenHeight, 720);

    EXPECT_EQ(lua("loadAnimationUI('" + dir + "', 'run')"),
              std::vector<std::string>{"Frames for ui animations length: 0"});
    EXPECT_TRUE(framesUI.empty());

    // Frame 1000 comes from name-1000.png.
    touchSequence("long", 999);
    touch("long-1000.png");
    lua("loadAnimationUI('" + dir + "', 'long')");
    ASSERT_EQ(framesUI.size(), 1000u);
    EXPECT_EQ(fake::callsNamed("LoadTexture").back().text, dir + "/long-1000.png");
}

// Only regular files are frames, and a sequence stops at MAX_UI_FRAMES with
// one line: a folder given as "anim\0" made every frame name "exist".
TEST_F(UIAnimationTest, OnlyRegularFilesAreFramesUpToTheLimit)
{
    touch("walk-001.png");
    std::filesystem::create_directories(dir + "/walk-002.png");
    touch("walk-003.png");
    lua("loadAnimationUI('" + dir + "', 'walk')");
    EXPECT_EQ(framesUI.size(), 1u);

    touchSequence("many", MAX_UI_FRAMES + 2);
    std::vector<std::string> lines = lua("loadAnimationUI('" + dir + "', 'many')");
    EXPECT_EQ(framesUI.size(), static_cast<size_t>(MAX_UI_FRAMES));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "loadAnimationUI: the sequence stops at the limit of 4096 frames; "
                                       "many-4097.png and the frames after it are not loaded");
    EXPECT_EQ(lines.back(), "Frames for ui animations length: 4096");
}

TEST_F(UIAnimationTest, AdvancesTwiceOnEvery24thFrameAt60FramesPerSecond)
{
    fakeFrames(200);
    lua("playAnimationUI()");
    fake::state().frameTime = 1.0f / 60.0f;
    std::vector<int> doubleSteps;
    int previous = currentFrame;
    for (int n = 1; n <= 100; n++) {
        frame();
        int advanced = currentFrame - previous;
        previous = currentFrame;
        if (advanced != 1) {
            EXPECT_EQ(advanced, 2) << "frame " << n;
            doubleSteps.push_back(n);
        }
    }
    EXPECT_EQ(doubleSteps, (std::vector<int>{24, 48, 72, 96}));
}

TEST_F(UIAnimationTest, LongTinyAndZeroDurations)
{
    fakeFrames(5);
    struct Row {
        float duration, frameTime;
        int frames, expectedFrame; // -1: any frame will do
    };
    const Row rows[] = {
        {0.016f, 0.05f, 1, 3},         // a long frame advances several at once
        {0.016f, 0.05f, 2, 1},         // ... and wraps: 3 + 3 = 6, frame 1 of 5
        {0.1f, 1.0f / 60.0f, 7, 1},    // 0.1 s per frame: one change in six or seven frames
        {0.1f, 0.5f, 1, 0},            // whole durations come off one at a time in float: five changes
                                       // (by division 0.5 / 0.1f is just under 5, giving four)
        {0.0f, 0.5f, 3, 0},            // 0 or below freezes
        {-1.0f, 0.5f, 3, 0},
        {1e-30f, 1.0f / 60.0f, 3, -1}, // a tiny duration must not spin
    };
    for (const Row &row : rows) {
        captureStdout([] { stopUIAnimation(); }); // rewinds: frame 0, clock 0
        frame();
        playAnimation = true;
        frameDuration = row.duration;
        fake::state().frameTime = row.frameTime;
        for (int i = 0; i < row.frames; i++) frame();
        if (row.expectedFrame >= 0) {
            EXPECT_EQ(currentFrame, row.expectedFrame) << row.duration;
        }
        EXPECT_GE(currentFrame, 0);
        EXPECT_LT(currentFrame, 5);
    }
}

TEST_F(UIAnimationTest, ADurationLastsUntilTheNextStop)
{
    touchSequence("fx", 3);
    std::vector<std::string> lines = lua("loadAnimationUI('" + dir + "', 'fx', 0.1)");
    EXPECT_EQ(lines.back(), "frameDuration: 0.1");
    lua("loadAnimationUI('" + dir + "', 'fx')");
    lua("loadAnimationUI('" + dir + "', 'fx', 0.5, 'extra')"); // four arguments: no duration
    EXPECT_FLOAT_EQ(frameDuration, 0.1f);
    EXPECT_EQ(lua("stopAnimationUI()"), std::vector<std::string>{"Animation UI stop"});
    EXPECT_FLOAT_EQ(frameDuration, 0.016f);
    // A bad duration is read after the frames were loaded.
    EXPECT_NE(quietRun("loadAnimationUI('" + dir + "', 'fx', 'slow')").find("bad argument #3 to 'loadAnimationUI'"),
              std::string::npos);
    EXPECT_EQ(framesUI.size(), 3u);
    EXPECT_NE(quietRun("loadAnimationUI('" + dir + "')").find("bad argument #2 to 'loadAnimationUI'"), std::string::npos);
    EXPECT_EQ(fake::state().liveTextures.size(), 3u); // each reload released the frames it replaced
}

TEST_F(UIAnimationTest, OpacityIsCheckedAndKeptForLaterPlays)
{
    struct Row {
        const char *call;
        std::vector<std::string> lines;
        bool playing;
    };
    const Row rows[] = {
        {"playAnimationUI(300)",
         {"Animation UI start", "animationAlpha before reconfig: 127", "Conversion positive overflow"},
         false},
        {"playAnimationUI(-1)",
         {"Animation UI start", "animationAlpha before reconfig: 127", "Conversion negative overflow"},
         false},
        {"playAnimationUI(200)",
         {"Animation UI start", "animationAlpha before reconfig: 127", "animationAlpha after reconfig: 200"},
         true},
        {"stopAnimationUI() playAnimationUI()", {"Animation UI stop", "Animation UI start"}, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(lua(row.call), row.lines) << row.call;
        EXPECT_EQ(playAnimation, row.playing) << row.call;
    }
    EXPECT_EQ(animationAlpha, 200);
    EXPECT_NE(quietRun("playAnimationUI(0.5)").find("bad argument #1 to 'playAnimationUI'"), std::string::npos);

    // Drawn stretched over the design size at the origin of camera space, at that opacity.
    framesUI = {fake::newTexture(64, 32)};
    screenWidth = 1280;
    screenHeight = 720;
    frame();
    std::vector<fake::Call> draws = fake::callsNamed("DrawTexturePro");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<double>{double(framesUI[0].id), 0, 0, 64, 32, 0, 0, 1280, 720, 0, 0, 0, 255,
                                                  255, 255, 200}));
}

TEST_F(UIAnimationTest, WrapsLoopsAndRestartsFromFrameZeroAfterAStop)
{
    fakeFrames(3);
    fake::state().frameTime = 0.016f;
    lua("playAnimationUI()");
    std::vector<double> shown;
    for (int i = 0; i < 5; i++) shown.push_back(frame());
    std::vector<double> ids = {double(framesUI[0].id), double(framesUI[1].id), double(framesUI[2].id)};
    EXPECT_EQ(shown, (std::vector<double>{ids[1], ids[2], ids[0], ids[1], ids[2]}));

    lua("stopAnimationUI()");
    EXPECT_EQ(frame(), 0); // idle: nothing drawn
    fake::state().frameTime = 0.001f;
    lua("playAnimationUI()");
    EXPECT_EQ(frame(), ids[0]);
}

// Running out of memory while the frame names are made is a Lua error naming
// the function; the frames loaded stay. Allocations of a megabyte or more fail.
TEST_F(UIAnimationTest, OutOfMemoryWhileLoadingIsALuaErrorAndKeepsTheFrames)
{
    touchSequence("walk", 2);
    lua("loadAnimationUI('" + dir + "', 'walk', 0.1)");
    ASSERT_EQ(framesUI.size(), 2u);
    const std::vector<Texture> loaded = framesUI;
    for (const char *call : {"loadAnimationUI(string.rep('d', 2 << 20), 'walk', 0.5)",
                             "loadAnimationUI('.', string.rep('w', 2 << 20))"}) {
        std::string error;
        {
            FailLargeAllocations fail(size_t{1} << 20);
            error = quietRun(call);
        }
        EXPECT_NE(error.find("loadAnimationUI: out of memory"), std::string::npos) << error;
        ASSERT_EQ(framesUI.size(), 2u);
        EXPECT_EQ(framesUI[0].id, loaded[0].id);
        EXPECT_EQ(frameDuration, 0.1f);
    }
    EXPECT_EQ(fake::state().liveTextures.size(), 2u);
}

TEST_F(UIAnimationTest, EmptyShorterAndReleasedSequencesAreSafe)
{
    lua("playAnimationUI()");
    EXPECT_EQ(frame(), 0); // nothing loaded: nothing drawn

    touchSequence("long", 6);
    touchSequence("short", 2);
    lua("loadAnimationUI('" + dir + "', 'long')");
    fake::state().frameTime = 0.016f;
    for (int i = 0; i < 5; i++) frame();
    EXPECT_EQ(currentFrame, 5);

    // A shorter sequence loaded while playing starts again at frame 0.
    lua("loadAnimationUI('" + dir + "', 'short')");
    EXPECT_EQ(fake::state().liveTextures.size(), 2u);
    fake::state().frameTime = 0.001f;
    EXPECT_EQ(frame(), framesUI[0].id);
    fake::state().frameTime = 0.016f;
    EXPECT_EQ(frame(), framesUI[1].id);

    // Unloading releases and empties the list; the animation keeps playing with nothing to show.
    lua("unloadAnimationUI() unloadAnimationUI()");
    EXPECT_TRUE(framesUI.empty());
    EXPECT_TRUE(playAnimation);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(fake::state().badReleases, 0);

    // A frame that could not be decoded is skipped when drawn; shutdown releases the rest once.
    fake::state().failLoads = {dir + "/short-001.png"};
    lua("loadAnimationUI('" + dir + "', 'short')");
    currentFrame = 0;
    fake::state().frameTime = 0.001f;
    EXPECT_EQ(frame(), 0);
    captureStdout(unloadResourcesLogic);
    EXPECT_TRUE(fake::state().liveTextures.empty());
    EXPECT_EQ(fake::state().badReleases, 0);
}

} // namespace
