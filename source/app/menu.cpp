// app.menu: the hello screen and the menu phase.
//
// The menu is a script: its EventLoop draws the title screen (inside the
// camera, unlike the game script) and leaves with setGameState. Only the
// script ends the menu; the window's close button does not.
#include "app/menu.h"

#include "author/devscreen.h"

#include "app/game.h"
#include "audio/music.h"
#include "graphics/clear.h"
#include "graphics/layers.h"
#include "graphics/pacing.h"
#include "player/lasting.h"
#include "scripts/lua.h"
#include "system/abstraction.h"
#include "variables/variables.h"

#include <string>

void helloScreen()
{
    debugWriteln("hello screen showing");
    videoFinished = true;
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
    flushLastingValues();
    EndMode2D();
    drawDevOverlay();
    if (currentGameState != GAME_STATE_MENU) endHandOverFrame();
    else endFrame();
}

int showMainMenu()
{
    // A close request kept from the game phase (one made during a video) is
    // not held against the next game: the menu ignores close requests.
    closeRequested = false;
    const char *path = systemSettings.menuScriptPath.c_str();
    int result = luaInit(path);
    for (;;) {
        // With --dev a failing menu script is shown, and F5 runs it again.
        while (result != EXIT_OK && devMode && showScriptError() == DevChoice::Reload) result = luaInit(path);
        if (result != EXIT_OK) {
            writeScriptStopLine(result);
            currentGameState = GAME_STATE_EXIT;
            return result;
        }
        luaReload = false;
        while (currentGameState == GAME_STATE_MENU && !devReloadPressed(path)) menuFrame();
        if (currentGameState != GAME_STATE_MENU) break;
        result = luaInit(path);
    }

    debugWriteln("menu assets unloading");
    unloadMusic();
    luaReload = true;
    return EXIT_OK;
}
