// author.commandline: the options of emaki [OPTIONS] [GAME_DIR].
#include "author/commandline.h"

#include "graphics/playvideo.h"

#include <lua.h>

#include <cstring>

extern "C" {
extern const char *raylib_version;
}

#ifndef EMAKI_VERSION
// Falls back to "unknown" when the build does not define EMAKI_VERSION, so versionText always has
// a text to print.
#define EMAKI_VERSION "unknown"
#endif

// Reads the options and the folder in one pass and keeps only the first problem it finds. The
// action is chosen after the loop, so --help and --version win even over a problem. --test,
// --explore and --replay each add one to actions, and --check is added to that count when
// conflicts are checked. Example: "emaki --check --test g" gives 1 + 1 = 2, which is more than 1,
// so the result is Usage.
CommandLine parseCommandLine(int argc, const char *const *argv)
{
    CommandLine out;
    bool check = false, help = false, version = false, optionsDone = false, test = false, explore = false;
    // Counts --test, --explore and --replay. --check is kept apart so that the --record rule below
    // can name it with them.
    int actions = 0;
    // Takes the next argument as the option's value and moves i past it. A missing or empty next
    // argument leaves into unchanged and notes a problem only if none was noted yet. A trailing
    // "--replay" still adds to actions, but Usage follows.
    auto valueOf = [&](int &i, const char *option, std::string &into) {
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            if (out.problem.empty()) out.problem = std::string(option) + " needs a file name";
            return;
        }
        into = argv[++i];
    };
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // A lone "-" is not an option and falls through as a folder name. After "--" every
        // argument is a folder or a file, so "emaki -- -game" plays the folder "-game".
        if (!optionsDone && arg[0] == '-' && arg[1] != '\0') {
            if (std::strcmp(arg, "--") == 0) optionsDone = true;
            else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) help = true;
            else if (std::strcmp(arg, "--version") == 0) version = true;
            else if (std::strcmp(arg, "--check") == 0) check = true;
            else if (std::strcmp(arg, "--web") == 0) out.web = true;
            else if (std::strcmp(arg, "--dev") == 0) out.dev = true;
            else if (std::strcmp(arg, "--test") == 0) test = true, actions++;
            else if (std::strcmp(arg, "--explore") == 0) explore = true, actions++;
            else if (std::strcmp(arg, "--replay") == 0) valueOf(i, "--replay", out.replayFile), actions++;
            else if (std::strcmp(arg, "--record") == 0) valueOf(i, "--record", out.recordFile);
            else if (std::strcmp(arg, "--out") == 0) valueOf(i, "--out", out.outDir);
            else if (std::strcmp(arg, "--update") == 0) out.update = true;
            else if (std::strcmp(arg, "--console") == 0) out.console = true;
            else if (out.problem.empty()) out.problem = std::string("unknown option '") + arg + "'";
            continue;
        }
        // The first non-option argument is the folder and every later one goes to files. Files are
        // allowed only under --test, which is checked after the loop, so "emaki g --test a.play"
        // works as well as "emaki --test g a.play".
        if (!out.gameDir.empty()) {
            // With --test (wherever it stands) these are play-through files.
            out.files.push_back(arg);
            continue;
        }
        out.gameDir = arg;
        // An empty argument is reported rather than taken as the working directory, which an empty
        // gameDir otherwise means.
        if (out.gameDir.empty() && out.problem.empty()) out.problem = "the game folder is an empty text";
    }
    // The rules run in this order, and each one runs only while no problem is noted, so the
    // message names the first conflict found.
    if (!test && !out.files.empty() && out.problem.empty())
        out.problem = "more than one game folder ('" + out.gameDir + "', '" + out.files[0] + "')";
    if (out.problem.empty() && actions + (check ? 1 : 0) > 1)
        out.problem = "--check, --test, --explore and --replay go one at a time";
    // --record keeps the input of a plain run, so any action, --check or --dev beside it is
    // refused.
    if (out.problem.empty() && !out.recordFile.empty() && (actions || check || out.dev))
        out.problem = "--record goes with a plain run only";
    // Example: "emaki --web g" without --check stops here with "--web goes with --check".
    if (out.problem.empty() && out.web && !check) out.problem = "--web goes with --check";
    // A driven run reports script errors itself; the --dev error screen would wait for a key.
    if (out.problem.empty() && out.dev && actions) out.problem = "--dev goes with a plain run only";
    // Help and Version come before Usage, so "emaki --help --bogus" still prints the help. With no
    // action option the default Play stays.
    if (help) out.action = CommandAction::Help;
    else if (version) out.action = CommandAction::Version;
    else if (!out.problem.empty()) out.action = CommandAction::Usage;
    else if (check) out.action = CommandAction::Check;
    else if (test) out.action = CommandAction::Test;
    else if (explore) out.action = CommandAction::Explore;
    else if (!out.replayFile.empty()) out.action = CommandAction::Replay;
    return out;
}

const char *usageLine()
{
    // The short form printed for wrong arguments, pointing to --help for the rest.
    return "usage: emaki [--dev] [--check] [--test|--explore|--replay FILE|--record FILE] [GAME_DIR [FILES]]   "
           "(emaki --help for more)";
}

std::string helpText()
{
    return "usage: emaki [OPTIONS] [GAME_DIR]\n"
           "\n"
           "Plays the visual novel in GAME_DIR (default: the current folder), the folder\n"
           "that holds conf/settings.conf, the scripts and the assets.\n"
           "\n"
           "Options:\n"
           "  --check     check the game without opening a window: the settings, every\n"
           "              .lua file, undefined globals, missing files and damaged media;\n"
           "              prints FILE:LINE: message lines and a summary, exits 0 when\n"
           "              clean and 1 when something was found; with --web also warns\n"
           "              of what the browser build cannot play (tracker music)\n"
           "  --dev       for authors: a script error shows in the window instead of\n"
           "              ending the game, EventLoop errors show as an overlay, and F5\n"
           "              runs the current script again from disk\n"
           "  --test GAME_DIR [FILES]\n"
           "              play the play-through files (default: GAME_DIR/tests/*.play)\n"
           "              with a fixed clock and seed, each from the start; prints\n"
           "              FILE:LINE: for each failing step and a summary, exits 0 when\n"
           "              all passed and 1 otherwise; --update writes the screenshots\n"
           "              anew, --console shows the game's console too\n"
           "  --explore   play every branch: Enter through the pages, every answer of\n"
           "              every choice window; reports endings, script errors and dead\n"
           "              ends, and writes screenshots and story.svg to --out DIR\n"
           "              (default: ./emaki-explore); exits 1 on a problem\n"
           "  --record FILE\n"
           "              play normally (fixed clock and seed) and keep the input in\n"
           "              FILE, the last frame in FILE.png: attach both to a bug report\n"
           "  --replay FILE\n"
           "              play a recording back and compare the final frame\n"
           "  --help, -h  show this text\n"
           "  --version   show the versions of the engine, raylib, Lua and libVLC\n"
           "  --          ends the options (for a folder whose name starts with -)\n"
           "\n"
           "Keys while playing: F11 full screen, F12 screenshot (written to the game\n"
           "folder); with --dev also F5 reload and, on an error screen, Esc quit.\n"
           "\n"
           "Exit status: 0 after a normal end, 1 on a bad setting or a problem found by\n"
           "--check, 2 on wrong arguments.\n";
}

std::string versionText()
{
    // Lua reports only its version number at run time; the release text is
    // the headers' when the library is of the same version.
    const lua_Number luaRuns = *lua_version(nullptr);
    // Starts from the headers' release text, which is finer than the number Lua reports at run
    // time.
    std::string lua = LUA_RELEASE;
    // The headers' text is replaced only when the library actually running has a different version
    // number.
    if (luaRuns != LUA_VERSION_NUM) {
        // Example: a library reporting 503 gives "Lua 5.3", since 503 / 100 is 5 and 503 % 100 is
        // 3.
        const int number = static_cast<int>(luaRuns);
        lua = "Lua " + std::to_string(number / 100) + "." + std::to_string(number % 100);
    }
    // One line each for the engine, raylib, Lua and the video library. A null raylib_version is
    // shown as "?".
    return std::string("emaki ") + EMAKI_VERSION + "\n" + "raylib " + (raylib_version ? raylib_version : "?") + "\n" +
           lua + "\n" + videoLibraryVersion() + "\n";
}
