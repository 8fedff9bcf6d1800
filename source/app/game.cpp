// app.game: the game phase and the per-frame effects step.
#include "app/game.h"

#include "author/devscreen.h"

#include "dialogs/dialogbox.h"
#include "graphics/camera.h"
#include "graphics/clear.h"
#include "graphics/effects.h"
#include "graphics/layers.h"
#include "graphics/pacing.h"
#include "player/autoskip.h"
#include "player/backlog.h"
#include "player/gamepad.h"
#include "player/lasting.h"
#include "player/settingsscreen.h"
#include "player/saves.h"
#include "resources/resources.h"
#include "scripts/flow.h"
#include "scripts/lua.h"
#include "scripts/nextscript.h"
#include "system/abstraction.h"
#include "system/input.h"
#include "system/windowinput.h"
#include "variables/variables.h"

#include <string>

//----------------------------------------------------------------------------
// Game phase
//----------------------------------------------------------------------------

void gameInit()
{
    // A second game phase (after a return to the menu) reloads the images;
    // the ones it replaces are released so that nothing leaks.
    loadDialogImages(systemSettings.dialogBoxEndIndicator, systemSettings.dialogBoxBackground);
    if (WindowShouldClose() || closeRequested) {
        changeGameState(GAME_STATE_EXIT);
        return;
    }
    debugWriteln("Game initializing.");
    startGameScripts(firstGameScript(systemSettings.scriptPath));
}

void writeScriptStopLine(int result)
{
    writePlainLine(std::string("[ERROR] Engine stops Lua execution according to error code: ") +
                   exitCodeName(result));
}

void resetAllScriptValues()
{
    debugWriteln("Resetting all values!");
    forgetDialogAnswer();
    clearLayers();
}

void gameFrame()
{
    SetExitKey(0);
    if (IsKeyPressed(KEY_F11)) ToggleFullscreen();

    BeginDrawing();
    clearFrame(Color{0, 0, 0, 255});
    BeginMode2D(camera);
    backgroundLogic();
    characterLogic();
    effectsLogic();
    EndMode2D();
    dialogLogic();
    backlogObserve();
    luaEventLoop();
    backlogObserve();
    autoAdvanceFrame();
    savesFrameEnd();
    backlogScreenFrame();
    settingsScreenFrame();
    flushLastingValues();
    std::string loaded;
    if (loadChainDue(loaded)) chainScript(loaded);
    drawDevOverlay();
    if (currentGameState != GAME_STATE_GAME || scriptDue()) endHandOverFrame();
    else endFrame();
    // The frame's events are read: the pad's keys go in for the next frame.
    gamepadFrame(feedKey);
}

void runGamePhase()
{
    gameInit();
    if (currentGameState == GAME_STATE_EXIT) return;

    while (!windowCloseRequested()) {
        if (devReloadPressed(nextScriptPath().c_str())) markScriptDue();
        if (scriptDue()) {
            // Taken before the script runs, so that a loadScript made by its
            // top-level code chains at the next frame instead of being lost.
            const std::string &path = takeNextScript();
            resetAllScriptValues();
            beginGameScript(path);
            int result = luaInit(path.c_str());
            if (result == EXIT_OK) endGameScriptStart();
            // With --dev the author sees the error and may fix the script and
            // run it again.
            if (result != EXIT_OK && devMode && showScriptError() == DevChoice::Reload) {
                markScriptDue();
                continue;
            }
            if (result != EXIT_OK) {
                writeScriptStopLine(result);
                changeGameState(GAME_STATE_EXIT);
                return;
            }
        }
        gameFrame();
        // A state change made by the game script ends the game phase once
        // the frame it was made in has been drawn in full.
        if (currentGameState != GAME_STATE_GAME) return;
    }
}

//----------------------------------------------------------------------------
// Per-frame steps
//----------------------------------------------------------------------------

void effectsLogic()
{
    UpdateMusicStream(music);
    cameraGlideStep();
    uiAnimationLogic();
}
