// The author's tools that need no window: the command line, what --check reads
// from a compiled script, and how the error screen splits an error text.
#include "author/check.h"
#include "author/commandline.h"
#include "author/devscreen.h"
#include "resources/resources.h"
#include "scripts/lua.h"
#include "support/engine_fixture.h"
#include "support/fake_raylib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each row is one command line and what parseCommandLine must make of it. For example, {"--",
// "--check"} plays a folder named "--check", because the argument after "--" is taken as a folder.
// {"--web", "g"} is Usage, but {"--web", "--check", "g"} is Check. {"a", "b"} is Usage and keeps
// the first folder, "a".
TEST(CommandLineTest, OptionsAndFolder)
{
    struct Case {
        std::vector<const char *> args;
        CommandAction action;
        bool dev;
        const char *gameDir;
    };
    const Case cases[] = {
        {{"mygame"}, CommandAction::Play, false, "mygame"},
        {{"--dev", "mygame"}, CommandAction::Play, true, "mygame"},
        {{"mygame", "--dev"}, CommandAction::Play, true, "mygame"},
        {{"--check"}, CommandAction::Check, false, ""},
        {{"--check", "--dev", "g"}, CommandAction::Check, true, "g"},
        {{"--", "--check"}, CommandAction::Play, false, "--check"},
        {{"-"}, CommandAction::Play, false, "-"},
        {{"--version", "--bogus"}, CommandAction::Version, false, ""},
        {{"--check", "-h"}, CommandAction::Help, false, ""},
        {{"--web", "--check", "g"}, CommandAction::Check, false, "g"},
        {{"--web", "g"}, CommandAction::Usage, false, "g"},
        {{"--bogus"}, CommandAction::Usage, false, ""},
        {{"-check"}, CommandAction::Usage, false, ""},
        {{"a", "b"}, CommandAction::Usage, false, "a"},
        {{""}, CommandAction::Usage, false, ""},
    };
    for (const Case &c : cases) {
        // parseCommandLine takes the whole argv, as main receives it, so the program name goes in
        // front of the case's arguments.
        std::vector<const char *> argv{"emaki"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine got = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        // Failures are labelled with the first argument; the empty-list guard keeps c.args[0] from
        // being read when a case has no arguments.
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.dev, c.dev);
        EXPECT_EQ(got.gameDir, c.gameDir);
        // The problem text is checked only for Usage, Play and Check. Usage must carry a problem
        // and the other two none; Version and Help are not checked.
        if (c.action == CommandAction::Usage || c.action == CommandAction::Play || c.action == CommandAction::Check) {
            EXPECT_EQ(got.problem.empty(), c.action != CommandAction::Usage);
        }
    }
}

// Both the name and the line must match a recorded read, so a read of the same global on another
// line does not count.
bool hasRead(const ScriptFacts &facts, const std::string &name, int line)
{
    return std::find(facts.reads.begin(), facts.reads.end(), std::make_pair(name, line)) != facts.reads.end();
}

TEST(CheckTest, GlobalsAreReadAndAssignedWithTheirLines)
{
    const ScriptFacts facts = analyseScript("local a = 1\n"
                                            "b = a\n"
                                            "function f(x)\n"
                                            "    local function g() return c + x end\n"
                                            "    return g() + d.e\n"
                                            "end\n"
                                            "print(a, b)\n");
    ASSERT_TRUE(facts.compiles);
    EXPECT_TRUE(hasRead(facts, "c", 4));  // two functions deep
    EXPECT_TRUE(hasRead(facts, "d", 5));
    EXPECT_TRUE(hasRead(facts, "print", 7));
    EXPECT_TRUE(hasRead(facts, "b", 7));
    EXPECT_FALSE(hasRead(facts, "a", 2)); // a local, not a global
    EXPECT_FALSE(hasRead(facts, "x", 4)); // an upvalue
    EXPECT_FALSE(hasRead(facts, "e", 5)); // a field
    // The test sorts a copy, so the check holds whatever order analyseScript records assignments
    // in. Here b comes from "b = a" and f from "function f"; the local function g is not assigned.
    std::vector<std::string> assigned = facts.assigned;
    std::sort(assigned.begin(), assigned.end());
    EXPECT_EQ(assigned, (std::vector<std::string>{"b", "f"}));
}

TEST(CheckTest, StringLiteralsLoadScriptTargetsAndIncludes)
{
    const ScriptFacts facts = analyseScript("local t = {bg = \"a.png\"}\n"
                                            "loadCharacter(\"b.png\", 0)\n"
                                            "if t.bg == \"c.png\" then end\n"
                                            "local s = dofile(\"common.lua\")\n"
                                            "require(\"lib.util\")\n"
                                            "function EventLoop()\n"
                                            "    loadScript(\"next.lua\")\n"
                                            "    loadScript(t.bg)\n"
                                            "end\n");
    ASSERT_TRUE(facts.compiles);
    // Gives the line of the first matching literal, or -1 when there is none, so a missing string
    // fails the comparison instead of being skipped.
    auto lineOf = [&](const std::string &text) {
        for (const auto &[s, line] : facts.strings)
            if (s == text) return line;
        return -1;
    };
    EXPECT_EQ(lineOf("a.png"), 1);
    EXPECT_EQ(lineOf("b.png"), 2);
    EXPECT_EQ(lineOf("c.png"), 3);
    EXPECT_EQ(facts.scriptLoads, (std::vector<std::pair<std::string, int>>{{"next.lua", 7}}));
    EXPECT_EQ(facts.includes, (std::vector<std::string>{"common.lua", "lib/util.lua"}));
}

TEST(CheckTest, CompileErrorGivesLineAndMessage)
{
    const ScriptFacts facts = analyseScript("x = 1\n\nif x then\n");
    EXPECT_FALSE(facts.compiles);
    EXPECT_EQ(facts.errorLine, 4);
    EXPECT_EQ(facts.error, "'end' expected (to close 'if' at line 3) near <eof>");
}

// One --check problem reduced to its line, message and warning flag. The defaulted == lets whole
// vectors be compared with EXPECT_EQ.
struct Found {
    int line;
    std::string message;
    bool warning;
    bool operator==(const Found &) const = default;
};

// Lets gtest print a finding as "10: message" or "10 warning: message" when vectors differ.
std::ostream &operator<<(std::ostream &out, const Found &f)
{
    return out << f.line << (f.warning ? " warning: " : ": ") << f.message;
}

// What --check says about the settings of a game whose settings file is text.
std::vector<Found> settingsFindings(const std::string &text)
{
    // The test builds a game folder with the given settings text beside fixed scripts and empty
    // files, then runs checkGame on it. Only problems filed against conf/settings.conf are kept,
    // in the order checkGame reports them.
    const GameFolder game({{"conf/settings.conf", text}, {"game.lua", "function EventLoop() end\n"},
                           {"menu.lua", "function EventLoop() end\n"}, {"icon.png", ""}, {"circle.png", ""},
                           {"box.png", ""}, {"font.ttf", ""}});
    std::vector<Found> found;
    for (const CheckProblem &p : checkGame(game.root).problems)
        if (p.file == "conf/settings.conf") found.push_back({p.line, p.message, p.warning});
    return found;
}

// Replaces the first occurrence only. from must occur, since a failed find gives npos and
// std::string::replace throws std::out_of_range for that position.
std::string withLine(std::string text, const std::string &from, const std::string &to)
{
    return text.replace(text.find(from), from.size(), to);
}

// Each line the engine passes over although it was meant as a setting is
// named on its own line; a key it hid is reported there, not on line 1.
TEST(CheckTest, SettingsLinesTheEngineDoesNotRead)
{
    const std::string base = EVERY_SETTING;
    const std::string stops = "start-up stops; expected a whole number such as 1280";
    struct Case {
        std::string text;
        std::vector<Found> found;
    };
    const Case cases[] = {
        {base, {}},
        {withLine(base, "\nSCREEN_WIDTH: 1920", "\nSCREEN_WIDHT: 1920"),
         {{10, "unknown setting SCREEN_WIDHT: (did you mean SCREEN_WIDTH:?), so there is no SCREEN_WIDTH: value: " + stops,
           false}}},
        {withLine(base, "\nSCREEN_WIDTH: 1920", "\nSCREEN_WIDTH : 1920"),
         {{10, "no space is allowed before the colon: the engine does not read SCREEN_WIDTH : as SCREEN_WIDTH:, so "
               "there is no SCREEN_WIDTH: value: " + stops,
           false}}},
        {withLine(base, "DIALOG_BOX: box.png", "DIALOGUE_BOX: box.png"),
         {{6, "unknown setting DIALOGUE_BOX: (did you mean DIALOG_BOX:?), so there is no DIALOG_BOX: value: the dialog "
              "box has no panel",
           false}}},
        {"\xEF\xBB\xBF" + base,
         {{1, "the file begins with a UTF-8 byte-order mark, which hides the SCRIPT: on this line from the engine: save "
              "the file without the mark, so there is no SCRIPT: value: the game cannot start",
           false}}},
        // Nothing required is lost: warnings only.
        {withLine(base, "TITLE: My Novel", "Title: My Novel"),
         {{3, "keys are upper case: the engine does not read Title: as TITLE:", true}}},
        {base + "SOUND_VOLUME: 3\nSCREEN_WIDTH: 1280\n# Note: a comment\nNote: prose\n",
         {{13, "unknown setting SOUND_VOLUME: (the engine ignores the line)", true},
          {14, "a second SCREEN_WIDTH: line: the engine reads only the first, on line 10", true}}},
        // The player's features: every key known, a value not understood named.
        {base + "GAME_ID: x\nBACKLOG: yes\nAUTO_KEY: a\nSKIP_UNREAD: false\nSETTINGS_KEY: sett\nGAMEPAD: TRUE\n"
                "AUTO_KEY: b\nGAMEPAD: 1\n",
         {{14, "BACKLOG: 'yes' is not true or false: it stays off", true},
          {17, "SETTINGS_KEY: no key is named 'sett': no key opens the settings screen", true},
          {19, "a second AUTO_KEY: line: the engine reads only the first, on line 15", true},
          {20, "a second GAMEPAD: line: the engine reads only the first, on line 18", true}}},
        // The design size is a coordinate system; the window has a bound.
        {withLine(withLine(base, "DEV_SCREEN_WIDTH: 1280", "DEV_SCREEN_WIDTH: 100000"), "\nSCREEN_HEIGHT: 1080",
                  "\nSCREEN_HEIGHT: 20000"),
         {{11, "SCREEN_HEIGHT: 20000 is not a size: start-up stops; expected a number from 1 to 16384", false}}},
        {withLine(base, "SCRIPT: game.lua", "SCRIPT: Game.lua"),
         {{1, "SCRIPT: names Game.lua, which does not exist (game.lua does: names are case-sensitive): the game cannot "
              "start",
           false}}},
    };
    // The trace carries the full settings text, so a failing case can be told apart.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settingsFindings(c.text), c.found);
    }
}

// What --check says about the scripts of a game: game.lua (run by the
// engine), lib.lua (only included by it).
std::vector<Found> scriptFindings(const std::string &game, const std::string &lib = "return {}\n")
{
    // The file name is prefixed to each message, so findings from game.lua and lib.lua can be
    // compared as one list in report order.
    const GameFolder folder({{"conf/settings.conf", EVERY_SETTING}, {"game.lua", game}, {"lib.lua", lib},
                             {"menu.lua", "function EventLoop() end\n"}, {"icon.png", ""}, {"circle.png", ""},
                             {"box.png", ""}, {"font.ttf", ""}, {"a.png", ""}});
    std::vector<Found> found;
    for (const CheckProblem &p : checkGame(folder.root).problems)
        if (p.file == "game.lua" || p.file == "lib.lua") found.push_back({p.line, p.file + ": " + p.message, p.warning});
    return found;
}

// Literal arguments the fifty functions would refuse (an error at run time)
// or draw otherwise than meant (a warning); values that are not literals,
// or that a condition picks, are left alone.
TEST(CheckTest, LiteralArgumentsOfTheEngineFunctions)
{
    const std::string game = "dofile('lib.lua')\n"
                             "local tex = loadTexture('a.png')\n"
                             "function EventLoop()\n"
                             "    drawText('hi', 10, 10, 20, {r = 255, g = 255, b = 255})\n"       // 4
                             "    drawText('hi', 'abc', 10.5, 20, 'red')\n"                       // 5
                             "    drawTexture(tex, 1, 2, {255, 0, 0, 255})\n"                     // 6
                             "    drawTexture('a.png', 1, 2)\n"                                   // 7
                             "    setGameState()\n"                                               // 8
                             "    drawCharacter(1, 2, 1, 0, {r = 1})\n"                           // 9: no a is fine here
                             "    drawCharacter(1, 2, 1, 0, 'x')\n"                               // 10
                             "    moveCamera(1, 2, nil, 3)\n"                                     // 11
                             "    drawText('x', 1, 2, 20, tex and {a = 1} or nil)\n"              // 12
                             "    drawText(12, '640', ' 7 ', nil, {r = 1, g = 2, b = 3, a = 4})\n" // 13
                             "    drawText('x', 1, 2, 20, colour)\n"                              // 14
                             "    myDraw(1, 'x')\n"                                               // 15
                             "end\n";
    const std::string raises = ": it raises an error";
    const std::vector<Found> expected = {
        {4, "game.lua: drawText: the colour (argument #5) has no a; a missing field counts as 0, so it draws nothing: "
            "add a = 255", true},
        {5, "game.lua: drawText: argument #2 is the string \"abc\", not an integer" + raises, false},
        {5, "game.lua: drawText: argument #3 is the number 10.5, which has no integer representation" + raises, false},
        {5, "game.lua: drawText: argument #5 is the string \"red\", not a colour table {r =, g =, b =, a =}: it draws "
            "in white", true},
        {6, "game.lua: drawTexture: the colour (argument #4) gives its values without names; missing fields count as 0, "
            "so it draws nothing: write {r =, g =, b =, a =}", true},
        {7, "game.lua: drawTexture: argument #1 is the string \"a.png\", not a texture from loadTexture" + raises, false},
        {8, "game.lua: setGameState takes 1 argument, this call gives 0" + raises, false},
        {10, "game.lua: drawCharacter: argument #5 is the string \"x\", not a colour table" + raises, false},
    };
    EXPECT_EQ(scriptFindings(game, "colour = {r = 1}\nfunction myDraw() end\n"), expected);
}

// A script the engine runs without an EventLoop logs an error every frame;
// one that an included file gives it, or a file only included, is fine.
TEST(CheckTest, AScriptTheEngineRunsDefinesEventLoop)
{
    const std::string warning = "no EventLoop is defined: the engine calls it every frame, and logs \"Error in "
                                "EventLoop: ...attempt to call undefined function: EventLoop\" each time";
    EXPECT_EQ(scriptFindings("x = 1\n"), (std::vector<Found>{{1, "game.lua: " + warning, true}}));
    // An EventLoop defined by an included file satisfies the engine-run script. lib.lua itself is
    // not warned, because it is only included.
    EXPECT_EQ(scriptFindings("dofile('lib.lua')\n", "function EventLoop() end\n"), std::vector<Found>{});
}

// The engine's loader passes over a byte-order mark and a "#!" first line;
// --check compiles the same text, with the same line numbers.
TEST(CheckTest, ScriptTextAsTheLoaderReadsIt)
{
    EXPECT_TRUE(analyseScript("\xEF\xBB\xBF" "function EventLoop() end\n").compiles);
    const ScriptFacts shebang = analyseScript("#!/usr/bin/env emaki\nx = y\n");
    EXPECT_TRUE(shebang.compiles);
    EXPECT_TRUE(hasRead(shebang, "y", 2));
    const ScriptFacts both = analyseScript("\xEF\xBB\xBF# comment\n\nif\n");
    EXPECT_FALSE(both.compiles);
    EXPECT_EQ(both.errorLine, 4);
}

class DevOverlayTest : public EngineTest {
protected:
    // The texts the overlay drew in one frame, and the lines it logged.
    std::vector<std::string> frame(std::vector<std::string> *logged = nullptr)
    {
        // Recorded calls are cleared first, so only this frame's DrawTextEx calls are collected as
        // its texts.
        fake::state().calls.clear();
        const std::string out = captureStdout(drawDevOverlay);
        if (logged) *logged = logLines(out);
        std::vector<std::string> texts;
        for (const fake::Call &c : fake::callsNamed("DrawTextEx")) texts.push_back(c.text);
        return texts;
    }
    static bool has(const std::vector<std::string> &texts, const std::string &text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// What a player would only miss: a file that loads as nothing, named in the
// window once with a count, with one console line.
TEST_F(DevOverlayTest, FilesThatLoadedAsNothingAreNamedOnceWithACount)
{
    // Two failed loads of the same image become one entry with a count. The image that loads is
    // not shown, and each failed file is logged once.
    devMode = true;
    fake::state().failLoads = {"bg/missing.png", "click.wav"};
    captureStdout([] {
        Texture a = loadTextureFile("bg/missing.png");
        Texture b = loadTextureFile("bg/missing.png");
        Texture c = loadTextureFile("bg/there.png");
        Sound s = loadSoundFile("click.wav");
        releaseTexture(a);
        releaseTexture(b);
        releaseTexture(c);
        releaseSound(s);
    });
    std::vector<std::string> logged;
    std::vector<std::string> texts = frame(&logged);
    EXPECT_TRUE(has(texts, "image bg/missing.png (2 times)")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(texts, "sound click.wav"));
    EXPECT_EQ(logged, (std::vector<std::string>{"dev: shown in the window: image bg/missing.png could not be loaded",
                                                "dev: shown in the window: sound click.wav could not be loaded"}));
    // A second frame draws the same entries but logs nothing, since each file was already
    // reported.
    frame(&logged);
    EXPECT_TRUE(logged.empty());

    devMode = false; // without --dev nothing is drawn
    EXPECT_TRUE(frame().empty());
}

// An EventLoop error repeated every frame is shown once, with its count;
// two errors taking turns are counted apart and each logged once.
TEST_F(DevOverlayTest, RepeatedEventLoopErrorsAreCountedByMessage)
{
    // The counter is raised as the engine would for each failing frame. A occurs four times and B
    // twice; the latest, A, is shown with its count, and B is folded into the "other error" line.
    // Each message is logged once, in the order first seen.
    devMode = true;
    std::vector<std::string> logged, all, texts;
    for (const char *message : {"a.lua:1: A", "a.lua:1: A", "a.lua:2: B", "a.lua:1: A", "a.lua:2: B", "a.lua:1: A"}) {
        scriptErrors.eventLoopError = message;
        scriptErrors.eventLoopErrors++;
        texts = frame(&logged);
        all.insert(all.end(), logged.begin(), logged.end());
    }
    EXPECT_EQ(all, (std::vector<std::string>{"dev: EventLoop error shown in the window: a.lua:1: A",
                                             "dev: EventLoop error shown in the window: a.lua:2: B"}));
    EXPECT_TRUE(has(texts, "Error in EventLoop (4 times) - F5 reload")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(texts, "and 1 other error (2 times)"));
}

// A place is split off only when the text begins with a script path, with or without ":line". The
// message keeps any later colons, and text with no such path keeps an empty place.
TEST(DevScreenTest, ErrorTextSplitsAtItsPlace)
{
    struct Case {
        const char *text, *place, *message;
    };
    const Case cases[] = {
        {"game.lua:12: attempt to call undefined function: loadBackgroud", "game.lua:12",
         "attempt to call undefined function: loadBackgroud"},
        {"ch/a b.lua:3: boom: again", "ch/a b.lua:3", "boom: again"},
        {"chapter3.lua: script file not found", "chapter3.lua", "script file not found"},
        {"not enough memory", "", "not enough memory"},
        {"a message: with a colon", "", "a message: with a colon"},
    };
    for (const Case &c : cases) {
        const ErrorParts parts = splitErrorText(c.text);
        EXPECT_EQ(parts.place, c.place) << c.text;
        EXPECT_EQ(parts.message, c.message) << c.text;
    }
}

} // namespace
