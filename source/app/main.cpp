// app: process entry.
//
// With no arguments the game in the working directory runs as it always has.
// emaki [OPTIONS] [GAME_DIR] adds what authors need: a game folder to change
// into, --check (no window), --dev, --help and --version.
#include "author/check.h"
#include "author/commandline.h"
#include "author/devscreen.h"
#include "app/engine.h"
#include "system/abstraction.h"
#include "system/config.h"

#include <raylib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

int playGame()
{
    validateRaylibBinding();
    SetTraceLogLevel(LOG_ALL);
    routeRaylibLog();
    try {
        engineLoader();
    } catch (const SettingsError &e) {
        std::fprintf(stderr, "emaki: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc <= 1) return playGame();

    const CommandLine command = parseCommandLine(argc, argv);
    switch (command.action) {
    case CommandAction::Help:
        std::fputs(helpText().c_str(), stdout);
        return 0;
    case CommandAction::Version:
        std::fputs(versionText().c_str(), stdout);
        return 0;
    case CommandAction::Usage:
        std::fprintf(stderr, "emaki: %s\n%s\n", command.problem.c_str(), usageLine());
        return 2;
    case CommandAction::Check:
    case CommandAction::Play:
        break;
    }
    if (!command.gameDir.empty() && chdir(command.gameDir.c_str()) != 0) {
        std::fprintf(stderr, "emaki: cannot open the game folder '%s': %s\n", command.gameDir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (command.action == CommandAction::Check) return runCheck(command.gameDir);
    devMode = command.dev;
    return playGame();
}
