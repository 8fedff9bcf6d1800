// system.input: the press cool-down.
//
// The script's two press queries (isKeyPressed, isMouseButtonPressed) share
// one cool-down, so that a script polling every frame does not take one
// physical press twice.
#pragma once

// Clock time (GetTime) of the last press the cool-down accepted. Shared by
// keys and mouse buttons, and kept across script reloads.
extern float lastKeyPressTime;

// A press that went down this frame is accepted unless one was accepted less
// than 0.2 seconds ago; a refused press is lost, not delayed.
bool acceptPress(bool wentDown);

// lastKeyPressTime back to its start value (0).
void resetPressCooldown();
