// The settings screen and the gamepad, through the raylib stand-in: what a
// player's keys, clicks and pad do, what is kept for the next run, and that a
// game which does not ask sees neither.
#include "audio/volume.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "player/autoskip.h"
#include "player/backlog.h"
#include "player/gamepad.h"
#include "player/lasting.h"
#include "player/playersettings.h"
#include "player/settingsscreen.h"
#include "scripts/emaki.h"
#include "support/engine_fixture.h"

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test runs with the working directory set to the fixture's dir(), which holds conf/, and
// with XDG_DATA_HOME pointed at dir() + "data". Settings files and kept values therefore stay
// inside the test directory. TearDown puts both back.
class ScreensTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const char *xdg = std::getenv("XDG_DATA_HOME");
        // The value is kept as an optional so TearDown can tell an unset variable from an empty
        // one and restore exactly what was there.
        savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        // Kept values are written under this directory. The test for a game that does not ask
        // checks with stat that nothing is created here.
        setenv("XDG_DATA_HOME", (dir() + "data").c_str(), 1);
        // The title, dialog background and font are set here and set again by nextRun, because
        // resetting the engine globals clears them.
        systemSettings.windowTitle = "Test game";
        dialogBackgroundTex = fake::newTexture(96, 96);
        textFont = LoadFont("font.ttf");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
        // conf/ is created before the chdir, so settings() can write the relative path
        // conf/settings.conf into the test directory.
        mkdir((dir() + "conf").c_str(), 0755);
        ASSERT_EQ(chdir(dir().c_str()), 0);
    }
    void TearDown() override
    {
        // Kept values are cleared before the environment is restored, so the next test does not
        // start with this test's values.
        resetLastingValues();
        if (savedXdg_) setenv("XDG_DATA_HOME", savedXdg_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
        EngineTest::TearDown();
    }
    // Each call replaces the whole settings file. A test that wants no options passes an empty
    // string.
    void settings(const std::string &text) { file("conf/settings.conf", text); }
    // One frame of the screen with the input given, then the input let go.
    void frame()
    {
        // Clearing the recorded calls first means drew, labelAt, trough and countCalls see only
        // this frame's draws.
        fake::state().calls.clear();
        settingsScreenFrame();
        // Input is cleared after the frame, so each press or click counts for exactly one frame.
        fake::state().keysPressed.clear();
        fake::state().mousePressed.clear();
        fake::state().wheel = 0.0f;
        // The previous mouse position is set to the current one, so the next frame sees no pointer
        // motion unless the test moves the pointer.
        fake::state().previousMouse = fake::state().mouse;
    }
    void press(int key)
    {
        // The key is added to whatever is already pressed, and the frame runs at once.
        fake::state().keysPressed.insert(key);
        frame();
    }
    void click(float x, float y, int button = MOUSE_BUTTON_LEFT)
    {
        // The pointer is moved and the button pressed in the same frame. The pointer stays there
        // afterwards.
        fake::state().mouse = {x, y};
        fake::state().mousePressed.insert(button);
        frame();
    }
    bool drew(const std::string &text)
    {
        // An exact match against any text drawn this frame.
        for (const fake::Call &c : fake::callsNamed("DrawTextEx"))
            if (c.text == text) return true;
        return false;
    }
    // Where a row's label and a bar's far ends are drawn.
    Vector2 labelAt(const std::string &text)
    {
        for (const fake::Call &c : fake::callsNamed("DrawTextEx"))
            if (c.text == text) return {static_cast<float>(c.args[1]), static_cast<float>(c.args[2])};
        ADD_FAILURE() << "no " << text << " drawn";
        return {};
    }
    // The n-th bar's trough as last drawn (text speed, auto delay, music,
    // sound, voice).
    Rectangle trough(size_t n)
    {
        std::vector<Rectangle> found;
        // Rectangles are kept only when they have at least eight arguments and the eighth equals
        // 60. They are taken in draw order, so index n is the nth bar in the order listed above.
        for (const fake::Call &c : fake::callsNamed("DrawRectangleRec"))
            if (c.args.size() >= 8 && c.args[7] == 60)
                found.push_back({static_cast<float>(c.args[0]), static_cast<float>(c.args[1]),
                                 static_cast<float>(c.args[2]), static_cast<float>(c.args[3])});
        // An index with no bar records a failure and returns a zero rectangle, so the test goes on
        // without reading out of range.
        if (n >= found.size()) {
            ADD_FAILURE() << "no bar " << n;
            return {};
        }
        return found[n];
    }
    // A fresh run of the same player: every start value, the files kept.
    void nextRun()
    {
        // Kept values are flushed before the globals are reset, so the next run gets them from the
        // files written in dir() + "data", not from memory.
        flushLastingValues(true);
        resetEngineGlobals();
        systemSettings.windowTitle = "Test game";
        dialogBackgroundTex = fake::newTexture(96, 96);
        textFont = LoadFont("font.ttf");
    }

private:
    std::optional<std::string> savedXdg_;
    std::string savedCwd_;
};

//----------------------------------------------------------------------------
// The settings screen
//----------------------------------------------------------------------------

TEST_F(ScreensTest, KeysChangeTheSettingsAndTheNextRunHasThem)
{
    // The S key is made the key that opens the screen.
    settings("SETTINGS_KEY: s\n");
    // A dialog is showing beneath the screen, so the test can check that its input is paused while
    // the screen is open and resumed after.
    messageGlobal = {"beneath"};
    showDialog = true;
    press(KEY_S);
    ASSERT_TRUE(settingsScreenShowing());
    EXPECT_TRUE(dialogInputPaused) << "the dialog beneath reads no input";
    for (const char *row : {"Settings", "Text speed", "Auto delay", "Music volume", "Sound volume", "Voice volume",
                            "Full screen", "Off", "Back", "x1", "1.0 s", "100 %"})
        EXPECT_TRUE(drew(row)) << row;
    press(KEY_RIGHT);                           // text speed one step up
    press(KEY_RIGHT);
    press(KEY_DOWN);
    press(KEY_LEFT);                            // auto delay 1.0 -> 0.5 s
    press(KEY_DOWN);
    for (int i = 0; i < 3; ++i) press(KEY_LEFT); // music 70 %
    press(KEY_DOWN);
    press(KEY_DOWN);
    // Voice starts at 100 % and falls a tenth per press. It reaches 0 after ten presses, and the
    // other ten leave it at 0.
    for (int i = 0; i < 20; ++i) press(KEY_LEFT); // voice as far as 0, no further
    // Both the stored level and the typing scale derived from it are checked.
    EXPECT_NEAR(textSpeedLevel(), 0.7f, 1e-5);
    EXPECT_NEAR(dialogTypingScale, 1.741101f, 1e-4);
    EXPECT_FLOAT_EQ(autoAdvance.baseSeconds, 0.5f);
    EXPECT_NEAR(volumeOf(VolumeKind::MusicVolume), 0.7f, 1e-5);
    EXPECT_EQ(volumeOf(VolumeKind::VoiceVolume), 0.0f);
    EXPECT_EQ(volumeOf(VolumeKind::SoundVolume), 1.0f);
    // The row below voice volume is Full screen, and the row below that is Back. Enter acts on the
    // selected row.
    press(KEY_DOWN);
    press(KEY_ENTER);                           // full screen on
    EXPECT_TRUE(IsWindowFullscreen());
    press(KEY_DOWN);
    press(KEY_ENTER);                           // Back
    EXPECT_FALSE(settingsScreenShowing());
    EXPECT_FALSE(dialogInputPaused);
    frame();
    // Once closed, a frame draws no text at all.
    EXPECT_EQ(fake::countCalls("DrawTextEx"), 0) << "closed, nothing is drawn";

    nextRun();
    // Full screen is turned off before the first frame, so seeing it on again proves the kept
    // value was applied.
    fake::state().fullscreen = false;
    settings("SETTINGS_KEY: s\n");
    frame();                                    // the game asked: what was kept applies
    EXPECT_NEAR(textSpeedLevel(), 0.7f, 1e-5);
    EXPECT_FLOAT_EQ(autoAdvance.baseSeconds, 0.5f);
    EXPECT_NEAR(volumeOf(VolumeKind::MusicVolume), 0.7f, 1e-5);
    EXPECT_EQ(volumeOf(VolumeKind::VoiceVolume), 0.0f);
    EXPECT_EQ(fake::countCalls("SetSoundVolume") + fake::countCalls("SetMasterVolume"), 0)
        << "a volume the player never touched is never set";
    EXPECT_TRUE(IsWindowFullscreen());
}

TEST_F(ScreensTest, ThePointerChoosesClicksAndDragsAndEscapeClosesOnlyWhatIsOpen)
{
    // Escape both opens the screen and, later in this test, closes it.
    settings("SETTINGS_KEY: escape\n");
    press(KEY_ESCAPE);
    ASSERT_TRUE(settingsScreenShowing()) << "the key that opens it does not close it in the same frame";
    // Bar 2 is music volume, in the order given on trough.
    const Rectangle music = trough(2);
    // This click is 40 units left of the trough, outside the bar.
    click(music.x - 40, music.y + 2);
    EXPECT_EQ(volumeOf(VolumeKind::MusicVolume), 1.0f) << "a click beside the bar sets nothing";
    // A click one unit inside the left end sets the volume to 0.
    click(music.x + 1, music.y + 2);
    EXPECT_EQ(volumeOf(VolumeKind::MusicVolume), 0.0f);
    // The button is held down with no new press, and the pointer is moved to 52 % of the width.
    // Dragging sets the volume in tenths, so 0.52 gives 0.5.
    fake::state().mouseDown.insert(MOUSE_BUTTON_LEFT);
    fake::state().mouse.x = music.x + music.width * 0.52f;
    frame();
    EXPECT_NEAR(volumeOf(VolumeKind::MusicVolume), 0.5f, 1e-5) << "dragged to the middle, in tenths";
    // After the button is let go, moving the pointer to the far right end does not change the
    // volume.
    fake::state().mouseDown.clear();
    frame();
    fake::state().mouse.x = music.x + music.width;
    frame();
    EXPECT_NEAR(volumeOf(VolumeKind::MusicVolume), 0.5f, 1e-5) << "let go: the pointer moves on its own";
    // The wheel over the sound bar.
    fake::state().mouse = {trough(3).x, trough(3).y};
    fake::state().wheel = -1.0f;
    frame();
    EXPECT_NEAR(volumeOf(VolumeKind::SoundVolume), 0.9f, 1e-5);
    // A right click near the window corner closes the screen.
    click(1, 1, MOUSE_BUTTON_RIGHT);
    EXPECT_FALSE(settingsScreenShowing());
    press(KEY_ESCAPE);
    ASSERT_TRUE(settingsScreenShowing());
    // This clicks 4 units below where the Back label is drawn.
    click(labelAt("Back").x, labelAt("Back").y + 4);
    EXPECT_FALSE(settingsScreenShowing());
}

TEST_F(ScreensTest, TheModuleOpensItInTheGamesWordsAndChecksThem)
{
    // The settings file is empty and names no key, yet the module can still open the screen.
    settings("");
    openState();
    // The module is preloaded into the fresh state, so require 'emaki' finds it.
    preloadEmakiModule(L);
    ASSERT_EQ(run("vn = require 'emaki'"), "");
    EXPECT_EQ(run("vn.showSettings({title = 'Réglages', back = 'Retour'})"), "");
    EXPECT_EQ(run("assert(vn.settingsShowing())"), "");
    frame();                                    // the frame it opened in reads no input
    // The second frame is the one that draws the labels checked below.
    frame();
    EXPECT_TRUE(drew("Réglages"));
    EXPECT_TRUE(drew("Retour"));
    EXPECT_TRUE(drew("Text speed")) << "a word not given stays English";
    EXPECT_EQ(run("vn.hideSettings() assert(not vn.settingsShowing())"), "");
    // A label that is not text raises an error naming the field and the type it got. Both failed
    // calls leave the screen closed.
    EXPECT_NE(run("vn.showSettings({title = 3})").find("labels.title: text expected, got number"), std::string::npos);
    EXPECT_NE(run("vn.showSettings('x')").find("table expected"), std::string::npos);
    EXPECT_FALSE(settingsScreenShowing());
}

TEST_F(ScreensTest, AGameThatDoesNotAskGetsNoScreenNoFileNoPad)
{
    // The settings name a script but no settings key, backlog or gamepad.
    settings("SCRIPT: game.lua\n");
    // Keys are pressed and a pad button is held, and none of them may have any effect.
    fake::state().keysPressed = {KEY_ESCAPE, KEY_S};
    fake::state().padsConnected = {0};
    fake::state().padButtonsDown = {{0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN}};
    frame();
    std::vector<std::pair<int, bool>> fed;
    // The lambda captures nothing. It reaches the local vector through a static pointer.
    static std::vector<std::pair<int, bool>> *sink;
    sink = &fed;
    gamepadFrame([](int key, bool down) { sink->push_back({key, down}); });
    // A forced flush still writes nothing, because the game never asked for kept values.
    flushLastingValues(true);
    EXPECT_FALSE(settingsScreenShowing());
    // Neither the frame nor the gamepad read makes any recorded call.
    EXPECT_TRUE(fake::state().calls.empty());
    EXPECT_TRUE(fed.empty());
    struct stat info;
    EXPECT_NE(stat((dir() + "data").c_str(), &info), 0) << "nothing is written";
}

//----------------------------------------------------------------------------
// The backlog's voices
//----------------------------------------------------------------------------

std::vector<std::string> soundsLoaded()
{
    std::vector<std::string> paths;
    // The paths of every sound loaded since the calls were last cleared, in order.
    for (const fake::Call &c : fake::callsNamed("LoadSound")) paths.push_back(c.text);
    return paths;
}

// Enter plays the newest voice in view, a click the voice of the page under
// the pointer (a page without one stays silent), and closing stops it.
TEST_F(ScreensTest, TheBacklogPlaysAPagesVoiceAgain)
{
    settings("BACKLOG: true\n");
    // Two pages have voices and two do not. The newest page is silent, so Enter has to reach back
    // to mia2, the newest voice.
    addBacklogPage("[Mia] first", "mia1.ogg");
    addBacklogPage("silent page");
    addBacklogPage("[Mia] last", "mia2.ogg");
    addBacklogPage("after it, silent too");
    // Like frame(), but it runs the backlog screen and leaves the pointer where the test put it.
    const auto backlogFrame = [] {
        fake::state().calls.clear();
        backlogScreenFrame();
        fake::state().keysPressed.clear();
        fake::state().mousePressed.clear();
    };
    showBacklog();
    backlogFrame();
    EXPECT_EQ(fake::countCalls("DrawTriangle"), 2) << "a mark beside each page with a voice";
    fake::state().keysPressed = {KEY_ENTER};
    backlogFrame();
    EXPECT_EQ(soundsLoaded(), std::vector<std::string>{"mia2.ogg"});
    // The pages' rows as drawn: click the first page's text, then the silent one's.
    float firstY = -1, silentY = -1;
    // The rows' y positions are read from the last frame's text draws. A value of -1 means the row
    // was not drawn.
    for (const fake::Call &c : fake::callsNamed("DrawTextEx")) {
        if (c.text == "first") firstY = static_cast<float>(c.args[2]);
        if (c.text == "silent page") silentY = static_cast<float>(c.args[2]);
    }
    ASSERT_GE(firstY, 0);
    // Each click lands 4 units below the top of its row's text.
    fake::state().mouse = {400, silentY + 4};
    fake::state().mousePressed = {MOUSE_BUTTON_LEFT};
    backlogFrame();
    EXPECT_TRUE(soundsLoaded().empty());
    fake::state().mouse = {400, firstY + 4};
    fake::state().mousePressed = {MOUSE_BUTTON_LEFT};
    backlogFrame();
    EXPECT_EQ(soundsLoaded(), std::vector<std::string>{"mia1.ogg"});
    // Playing mia1 released mia2, so only one sound is live.
    EXPECT_EQ(fake::state().liveSounds.size(), 1u) << "one voice at a time";
    fake::state().keysPressed = {KEY_ESCAPE};
    backlogFrame();
    EXPECT_FALSE(backlogShowing());
    EXPECT_TRUE(fake::state().liveSounds.empty()) << "closing the backlog stops the voice it played";
}

//----------------------------------------------------------------------------
// The gamepad
//----------------------------------------------------------------------------

std::vector<std::string> fedKeys;

// Records each fed key as "+code" when it goes down or "-code" when it is let go, to match the
// step lists.
void record(int key, bool down) { fedKeys.push_back((down ? "+" : "-") + std::to_string(key)); }

TEST_F(ScreensTest, APadArrivesAsTheKeysAPlayerWouldPress)
{
    // The pad is turned on, and the Y button is mapped to the auto key, A.
    settings("GAMEPAD: true\nAUTO_KEY: a\n");
    fake::State &pad = fake::state();
    pad.padsConnected = {1};                    // the first pad connected, whatever its number
    const auto key = [](int code, bool down) { return (down ? "+" : "-") + std::to_string(code); };
    struct Step {
        const char *what;
        std::set<int> buttons;
        std::map<int, float> axes;
        std::vector<std::string> fed;
    };
    // Each step replaces the pad's whole state. A key that is let go is fed before the new key
    // goes down in the same frame. The stick presses at 0.6, holds at 0.4 and lets go at 0.2. From
    // rest, -0.4 presses nothing. The trigger presses Control at 0.8 and lets it go at -1.0.
    const std::vector<Step> steps = {
        {"d-pad up", {GAMEPAD_BUTTON_LEFT_FACE_UP}, {}, {key(KEY_UP, true)}},
        {"held: nothing new", {GAMEPAD_BUTTON_LEFT_FACE_UP}, {}, {}},
        {"A while up is let go", {GAMEPAD_BUTTON_RIGHT_FACE_DOWN}, {}, {key(KEY_UP, false), key(KEY_ENTER, true)}},
        {"B", {GAMEPAD_BUTTON_RIGHT_FACE_RIGHT}, {}, {key(KEY_ENTER, false), key(KEY_ESCAPE, true)}},
        {"left shoulder", {GAMEPAD_BUTTON_LEFT_TRIGGER_1}, {}, {key(KEY_ESCAPE, false), key(KEY_PAGE_UP, true)}},
        {"Y is the auto key", {GAMEPAD_BUTTON_RIGHT_FACE_UP}, {}, {key(KEY_PAGE_UP, false), key(KEY_A, true)}},
        {"Start names no key", {GAMEPAD_BUTTON_MIDDLE_RIGHT}, {}, {key(KEY_A, false)}},
        {"stick down", {}, {{GAMEPAD_AXIS_LEFT_Y, 0.6f}}, {key(KEY_DOWN, true)}},
        {"stick eased, still down", {}, {{GAMEPAD_AXIS_LEFT_Y, 0.4f}}, {}},
        {"stick let go", {}, {{GAMEPAD_AXIS_LEFT_Y, 0.2f}}, {key(KEY_DOWN, false)}},
        {"stick half-way up", {}, {{GAMEPAD_AXIS_LEFT_Y, -0.4f}}, {}},
        {"stick left", {}, {{GAMEPAD_AXIS_LEFT_X, -0.9f}}, {key(KEY_LEFT, true)}},
        {"right trigger holds Control", {}, {{GAMEPAD_AXIS_RIGHT_TRIGGER, 0.8f}}, {key(KEY_LEFT, false),
                                                                               key(KEY_LEFT_CONTROL, true)}},
        {"trigger at rest", {}, {{GAMEPAD_AXIS_RIGHT_TRIGGER, -1.0f}}, {key(KEY_LEFT_CONTROL, false)}},
        {"its button does too", {GAMEPAD_BUTTON_RIGHT_TRIGGER_2}, {}, {key(KEY_LEFT_CONTROL, true)}},
        {"a stick that is not a number", {GAMEPAD_BUTTON_RIGHT_TRIGGER_2}, {{GAMEPAD_AXIS_LEFT_X, NAN}}, {}},
    };
    for (const Step &step : steps) {
        pad.padButtonsDown.clear();
        // Buttons and axes are set on pad 1, the only one connected.
        for (int button : step.buttons) pad.padButtonsDown.insert({1, button});
        pad.padAxes.clear();
        for (const auto &[axis, value] : step.axes) pad.padAxes[{1, axis}] = value;
        fedKeys.clear();
        gamepadFrame(record);
        EXPECT_EQ(fedKeys, step.fed) << step.what;
    }
    // When the pad disappears, the key it still held is let go.
    pad.padsConnected.clear();                  // unplugged with the trigger held
    fedKeys.clear();
    gamepadFrame(record);
    EXPECT_EQ(fedKeys, std::vector<std::string>{key(KEY_LEFT_CONTROL, false)});
}

TEST_F(ScreensTest, TheModuleReadsThePadDirectly)
{
    settings("");
    openState();
    preloadEmakiModule(L);
    ASSERT_EQ(run("vn = require 'emaki'"), "");
    // With no pad connected, padConnected is false, padDown is false and every axis reads 0.
    EXPECT_EQ(run("assert(not vn.padConnected() and not vn.padDown('a') and vn.padAxis('leftx') == 0)"), "");
    fake::state().padsConnected = {0};
    // Pad 0 holds A down, has Start pressed this frame, and has its right trigger at 0.25. The
    // asserts below tie the names 'a', 'start' and 'rt' to these.
    fake::state().padButtonsDown = {{0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN}};
    fake::state().padButtonsPressed = {{0, GAMEPAD_BUTTON_MIDDLE_RIGHT}};
    fake::state().padAxes[{0, GAMEPAD_AXIS_RIGHT_TRIGGER}] = 0.25f;
    EXPECT_EQ(run("assert(vn.padConnected() and vn.padDown('a') and not vn.padDown('b'))"), "");
    EXPECT_EQ(run("assert(vn.padPressed('start') and not vn.padPressed('a'))"), "");
    EXPECT_EQ(run("assert(vn.padAxis('rt') == 0.25)"), "");
    // Unknown button and axis names raise an error that quotes the name.
    EXPECT_NE(run("vn.padDown('triangle')").find("no gamepad button is named 'triangle'"), std::string::npos);
    EXPECT_NE(run("vn.padAxis('a')").find("no gamepad axis is named 'a'"), std::string::npos);
}

} // namespace
