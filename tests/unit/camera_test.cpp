// Camera: moveCamera, restoreCamera, isCameraMoving and the glide step.
#include "app/game.h"
#include "graphics/camera.h"
#include "graphics/effects.h"
#include "support/engine_fixture.h"

#include <cmath>

namespace {

class CameraTest : public EngineTest {
protected:
    // Runs glide steps at 60 frames per second until the glide stops; returns
    // the number of steps taken (capped).
    int glideToRest(int cap = 1000)
    {
        fake::state().frameTime = 1.0f / 60.0f;
        int steps = 0;
        while (isCameraMoving && steps < cap) {
            cameraGlideStep();
            steps++;
        }
        return steps;
    }
    bool scriptSaysMoving()
    {
        EXPECT_EQ(quietRun("moving = isCameraMoving()"), "");
        lua_getglobal(L, "moving");
        bool moving = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return moving;
    }
};

TEST_F(CameraTest, AGlideOf500UnitsEndsAfter53FramesShortOfTheTarget)
{
    EXPECT_FALSE(scriptSaysMoving());
    std::string out = runCapture("moveCamera(1140, 360)");
    EXPECT_EQ(logLines(out), std::vector<std::string>{"114036015"}); // x, y, zoom, speed with nothing between
    EXPECT_TRUE(scriptSaysMoving());
    EXPECT_EQ(camera.target.x, 640.0f); // the call itself does not move the camera

    EXPECT_EQ(glideToRest(), 53);
    EXPECT_NEAR(1140.0f - camera.target.x, 4.97, 0.01); // not snapped onto the target
    EXPECT_EQ(camera.target.y, 360.0f);
    EXPECT_FALSE(scriptSaysMoving());
}

TEST_F(CameraTest, ZoomStopsWithinHalfAUnitOfItsTarget)
{
    struct Row {
        const char *call;
        int frames;
        float zoom;
    };
    const Row rows[] = {
        {"moveCamera(640, 360, 1.4)", 1, 1.0333f},
        {"moveCamera(640, 360, 2.0)", 8, 1.5013f},
        {"moveCamera(640, 360, nil, nil)", 1, 1.0f}, // defaults: zoom 1, speed 5
    };
    for (const Row &row : rows) {
        camera.zoom = 1.0f;
        EXPECT_EQ(quietRun(row.call), "");
        EXPECT_EQ(glideToRest(), row.frames) << row.call;
        EXPECT_NEAR(camera.zoom, row.zoom, 1e-3) << row.call;
    }
    EXPECT_EQ(cameraMoveSpeed, 5.0f);
    EXPECT_EQ(cameraTargetZoom, 1.0f);
}

TEST_F(CameraTest, FastGlidesOvershootAndSwingBack)
{
    // 90 units per second at 60 fps: f = 1.5, the remaining distance halves and flips sign each frame.
    EXPECT_EQ(quietRun("moveCamera(1140, 360, 1, 90)"), "");
    fake::state().frameTime = 1.0f / 60.0f;
    const float expected[] = {1390, 1015, 1202.5f, 1108.75f, 1155.625f, 1132.1875f, 1143.90625f};
    for (float x : expected) {
        ASSERT_TRUE(isCameraMoving);
        cameraGlideStep();
        EXPECT_NEAR(camera.target.x, x, 1e-2);
    }
    EXPECT_FALSE(isCameraMoving);
}

TEST_F(CameraTest, SpeedsThatCouldNeverEndTheGlideLandOnTheTarget)
{
    // Unbounded, each of these swung out further every frame: the glide never
    // ended and the camera flew off (a script waiting for it hung).
    struct Row {
        const char *call;
        float frameTime;
    };
    const Row rows[] = {
        {"moveCamera(1140, 600, 2, 120)", 1.0f / 60.0f}, // f = 2 at 60 fps
        {"moveCamera(1140, 600, 2, 3)", 0.7f},           // a frame of 0.7 s on a slow machine
        {"moveCamera(1140, 600, 2, 0/0)", 1.0f / 60.0f}, // a speed that is not a number
        {"moveCamera(1140, 600, 2, math.huge)", 1.0f / 60.0f},
        {"moveCamera(1140, 600, 2, -5)", 1.0f / 60.0f},  // glided away, further every frame
        {"moveCamera(1140, 600, 2, 0)", 1.0f / 60.0f},   // stood still, moving for ever
        {"moveCamera(1140, 600, 2, 1e-30)", 1.0f / 60.0f}, // too slow to move a float at all
    };
    for (const Row &row : rows) {
        camera.target = {640.0f, 360.0f};
        camera.zoom = 1.0f;
        EXPECT_EQ(quietRun(row.call), "");
        fake::state().frameTime = row.frameTime;
        cameraGlideStep();
        EXPECT_FALSE(isCameraMoving) << row.call;
        EXPECT_EQ(camera.target.x, 1140.0f) << row.call;
        EXPECT_EQ(camera.target.y, 600.0f) << row.call;
        EXPECT_EQ(camera.zoom, 2.0f) << row.call;
    }
}

// Far out, floats are 8 units apart: a step of a twelfth of the way adds
// nothing once within 8, short of the 5 the glide stops at. It lands instead.
// A target that is not a number ends the glide where the camera is, still
// drawable. A frame that took no time moves nothing and ends nothing.
TEST_F(CameraTest, AGlideThatCanGetNoCloserEnds)
{
    EXPECT_EQ(quietRun("moveCamera(1e8, 360)"), "");
    fake::state().frameTime = 0.0f;
    cameraGlideStep();
    EXPECT_TRUE(isCameraMoving);
    EXPECT_LT(glideToRest(), 1000);
    EXPECT_FALSE(isCameraMoving);
    EXPECT_EQ(camera.target.x, 1e8f);

    for (const char *call : {"moveCamera(0/0, 360)", "moveCamera(640, -math.huge)", "moveCamera(640, 360, 1/0)"}) {
        camera.target = {640.0f, 360.0f};
        camera.zoom = 1.0f;
        EXPECT_EQ(quietRun(call), "");
        EXPECT_EQ(glideToRest(), 1) << call;
        EXPECT_EQ(camera.target.x, 640.0f) << call;
        EXPECT_EQ(camera.target.y, 360.0f) << call;
        EXPECT_EQ(camera.zoom, 1.0f) << call;
    }
}

TEST_F(CameraTest, RestoreJumpsBackToTheCameraOfTheLastMove)
{
    // Before any move there is no camera to go back to: nothing changes.
    EXPECT_EQ(quietRun("restoreCamera()"), "");
    EXPECT_EQ(camera.zoom, 1.0f);
    EXPECT_EQ(camera.target.x, 640.0f);

    EXPECT_EQ(quietRun("moveCamera(1000, 360)"), "");
    fake::state().frameTime = 1.0f / 60.0f;
    for (int i = 0; i < 5; i++) effectsLogic();
    float midGlide = camera.target.x;
    EXPECT_GT(midGlide, 640.0f);
    EXPECT_EQ(quietRun("moveCamera(0, 0, 3) restoreCamera()"), "");
    // Back to the camera at the second call, mid-glide; the glide goes on towards the last target.
    EXPECT_EQ(camera.target.x, midGlide);
    EXPECT_TRUE(isCameraMoving);
    cameraGlideStep();
    EXPECT_LT(camera.target.x, midGlide);
    EXPECT_GT(camera.zoom, 1.0f);
}

TEST_F(CameraTest, BadArgumentsRaiseAfterTheCameraWasSaved)
{
    camera.target = {10, 20};
    EXPECT_NE(quietRun("moveCamera(1, 'north')").find("bad argument #2 to 'moveCamera'"), std::string::npos);
    EXPECT_NE(quietRun("moveCamera(1, 2, 'big')").find("bad argument #3 to 'moveCamera'"), std::string::npos);
    EXPECT_EQ(oldCamera.target.x, 10.0f);
    EXPECT_FALSE(isCameraMoving);
    EXPECT_EQ(cameraTargetX, 0.0f);
}

TEST_F(CameraTest, EffectsRunMusicThenGlideThenAnimation)
{
    framesUI = {fake::newTexture(8, 8)};
    playAnimation = true;
    EXPECT_EQ(quietRun("moveCamera(1140, 360)"), "");
    fake::state().calls.clear();
    effectsLogic();
    ASSERT_EQ(fake::state().calls.size(), 2u);
    EXPECT_EQ(fake::state().calls[0].fn, "UpdateMusicStream");
    EXPECT_EQ(fake::state().calls[1].fn, "DrawTexturePro");
    EXPECT_GT(camera.target.x, 640.0f);
    unloadAnimationUI();
}

} // namespace
