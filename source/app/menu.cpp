// app.menu: the hello screen and the menu phase.
//
// The menu is a script: its EventLoop draws the title screen (inside the
// camera, unlike the game script) and leaves with setGameState. The window's
// close button ends the game from the menu as it does in the game phase: a
// title screen that offers no Quit must not keep the player in.
#include "app/menu.h"

#include "author/devscreen.h"

#include "app/game.h"
#include "audio/music.h"
#include "graphics/clear.h"
#include "graphics/layers.h"
#include "graphics/pacing.h"
#include "graphics/playvideo.h"
#include "player/gamepad.h"
#include "player/lasting.h"
#include "player/saves.h"
#include "player/settingsscreen.h"
#include "scripts/flow.h"
#include "scripts/lua.h"
#include "scripts/nextscript.h"
#include "system/abstraction.h"
#include "system/input.h"
#include "system/windowinput.h"
#include "variables/variables.h"

#include <string>

void helloScreen()
{
    debugWriteln("hello screen showing");
    markNoVideoPlaying();
}

void menuFrame()
{
    clearFrame(Color{255, 255, 255, 255});
    if (IsKeyPressed(KEY_F11)) ToggleFullscreen();
    UpdateMusicStream(music);
    BeginDrawing();
    BeginMode2D(camera);
    backgroundLogic();
    effectsLogic();
    luaEventLoop();
    // A save loaded from the title screen starts the game with its script.
    if (loadWaiting() && currentGameState == GAME_STATE_MENU) changeGameState(GAME_STATE_GAME);
    EndMode2D();
    settingsScreenFrame();
    flushLastingValues();
    drawDevOverlay();
    if (currentGameState != GAME_STATE_MENU) endHandOverFrame();
    else endFrame();
    // The frame's events are read: the pad's keys go in for the next frame.
    gamepadFrame(feedKey);
}

int showMainMenu()
{
    // A close request kept from the game phase (one made during a video while
    // the script returned to the menu) is not held against the menu.
    forgetCloseRequest();
    const char *path = systemSettings.menuScriptPath.c_str();
    int result = luaInit(path);
    for (;;) {
        // With --dev a failing menu script is shown, and F5 runs it again.
        while (result != EXIT_OK && devMode && showScriptError() == DevChoice::Reload) result = luaInit(path);
        if (result != EXIT_OK) {
            writeScriptStopLine(result);
            changeGameState(GAME_STATE_EXIT);
            return result;
        }
        clearScriptDue();
        while (currentGameState == GAME_STATE_MENU && !windowCloseRequested() && !devReloadPressed(path)) menuFrame();
        // Closed: the state loop shuts down as after setGameState(3).
        if (currentGameState == GAME_STATE_MENU && closeRequested) changeGameState(GAME_STATE_EXIT);
        if (currentGameState != GAME_STATE_MENU) break;
        result = luaInit(path);
    }

    debugWriteln("menu assets unloading");
    unloadMusic();
    markScriptDue();
    return EXIT_OK;
}
