// author.drive: what every driven run shares (tests, exploring, replays).
//
// The console tap: the run's standard output goes to an unnamed file that the
// driver reads at the end of each frame, after flushing stdio, so a line
// written in a frame is seen in that frame whatever wrote it (the engine,
// raylib, a script's print); it may be echoed to the real output as it is
// read. Screenshots are read from the frame just drawn, before it is shown.
#pragma once

#include "author/pixeldiff.h"

#include <string>
#include <vector>

// Sends standard output into the tap; echo: copy it on to the real output.
bool tapConsole(bool echo);
// Reads what came since the last call; returns the console's lines so far.
const std::vector<std::string> &drainConsole();
// Writes text to the real standard output (past the tap), as one write.
void writeReal(const std::string &text);

// Whether a console line reports a script error.
bool isScriptErrorLine(const std::string &line);

// The frame drawn so far (call before it is presented).
Pixels readFrame();
bool savePng(const Pixels &pixels, const std::string &path);
bool loadPng(const std::string &path, Pixels &out);

// The code points of a UTF-8 text (a bad byte stands for itself).
std::vector<unsigned int> codepointsOf(const std::string &text);

// The driver's hands: one action a frame. A press is the key down for one
// frame and up the next; the pointer stays where it was put (the top-left
// corner at first) whatever the real pointer does.
void handsFrame();              // at each frame's end: the pointer, and the release of a press
bool handsBusy();               // a press is being released this frame
void handsPress(int key);
void handsKey(int key, bool down); // hold and let go
void handsClick(int x, int y);
void handsMove(int x, int y);
void handsChar(unsigned int codepoint);

// The choice window's state, for a step that answers it: none open, pages
// still to read before it, or showing its answers.
enum class ChoiceWindow { None, Reading, Showing };
ChoiceWindow choiceWindow();
// One action towards answering `index`: Enter through the pages, Down to
// the answer, Enter on it. Returns true when this action answers.
bool choiceAction(int index);
