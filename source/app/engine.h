// app.engine: start-up and the game-state loop.
#pragma once

// Compares raylib's exported version text with the headers' RAYLIB_VERSION;
// on a mismatch prints the fatal-error line and ends the process with 255.
void validateRaylibBinding();

// True when the text of the library's version matches the expected one.
bool raylibVersionMatches(const char *libraryVersion, const char *expected);

// Start-up, then the game-state loop; returns after shutdown. Throws
// SettingsError when the settings file holds an invalid int or bool.
void engineLoader();
