// graphics.gamelogic: the per-frame steps of the frame loops and the game
// phase's preparation.
#pragma once

#include "variables/variables.h"

#include <vector>

// Game phase preparation: loads the dialog images, ends at a close request,
// otherwise names the configured game script as the next script.
void gameInit();

// Layers: fade and draw one layer array in index order.
void texturesLogic(std::vector<TextureEngine> &layer);
void backgroundLogic();
void characterLogic();

// Once per frame, inside the camera: music update, camera glide step, UI animation.
void effectsLogic();

// Camera glide: one step towards the target (only while isCameraMoving).
void cameraGlideStep();

// Dialog box, once per game frame outside the camera.
void dialogLogic();
