// The author's tools that need no window: the command line, what --check reads
// from a compiled script, and how the error screen splits an error text.
#include "author/check.h"
#include "author/commandline.h"
#include "author/devscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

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
        {{"--bogus"}, CommandAction::Usage, false, ""},
        {{"-check"}, CommandAction::Usage, false, ""},
        {{"a", "b"}, CommandAction::Usage, false, "a"},
        {{""}, CommandAction::Usage, false, ""},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv{"emaki"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine got = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.dev, c.dev);
        EXPECT_EQ(got.gameDir, c.gameDir);
        if (c.action == CommandAction::Usage || c.action == CommandAction::Play || c.action == CommandAction::Check) {
            EXPECT_EQ(got.problem.empty(), c.action != CommandAction::Usage);
        }
    }
}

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
