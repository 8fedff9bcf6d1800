// app.game: the game phase and the per-frame steps the frame loops share.
#pragma once

// Game phase preparation: loads the dialog images, ends at a close request,
// otherwise names the configured game script as the next script.
void gameInit();

// The line that ends the run when a script file cannot be run (result is an
// EngineExitCodes value).
void writeScriptStopLine(int result);

// Clears the layers before a game script is (re)loaded.
void resetAllScriptValues();

// The game phase: gameInit, then game frames until a close request, a failed
// script load or a state change made by the game script.
void runGamePhase();

// One game frame: input, drawing, EventLoop.
void gameFrame();

// Once per frame, inside the camera: music update, camera glide step, UI animation.
void effectsLogic();
