// Shared ground for the unit tests: a fixture that restores the engine
// globals and the raylib stand-in's records, and helpers that run Lua against
// the engine and capture the console log.
#pragma once

#include "scripts/lua.h"
#include "support/fake_raylib.h"
#include "variables/variables.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Closes the script state and puts every engine global back to its start
// value (resetEngine), then applies the start-up values a test usually wants
// (scale 1, a 1280 x 720 window and design size, the identity camera).
void resetEngineGlobals();

// Captures what the engine writes to standard output while fn runs.
std::string captureStdout(const std::function<void()> &fn);

// The lines of a captured text, without their line feeds.
std::vector<std::string> splitLines(const std::string &text);

// The log lines (prefix removed) of a captured text; other lines are dropped.
std::vector<std::string> logLines(const std::string &text);

// A settings file with every required key, each valid: the design size
// 1280 x 720, the window 1920 x 1080, the title "My Novel".
extern const char *const EVERY_SETTING;

// A folder of its own for each use, with the given files (names relative to
// it, subfolders made), removed with the record.
struct GameFolder {
    explicit GameFolder(const std::map<std::string, std::string> &files);
    ~GameFolder();
    GameFolder(const GameFolder &) = delete;
    GameFolder &operator=(const GameFolder &) = delete;
    std::string root;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a fresh state with the engine's functions and strict mode, as the
    // script host does (closing any earlier one).
    lua_State *openState();

    // Runs a chunk in the current state; returns "" on success or the error text.
    std::string run(const std::string &code);

    // Runs a chunk and returns what it logged.
    std::string runCapture(const std::string &code, std::string *error = nullptr);

    // Runs a chunk without echoing its log; returns "" or the error text.
    std::string quietRun(const std::string &code);

    // Runs a chunk that must succeed and returns its log lines.
    std::vector<std::string> lua(const std::string &code);

    // Writes a file into this test's own temporary folder and returns its path.
    std::string file(const std::string &name, const std::string &content);

    // This test's temporary folder (created on first use), ending in "/".
    std::string dir();

private:
    std::string dir_;
};
