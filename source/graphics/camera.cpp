// graphics.camera: the camera glide.
//
// moveCamera saves the camera and sets a target; each frame cameraGlideStep
// moves the camera's target and zoom a fraction of the remaining way, so the
// glide eases out exponentially. It stops once the position is within 5 units
// and the zoom within 0.5 of the target, without snapping onto it. A step of
// more than the remaining way overshoots and swings back; a step of twice the
// way or more would swing out further each frame and never end, so it lands
// on the target instead, and so does a glide that can get no closer.
#include "graphics/camera.h"

#include "system/abstraction.h"

#include "variables/variables.h"
#include "system/clock.h"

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
    // A target that is not a finite number can never be reached, and going
    // for it would leave the camera showing nothing: the glide ends where it is.
    if (!std::isfinite(cameraTargetX) || !std::isfinite(cameraTargetY) || !std::isfinite(cameraTargetZoom)) {
        isCameraMoving = false;
        return;
    }
    float f = clockFrameTime() * cameraMoveSpeed;
    // A long frame (a stall, a slow machine) or a very high speed; also a
    // speed that is not a number, or one of zero or below, which would stand
    // still or glide away for ever.
    if (!(f < 2.0f) || !(cameraMoveSpeed > 0.0f)) f = 1.0f;
    const Camera2D before = camera;
    camera.target.x = camera.target.x + (cameraTargetX - camera.target.x) * f;
    camera.target.y = camera.target.y + (cameraTargetY - camera.target.y) * f;
    camera.zoom = camera.zoom + (cameraTargetZoom - camera.zoom) * f;
    if (std::fabs(camera.target.x - cameraTargetX) < 5.0f && std::fabs(camera.target.y - cameraTargetY) < 5.0f &&
        std::fabs(camera.zoom - cameraTargetZoom) < 0.5f) {
        isCameraMoving = false;
        return;
    }
    // A step of a frame that took time but moved nothing will move nothing
    // ever after (the fraction is below what a float can add at these
    // coordinates, or the camera itself is not a number): land instead.
    const bool moved = camera.target.x != before.target.x || camera.target.y != before.target.y ||
                       camera.zoom != before.zoom;
    const bool lost = !std::isfinite(camera.target.x) || !std::isfinite(camera.target.y) || !std::isfinite(camera.zoom);
    if ((f > 0.0f && !moved) || lost) {
        camera.target.x = cameraTargetX;
        camera.target.y = cameraTargetY;
        camera.zoom = cameraTargetZoom;
        isCameraMoving = false;
    }
}

void startCamera(int windowWidth, int windowHeight)
{
    camera.offset = Vector2{windowWidth * 0.5f, windowHeight * 0.5f};
    camera.target = Vector2{windowWidth * 0.5f, windowHeight * 0.5f};
    camera.rotation = 0.0f;
    camera.zoom = 1.0f;
}

void placeCamera(const Camera2D &now, const Camera2D &before, float targetX, float targetY, float targetZoom,
                 float speed, bool moving)
{
    camera = now;
    oldCamera = before;
    cameraTargetX = targetX;
    cameraTargetY = targetY;
    cameraTargetZoom = targetZoom;
    cameraMoveSpeed = speed;
    isCameraMoving = moving;
}
