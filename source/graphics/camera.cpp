// graphics.camera: the camera glide.
//
// moveCamera saves the camera and sets a target; each frame cameraGlideStep
// moves the camera's target and zoom a fraction of the remaining way, so the
// glide eases out exponentially. It stops once the position is within 5 units
// and the zoom within 0.5 of the target, without snapping onto it.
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
    camera.target.x = camera.target.x + (cameraTargetX - camera.target.x) * f;
    camera.target.y = camera.target.y + (cameraTargetY - camera.target.y) * f;
    camera.zoom = camera.zoom + (cameraTargetZoom - camera.zoom) * f;
    if (std::fabs(camera.target.x - cameraTargetX) < 5.0f && std::fabs(camera.target.y - cameraTargetY) < 5.0f &&
        std::fabs(camera.zoom - cameraTargetZoom) < 0.5f)
        isCameraMoving = false;
}
