// graphics.camera: the camera glide.
//
// moveCamera saves the camera and sets a target; each frame cameraGlideStep
// moves the camera's target and zoom a fraction of the remaining way, so the
// glide eases out exponentially. It stops once the position is within 5 units
// and the zoom within 0.5 of the target, without snapping onto it. A step of
// more than the remaining way overshoots and swings back; a step of twice the
// way or more would swing out further each frame and never end, so it lands
// on the target instead.
#include "graphics/camera.h"

#include "system/abstraction.h"

#include "variables/variables.h"

#include <cmath>

void saveCameraForMove() { oldCamera = camera; }

void startCameraMove(float x, float y, float zoom, float speed)
{
    debugWriteln(x, y, zoom, speed);
    cameraTargetX = x;
    cameraTargetY = y;
    cameraTargetZoom = zoom;
    cameraMoveSpeed = speed;
    isCameraMoving = true;
}

void restoreCamera()
{
    // Before the first move oldCamera holds no camera (its zoom is not a
    // number); jumping to it would leave nothing drawable.
    if (std::isnan(oldCamera.zoom) || std::isnan(oldCamera.rotation)) return;
    camera = oldCamera;
}

void cameraGlideStep()
{
    if (!isCameraMoving) return;
    float f = GetFrameTime() * cameraMoveSpeed;
    // A long frame (a stall, a slow machine) or a very high speed; also a
    // speed that is not a number.
    if (!(f < 2.0f)) f = 1.0f;
    camera.target.x = camera.target.x + (cameraTargetX - camera.target.x) * f;
    camera.target.y = camera.target.y + (cameraTargetY - camera.target.y) * f;
    camera.zoom = camera.zoom + (cameraTargetZoom - camera.zoom) * f;
    if (std::fabs(camera.target.x - cameraTargetX) < 5.0f && std::fabs(camera.target.y - cameraTargetY) < 5.0f &&
        std::fabs(camera.zoom - cameraTargetZoom) < 0.5f)
        isCameraMoving = false;
}
