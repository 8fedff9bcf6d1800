// graphics.camera: the camera glide.
//
// moveCamera saves the camera and sets a target; each frame cameraGlideStep
// moves it a fraction of the remaining way. restoreCamera jumps back.
#pragma once

#include <raylib.h>

// Keeps the camera as it is now for restoreCamera (the first step of a move).
void saveCameraForMove();

// Logs the four values and starts a glide towards them.
void startCameraMove(float x, float y, float zoom, float speed);

// Jumps back to the saved camera; does nothing before the first move.
void restoreCamera();

// One step of the glide towards the target (only while isCameraMoving); once per frame.
void cameraGlideStep();

// The camera, the one restoreCamera goes back to and the glide, as a save
// holds them.
void placeCamera(const Camera2D &now, const Camera2D &before, float targetX, float targetY, float targetZoom,
                 float speed, bool moving);

// The camera a new window starts with: the window's centre at its centre, no
// rotation, zoom 1.
void startCamera(int windowWidth, int windowHeight);
