// system.windowinput: input fed to the window as if the player gave it.
//
// A run under test or a replay hands its keys, clicks and pointer moves to
// raylib through the callbacks raylib gave the window system, so the engine
// and the scripts read them exactly as a player's: IsKeyPressed, the char
// queue, the pointer and its delta. Call after the window's events were read
// (the frame's end); what is fed is seen by the next frame.
#pragma once

// Whether input can be fed (the window is open and its callbacks found).
bool windowInputReady();

void feedKey(int key, bool down);
void feedChar(unsigned int codepoint);
void feedMouseButton(int button, bool down);
void feedPointer(float x, float y);

// Asks the window to close, as its close button does.
void feedCloseRequest();
