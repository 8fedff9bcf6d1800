// system.input: the press cool-down, and the window's close request.
//
// The script's two press queries (isKeyPressed, isMouseButtonPressed) share
// one cool-down, so that a script polling every frame does not take one
// physical press twice. raylib reports a close request for one frame only, so
// one seen by a loop that does not end the game itself (the video player) is
// kept in closeRequested until the game loop sees it.
#pragma once

// Clock time (GetTime) of the last press the cool-down accepted. Shared by
// keys and mouse buttons, and kept across script reloads.
extern float lastKeyPressTime;

// A press that went down this frame is accepted unless one was accepted less
// than 0.2 seconds ago; a refused press is lost, not delayed.
bool acceptPress(bool wentDown);

// lastKeyPressTime back to its start value (0).
void resetPressCooldown();

// A close request seen outside the game loop, kept for it.
void keepCloseRequest();

// True when the window has been asked to close (now, or kept from a video).
bool windowCloseRequested();

// A kept request is not held against the next game (the menu ignores them).
void forgetCloseRequest();
