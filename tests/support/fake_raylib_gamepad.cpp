// The raylib stand-in's gamepads: what State says is connected and held.
#include "support/fake_raylib.h"

// A pad counts as connected only while its number is in padsConnected.
bool IsGamepadAvailable(int gamepad) { return fake::state().padsConnected.count(gamepad) != 0; }

// A held button reads false while its pad is not connected.
bool IsGamepadButtonDown(int gamepad, int button)
{
    return IsGamepadAvailable(gamepad) && fake::state().padButtonsDown.count({gamepad, button}) != 0;
}

bool IsGamepadButtonPressed(int gamepad, int button)
{
    return IsGamepadAvailable(gamepad) && fake::state().padButtonsPressed.count({gamepad, button}) != 0;
}

// An unconnected pad or an axis with no entry reads 0.
float GetGamepadAxisMovement(int gamepad, int axis)
{
    if (!IsGamepadAvailable(gamepad)) return 0.0f;
    const auto found = fake::state().padAxes.find({gamepad, axis});
    return found == fake::state().padAxes.end() ? 0.0f : found->second;
}
