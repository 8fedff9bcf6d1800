// scripts.nextscript: the game script that runs next, and when.
//
// The one writer of luaExec (the path) and luaReload (a script is due), and
// the one place that predicts and drops the images around a switch: a chain
// is predicted as it is made, a chain replaced or never run is dropped, and
// the script a new one replaces lets go of what it never loaded.
#pragma once

#include <string>

// Before the window opens: the menu script's, the dialog box's and the first
// game script's images, in the order they are used.
void predictFirstScripts(const std::string &menuScript, const std::string &dialogEndIndicator,
                         const std::string &dialogBackground, const std::string &firstGameScript);

// loadScript: path runs at the start of the next frame; its images are
// decoded while this frame finishes.
void chainScript(const std::string &path);

// The game phase begins with its first script; a chain the menu script asked
// for never runs.
void startGameScripts(const std::string &firstScript);

// A script is due (the game phase's first, or the same one again).
void markScriptDue();

// Nothing is due any more (the menu's script has started).
void clearScriptDue();

// Whether a script is due at the start of the next frame.
bool scriptDue();

// The path of the script that runs next (or ran last).
const std::string &nextScriptPath();

// The due script's path, no longer due.
const std::string &takeNextScript();

// The script host starts path in place of the one running before: the images
// the old one named and never loaded are let go.
void scriptReplaced(const std::string &before, const std::string &path);
