// app: process entry.
//
// With no arguments the game in the working directory runs as it always has.
// emaki [OPTIONS] [GAME_DIR] adds what authors need: a game folder to change
// into, --check (no window), --dev, --help and --version.
#include "author/check.h"
#include "author/commandline.h"
#include "author/devscreen.h"
#include "author/explore.h"
#include "author/testdrive.h"
#include "app/engine.h"
#include "system/abstraction.h"
#include "system/config.h"

#include <raylib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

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
    case CommandAction::Test:
    case CommandAction::Explore:
    case CommandAction::Replay:
        break;
    }
    // Files named on the command line are where the author is, not in the game folder.
    namespace fs = std::filesystem;
    std::error_code ignored;
    auto fromHere = [&](const std::string &path) { return path.empty() ? path : fs::absolute(path, ignored).string(); };
    TestOptions tests;
    tests.update = command.update;
    tests.echo = command.console;
    for (const std::string &file : command.files) {
        tests.files.push_back(fromHere(file));
        tests.names.push_back(file);
    }
    if (command.action == CommandAction::Test && tests.files.empty()) {
        // The game's own play-throughs: GAME_DIR/tests/*.play.
        const fs::path folder = fs::path(command.gameDir.empty() ? "." : command.gameDir) / "tests";
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(folder, ignored))
            if (entry.path().extension() == ".play") found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        for (const fs::path &file : found) {
            tests.files.push_back(fs::absolute(file, ignored).string());
            tests.names.push_back(file.string());
        }
        if (found.empty()) {
            std::fprintf(stderr, "emaki: no play-through files: none given and none in %s (*.play)\n", folder.string().c_str());
            return 1;
        }
    }
    ExploreOptions explore;
    // Paths are played side by side on half the machine, at most four at once.
    explore.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    explore.outDir = fromHere(command.outDir.empty() ? "emaki-explore" : command.outDir);
    const std::string recordFile = fromHere(command.recordFile), replayFile = fromHere(command.replayFile);
    if (!command.gameDir.empty() && chdir(command.gameDir.c_str()) != 0) {
        std::fprintf(stderr, "emaki: cannot open the game folder '%s': %s\n", command.gameDir.c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (command.action == CommandAction::Check) return runCheck(command.gameDir, command.web);
    setDevMode(command.dev);
    if (command.action == CommandAction::Test) return runPlayThroughs(tests, playGame);
    if (command.action == CommandAction::Explore) return exploreGame(explore, playGame);
    if (command.action == CommandAction::Replay) return replayRecording(replayFile, playGame);
    if (!recordFile.empty()) return recordPlay(recordFile, playGame);
    return playGame();
}
