// author.check: emaki --check, a game checked without opening a window.
//
// Finds before playing what would otherwise show only when the player gets
// there: settings start-up would refuse or files they name that are missing,
// scripts that do not compile, globals a script reads but nobody defines
// (the typo that strict mode raises at run time), string literals naming
// files that do not exist, loadScript targets that do not exist, and media
// files the engine's own file checks would refuse. Uses Lua's own compiler
// and reads its bytecode; runs no script and loads no media.
#pragma once

#include <string>
#include <vector>

struct CheckProblem {
    std::string file; // relative to the game folder
    int line = 1;
    std::string message;
    bool warning = false; // the game runs, but likely not as meant; not counted in the exit status
};

struct CheckReport {
    std::vector<CheckProblem> problems;
    int scripts = 0;    // .lua files compiled
    int otherFiles = 0; // every other file looked at
};

// Checks the game whose folder is root (its files are named relative to it,
// as the engine names them when it runs there). forBrowser adds a warning
// for each file the browser build cannot play (tracker music).
CheckReport checkGame(const std::string &root, bool forBrowser = false);

// A literal argument of a call, as far as the compiled form tells it.
struct LiteralValue {
    enum class Kind { Unknown, Nil, Boolean, Number, String, Table } kind = Kind::Unknown;
    bool integer = false;           // a Number written as an integer
    double number = 0;              // a Number's value
    std::string text;               // a String's text
    std::vector<std::string> keys;  // a Table's string keys, in the constructor
    bool listItems = false;         // a Table with positional items ({255, 0, 0})
};

// A call of a global function: its name, line, the values of its arguments
// (Unknown where not a literal) and whether their count is fixed.
struct CallFacts {
    std::string name;
    int line = 0;
    std::vector<LiteralValue> args;
};

// What one script tells about itself, from its compiled form.
struct ScriptFacts {
    bool compiles = true;
    int errorLine = 1;
    std::string error;                              // the compiler's message, without file and line
    std::vector<std::pair<std::string, int>> reads; // globals read, with the line of each read
    std::vector<std::string> assigned;              // globals assigned anywhere in the script
    std::vector<std::pair<std::string, int>> strings;     // string constants, first line each is used on
    std::vector<std::pair<std::string, int>> scriptLoads; // loadScript("...") targets
    std::vector<std::pair<std::string, int>> animations;  // loadAnimationUI("dir", "base"): dir/base-001.png
    std::vector<std::string> includes;              // dofile/loadfile("...") and require("...") targets
    std::vector<CallFacts> calls;                   // calls of global functions with a fixed argument count
};

// Text of the file as the engine compiles it (a byte-order mark and a "#!"
// first line passed over, as Lua's file loader does).
ScriptFacts analyseScript(const std::string &text);

// Runs checkGame on the working directory and prints one "FILE:LINE: message"
// line per problem ("FILE:LINE: warning: message" for a warning), file names
// prefixed with shownDir (the folder as the user typed it), then a summary.
// A folder without conf/settings.conf is no game: one line says so. Returns
// the exit status: 0 without problems (warnings allowed), 1 otherwise.
int runCheck(const std::string &shownDir, bool forBrowser = false);
