// player.gamepad: a gamepad played as the keyboard, for the games that ask.
//
// With GAMEPAD: true the first gamepad connected arrives as the keys a
// player would press, so the dialog, the built-in screens and every menu a
// script reads with isKeyPressed work with a pad as they are:
//
//   d-pad, left stick   Up, Down, Left, Right
//   A (bottom face)     Enter            B (right face)   Escape
//   left shoulder       Page Up (the backlog)
//   right shoulder      Page Down
//   right trigger       Left Control, held (the skip)
//   Y (top face)        the AUTO_KEY, when the settings name one
//   Start               the SETTINGS_KEY, when the settings name one
//
// A key goes down when its button does and up when it is let go, fed
// through the window's own input (system/windowinput) after the frame's
// events were read, so the next frame sees it as a press. The module's pad
// functions read the pad directly, with or without GAMEPAD.
#pragma once

#include <string_view>

// Button and axis names for the module ("a", "b", "x", "y", "up", "down",
// "left", "right", "lb", "rb", "lt", "rt", "back", "start", "guide", "ls",
// "rs"; axes "leftx", "lefty", "rightx", "righty", "lt", "rt"). -1 for
// another name.
int padButtonByName(std::string_view name);
int padAxisByName(std::string_view name);

// The gamepad the player uses: the first connected, or -1.
int activePad();

// Called once per frame after the frame's events were read (GAMEPAD: true
// only): feeds the keys whose state the pad changed to feed (feedKey in the
// program; a recorder in the tests).
void gamepadFrame(void (*feed)(int key, bool down));

// Forgets the keys held (start values), feeding nothing.
void resetGamepad();
