// author.commandline: what the program was asked to do.
//
// emaki [OPTIONS] [GAME_DIR]. With no arguments at all the program runs the
// game in the working directory exactly as before; the options are for
// authors (check a game, develop it with errors shown in the window).
#pragma once

#include <string>
#include <vector>

enum class CommandAction {
    Play,    // run the game (in GAME_DIR when one is given)
    Check,   // check the game without opening a window
    Test,    // run play-through files under the fixed clock
    Explore, // play every branch
    Replay,  // play a recording back
    Help,    // print the help text
    Version, // print the versions
    Usage,   // the arguments are wrong: print the usage line, exit 2
};

struct CommandLine {
    CommandAction action = CommandAction::Play;
    bool dev = false;       // --dev: script errors shown in the window, F5 reloads
    std::string gameDir;    // empty: the working directory
    std::vector<std::string> files; // --test: play-through files after the folder
    std::string recordFile; // --record FILE: the input kept, frame by frame
    std::string replayFile; // --replay FILE
    std::string outDir;     // --out DIR: where --explore writes
    bool update = false;    // --update: screenshots written anew
    bool console = false;   // --console: the game's console shown under --test
    bool web = false;       // --web: --check also warns of what the browser build cannot play
    std::string problem;    // for Usage: what is wrong with the arguments
};

// Reads argv[1..argc-1]. Options may come before or after the folder;
// "--" ends the options. --help and --version win over everything else.
CommandLine parseCommandLine(int argc, const char *const *argv);

// "usage: emaki [--dev] [--check] [GAME_DIR]  (emaki --help for more)"
const char *usageLine();

// The text of --help.
std::string helpText();

// The text of --version: the engine's version and the raylib, Lua and libVLC
// versions the program runs with.
std::string versionText();
