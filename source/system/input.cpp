// system.input: the press cool-down, and the window's close request.
#include "system/input.h"
#include "system/clock.h"

#include "variables/variables.h"

#include <raylib.h>

float lastKeyPressTime = 0.0f;

namespace {

constexpr double KEY_PRESS_COOLDOWN = 0.2;

} // namespace

bool acceptPress(bool wentDown)
{
    // The clock is read on every call, so a press refused here is simply lost and does not wait
    // for the cool-down to end.
    double now = clockTime();
    if (!wentDown) return false;
    // With the last press accepted at 1.00 s, a press at 1.15 s is refused (0.15 < 0.2) and leaves
    // the time unchanged, so a press at 1.21 s is accepted.
    if (now - static_cast<double>(lastKeyPressTime) < KEY_PRESS_COOLDOWN) return false;
    lastKeyPressTime = static_cast<float>(now);
    return true;
}

void resetPressCooldown() { lastKeyPressTime = 0.0f; }

void keepCloseRequest() { closeRequested = true; }

bool windowCloseRequested()
{
    // The flag only latches: once it is set, it stays true until forgetCloseRequest.
    if (WindowShouldClose()) closeRequested = true;
    return closeRequested;
}

void forgetCloseRequest() { closeRequested = false; }
