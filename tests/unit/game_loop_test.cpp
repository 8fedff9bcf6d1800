/*
 * Tests the engine's game and menu frames and phases against a fake graphics layer that records
 * every call it receives. Each test writes Lua scripts with file(), points systemSettings at them
 * and runs a frame or phase inside captureStdout. It then checks the recorded call names and
 * arguments, the printed log and the globals currentGameState, luaReload and music. fake::state()
 * keeps its calls across steps, so tests clear it before the step they inspect.
 */
#include "app/game.h"
#include "app/menu.h"
#include "support/engine_fixture.h"

#include <fstream>
#include <sys/stat.h>

namespace {

class GameLoopTest : public EngineTest {
protected:
    // The names of the recorded calls, in order, without the input queries.
    std::vector<std::string> callNames()
    {
        // Only the names are kept, so an order check ignores arguments; the tests check arguments
        // separately through fake::callsNamed.
        std::vector<std::string> names;
        for (const fake::Call &c : fake::state().calls) names.push_back(c.fn);
        return names;
    }
};

TEST_F(GameLoopTest, AGameFrameRunsItsStepsInOrder)
{
    // ASSERT stops the test if the script fails to load, since every later check needs its
    // EventLoop.
    ASSERT_EQ(captureStdout([&] { luaInit(file("draw.lua", "function EventLoop() print('event') end").c_str()); })
                  .find("Lua error"),
              std::string::npos);
    // Clearing here drops luaInit's own calls, so only the frame's calls are compared below.
    fake::state().calls.clear();
    std::string out = captureStdout(gameFrame);
    // In a game frame ClearBackground runs inside BeginDrawing, and music is updated inside the 2D
    // camera.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"SetExitKey", "BeginDrawing", "ClearBackground", "BeginMode2D",
                                                    "UpdateMusicStream", "EndMode2D", "EndDrawing"}));
    EXPECT_EQ(fake::callsNamed("ClearBackground")[0].args, (std::vector<double>{0, 0, 0, 255}));
    // SetExitKey(0) is raylib's KEY_NULL, so no key closes the window.
    EXPECT_EQ(fake::callsNamed("SetExitKey")[0].args, std::vector<double>{0});
    EXPECT_NE(out.find("event"), std::string::npos);
}

TEST_F(GameLoopTest, F11TogglesFullScreen)
{
    // 300 is raylib's KEY_F11; both frames see it pressed, so each toggles once and the count is
    // 2.
    fake::state().keysPressed = {300};
    captureStdout([] { gameFrame(); menuFrame(); });
    EXPECT_EQ(fake::countCalls("ToggleFullscreen"), 2);
}

TEST_F(GameLoopTest, MenuFrameClearsWhiteAndDrawsTheScriptInsideTheCamera)
{
    captureStdout([&] { luaInit(file("menu.lua", "function EventLoop() drawn = true end").c_str()); });
    fake::state().calls.clear();
    captureStdout(menuFrame);
    // Unlike the game frame, the menu clears before BeginDrawing and updates the music twice per
    // frame.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"ClearBackground", "UpdateMusicStream", "BeginDrawing",
                                                    "BeginMode2D", "UpdateMusicStream", "EndMode2D", "EndDrawing"}));
    EXPECT_EQ(fake::callsNamed("ClearBackground")[0].args, (std::vector<double>{255, 255, 255, 255}));
}

TEST_F(GameLoopTest, StateChangesMadeByTheGameScriptEndThePhaseAfterTheFrame)
{
    // script is the game script, state the state expected after the phase, and frames the number
    // of EndDrawing calls expected.
    struct Row {
        const char *script;
        int state;
        int frames;
    };
    // The first row changes state on its third EventLoop, giving 3 frames; the others change it on
    // the first, giving 1. State 7 is kept as given.
    Row rows[] = {
        {"n = 0 function EventLoop() n = n + 1 if n == 3 then setGameState(3) end end", 3, 3},
        {"function EventLoop() setGameState(1) end", 1, 1},
        {"function EventLoop() setGameState(7) end", 7, 1},
    };
    for (const Row &row : rows) {
        // Each row starts from a fresh fake and forces a reload, so the phase loads the row's own
        // script.
        fake::reset();
        currentGameState = GAME_STATE_GAME;
        luaReload = true;
        systemSettings.scriptPath = file("state.lua", row.script);
        std::string out = captureStdout(runGamePhase);
        EXPECT_EQ(currentGameState, row.state) << row.script;
        EXPECT_EQ(fake::countCalls("EndDrawing"), row.frames) << row.script;
        // The phase consumes the reload flag whichever state ended it.
        EXPECT_FALSE(luaReload);
    }
}

TEST_F(GameLoopTest, ChainsScriptsAndStopsInOrderOnAMissingOne)
{
    currentGameState = GAME_STATE_GAME;
    systemSettings.scriptPath = file("first.lua", "function EventLoop() loadScript('" + dir() + "second.lua') end");
    file("second.lua", "function EventLoop() loadScript('" + dir() + "nowhere.lua') end");
    std::string out = captureStdout(runGamePhase);
    std::vector<std::string> lines = logLines(out);
    // A missing chained script ends the whole game rather than returning to the menu.
    EXPECT_EQ(currentGameState, GAME_STATE_EXIT);
    EXPECT_EQ(fake::countCalls("EndDrawing"), 2);  // one frame per script, none after the failure
    EXPECT_EQ(lines.front(), "Game initializing.");
    // One reset per load attempt: first.lua, second.lua and the missing nowhere.lua.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Resetting all values!"), 3);
    EXPECT_EQ(lines.back(), "Script file not found! Exiting.");
    EXPECT_NE(out.find("\n[ERROR] Engine stops Lua execution according to error code: EXIT_FILE_NOT_FOUND\n"),
              std::string::npos);
}

TEST_F(GameLoopTest, ALoadScriptMadeByTheTopLevelChainsAtTheNextFrame)
{
    // A router script: its main chunk picks the next script. Its own first
    // frame is drawn in full, the chained script runs at the next one.
    currentGameState = GAME_STATE_GAME;
    // loadScript runs in the main chunk, before EventLoop is defined, yet the router still draws
    // its own first frame.
    systemSettings.scriptPath = file("router.lua", "loadScript('" + dir() +
                                                       "chapter.lua') n = 0 function EventLoop() print('router frame') n = n + 1 "
                                                       "if n == 3 then setGameState(3) end end");
    file("chapter.lua", "function EventLoop() print('chapter frame') setGameState(3) end");
    std::string out = captureStdout(runGamePhase);
    EXPECT_EQ(currentGameState, GAME_STATE_EXIT);
    // One frame for the router and one for the chapter, whose setGameState(3) ends the phase with
    // GAME_STATE_EXIT.
    EXPECT_EQ(fake::countCalls("EndDrawing"), 2);
    const size_t router = out.find("router frame\n");
    const size_t chained = out.find("Executing next Lua file: " + dir() + "chapter.lua\n");
    ASSERT_NE(router, std::string::npos) << out;
    ASSERT_NE(chained, std::string::npos) << out;
    EXPECT_LT(router, chained);
    EXPECT_NE(out.find("chapter frame\n", chained), std::string::npos) << out;
    // The router frame is printed once, so its counter never reaches 3 and the chapter takes over.
    EXPECT_EQ(out.find("router frame", router + 1), std::string::npos) << out;
    EXPECT_FALSE(luaReload);
}

TEST_F(GameLoopTest, ACloseRequestEndsTheGameThroughGameInit)
{
    currentGameState = GAME_STATE_GAME;
    systemSettings.scriptPath = file("loop.lua", "function EventLoop() end");
    systemSettings.dialogBoxEndIndicator = "circle.png";
    systemSettings.dialogBoxBackground = "box.png";
    // A close request already pending means no frame is drawn and the initializing line is never
    // printed.
    fake::state().shouldClose = true;
    std::string out = captureStdout(runGamePhase);
    EXPECT_EQ(currentGameState, GAME_STATE_EXIT);
    EXPECT_EQ(out.find("Game initializing."), std::string::npos);
    EXPECT_EQ(fake::countCalls("EndDrawing"), 0);
    // gameInit loads the dialog images even then, and releases them on a second pass.
    captureStdout(gameInit);
    // The second gameInit frees the first pair of dialog textures without a double release,
    // leaving the new two live.
    EXPECT_EQ(fake::state().badReleases, 0);
    EXPECT_EQ(fake::state().liveTextures.size(), 2u);
}

TEST_F(GameLoopTest, MenuRunsUntilTheScriptLeavesAndReleasesItsMusic)
{
    // The script leaves on its second frame with state 2, which is GAME_STATE_GAME.
    systemSettings.menuScriptPath = file("menu.lua", "n = 0 function EventLoop() n = n + 1 if n == 2 then setGameState(2) end end");
    music = LoadMusicStream("menu.ogg");
    std::string out = captureStdout([] { showMainMenu(); });
    EXPECT_EQ(currentGameState, GAME_STATE_GAME) << out;
    EXPECT_EQ(fake::countCalls("EndDrawing"), 2);
    EXPECT_EQ(logLines(out).back(), "menu assets unloading");
    EXPECT_TRUE(fake::state().liveMusic.empty());
    // The handle is emptied after unloading, so later code cannot unload the same stream again.
    EXPECT_EQ(music.stream.buffer, nullptr);
    // Leaving the menu sets luaReload so that the game phase loads its script afresh.
    EXPECT_TRUE(luaReload);
}

// A title screen that offers no Quit: the window's close button ends the
// menu, which cleans up as always, and the state loop then shuts down.
TEST_F(GameLoopTest, TheCloseButtonEndsTheMenuAndTheGame)
{
    systemSettings.menuScriptPath = file("menu.lua", "function EventLoop() end");
    music = LoadMusicStream("menu.ogg");
    fake::state().shouldClose = true;
    std::string out = captureStdout([] { showMainMenu(); });
    EXPECT_EQ(currentGameState, GAME_STATE_EXIT);
    EXPECT_EQ(logLines(out).back(), "menu assets unloading");
    EXPECT_TRUE(fake::state().liveMusic.empty());
}

TEST_F(GameLoopTest, ACloseRequestKeptFromAVideoIsForgottenByTheMenu)
{
    // The window was asked to close during a video after which the game
    // script returned to the menu: the menu runs, as it ignores close
    // requests, and a game started from it afterwards plays.
    closeRequested = true;
    // The stale closeRequested must not stop the menu or the gameInit that follows it.
    systemSettings.menuScriptPath = file("menu.lua", "function EventLoop() setGameState(2) end");
    std::string out = captureStdout([] {
        showMainMenu();
        gameInit();
    });
    EXPECT_EQ(currentGameState, GAME_STATE_GAME);
    EXPECT_NE(out.find("Game initializing."), std::string::npos);
}

TEST_F(GameLoopTest, AMenuScriptThatFailsStopsTheEngine)
{
    // An empty path makes the menu return EXIT_FILE_NOT_FOUND before it draws any frame.
    systemSettings.menuScriptPath = "";
    std::string out = captureStdout([] { EXPECT_EQ(showMainMenu(), EXIT_FILE_NOT_FOUND); });
    EXPECT_EQ(currentGameState, GAME_STATE_EXIT);
    EXPECT_NE(out.find("[ERROR] Engine stops Lua execution according to error code: EXIT_FILE_NOT_FOUND"),
              std::string::npos);
    EXPECT_EQ(fake::countCalls("EndDrawing"), 0);
}

} // namespace
