// author.devscreen: emaki --dev, script errors shown in the window.
//
// For authors only; without --dev nothing here runs. A script that fails to
// run (the error that otherwise stops the engine) is shown in the window,
// file and line first, until F5 runs it again or Esc quits; an error in
// EventLoop is shown as an overlay on the running game, its latest message
// with a count; F5 at any time runs the current script again from disk.
// The console gets the normal lines plus one "dev: " line for each thing the
// window newly shows.
#pragma once

#include <string>

// Set by --dev before the engine starts.
extern bool devMode;

// devMode and what the screen remembers back to their start values.
void resetDevScreen();

// Turns the author's screen on for this run (the only writer of devMode
// besides the reset).
void setDevMode(bool on);

enum class DevChoice {
    Reload, // F5: run the script again
    Quit,   // Esc or the window's close button: stop as without --dev
};

// Shows the last script run's error (scriptErrors.loadError) in the window
// until the author chooses. Runs its own frames.
DevChoice showScriptError();

// With devMode: whether F5 was pressed this frame; when it was, writes the
// line "dev: reloading <path>".
bool devReloadPressed(const char *path);

// With devMode, inside a frame, in window space: a band at the top naming
// the files a load found nothing in (system/notices), each once with a
// count, and one at the bottom with the latest EventLoop error since the
// script started and how often it came (other messages counted apart).
// Writes one "dev: " line for each file and each distinct message, once.
void drawDevOverlay();

// The error text split for the screen: "file:line" (empty when the text has
// none) and the rest.
struct ErrorParts {
    std::string place;
    std::string message;
};
ErrorParts splitErrorText(const std::string &text);
