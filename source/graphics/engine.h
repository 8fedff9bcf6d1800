// graphics.engine: start-up and the game-state loop.
#pragma once

// Compares raylib's exported version text with the headers' RAYLIB_VERSION;
// on a mismatch prints the fatal-error line and ends the process with 255.
void validateRaylibBinding();

// True when the text of the library's version matches the expected one.
bool raylibVersionMatches(const char *libraryVersion, const char *expected);

// Start-up, then the game-state loop; returns after shutdown. Throws
// SettingsError when the settings file holds an invalid int or bool.
void engineLoader();

// True when the window has been asked to close (now or during a video).
bool windowCloseRequested();

// The game phase: gameInit, then game frames until a close request, a failed
// script load or a state change made by the game script.
void runGamePhase();

// One game frame (steps 2 to 11: input, drawing, EventLoop).
void gameFrame();
