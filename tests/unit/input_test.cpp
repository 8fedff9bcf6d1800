// Input, time and screen functions, and the shared press cool-down.
#include "support/engine_fixture.h"
#include "system/input.h"

namespace {

class InputTest : public EngineTest {
protected:
    bool ask(const std::string &call)
    {
        EXPECT_EQ(run("answer = " + call), "") << call;
        lua_getglobal(L, "answer");
        EXPECT_TRUE(lua_isboolean(L, -1)) << call;
        bool value = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

// One clock and one cool-down for every key and mouse button.
TEST_F(InputTest, PressCooldownIsSharedByKeysAndMouseButtons)
{
    struct Step {
        double time;
        std::set<int> keys, buttons;   // went down this frame
        const char *call;
        bool expected;
    };
    const Step steps[] = {
        {0.1, {32}, {}, "isKeyPressed(32)", false},             // the clock starts at 0.0
        {0.2, {32}, {}, "isKeyPressed(32)", true},              // exactly 0.2 s later
        {0.2, {32}, {}, "isKeyPressed(32)", false},             // asked twice in one frame
        {0.3, {65}, {}, "isKeyPressed(65)", false},             // another key
        {0.3, {}, {0}, "isMouseButtonPressed(0)", false},       // a mouse button
        {0.5, {}, {1}, "isMouseButtonPressed(1)", true},
        {0.6, {32}, {}, "isKeyPressed(32)", false},             // and back to keys
        {0.75, {}, {}, "isKeyDown(257)", true},                 // held: no cool-down
        {0.75, {}, {}, "isKeyDown(257)", true},
        {0.8, {32}, {}, "isKeyPressed(32)", true},              // isKeyDown did not move the clock
        {2.0, {}, {}, "isKeyPressed(32)", false},               // nothing went down
        {2.0, {}, {}, "isMouseButtonPressed(0)", false},
        {2.05, {32}, {}, "isKeyPressed('32')", true},           // a numeric string is a key code
    };
    fake::state().keysDown = {257};
    for (const Step &step : steps) {
        fake::state().time = step.time;
        fake::state().keysPressed = step.keys;
        fake::state().mousePressed = step.buttons;
        EXPECT_EQ(ask(step.call), step.expected) << step.call << " at " << step.time;
    }
    EXPECT_EQ(lastKeyPressTime, 2.05f);
}

TEST_F(InputTest, ScreenMouseAndClockAreRawValues)
{
    scale = 0.5f;
    fake::state().screenWidth = 1280;
    fake::state().screenHeight = 720;
    fake::state().mouse = {12.7f, -3.7f};
    fake::state().time = 2.5;
    fake::state().frameTime = 1.0f / 60.0f;
    EXPECT_EQ(run("assert(getScreenWidth() == 1280 and math.type(getScreenWidth()) == 'integer')\n"
                  "assert(getScreenHeight() == 720 and math.type(getScreenHeight()) == 'integer')\n"
                  "assert(getMouseX() == 12 and math.type(getMouseX()) == 'integer')\n"
                  "assert(getMouseY() == -3)\n"
                  "assert(getTime() == 2.5 and math.type(getTime()) == 'float')\n"
                  "dt = getDeltaTime(); assert(math.type(dt) == 'float')"),
              "");
    lua_getglobal(L, "dt");
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(1.0f / 60.0f));
    lua_pop(L, 1);
}

TEST_F(InputTest, KeyCodesMustBeIntegers)
{
    for (const char *call : {"isKeyPressed(32.5)", "isKeyDown()", "isMouseButtonPressed('left')", "isKeyDown({})"})
        EXPECT_NE(run(call).find("bad argument #1"), std::string::npos) << call;
    fake::state().keysDown = {32};
    EXPECT_TRUE(ask("isKeyDown(32.0)"));
}

} // namespace
