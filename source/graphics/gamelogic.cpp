// graphics.gamelogic: the game phase's preparation and the per-frame effects step.
#include "graphics/gamelogic.h"

#include "graphics/effects.h"
#include "graphics/scriptdraw.h"
#include "system/abstraction.h"

void gameInit()
{
    // A second game phase (after a return to the menu) reloads the images;
    // the ones it replaces are released so that nothing leaks.
    releaseTexture(circle);
    releaseTexture(dialogBackgroundTex);
    circle = trackTexture(loadImageTexture(systemSettings.dialogBoxEndIndicator.c_str()));
    dialogBackgroundTex = trackTexture(loadImageTexture(systemSettings.dialogBoxBackground.c_str()));
    if (WindowShouldClose() || closeRequested) {
        currentGameState = GAME_STATE_EXIT;
        return;
    }
    debugWriteln("Game initializing.");
    luaExec = systemSettings.scriptPath;
}

void effectsLogic()
{
    UpdateMusicStream(music);
    cameraGlideStep();
    playUIAnimation(framesUI, animationAlpha);
}
