// author.explore: every branch of a game, played breadth first.
//
// emaki --explore GAME_DIR plays the game from its title screen (Enter on
// the menu), pressing on through the pages, and answers every choice window
// every way: each path of answers is one run in a process of its own, under
// the fixed clock. A choice window seen before (the same script, pages and
// answers) is not explored again. The report names script errors with the
// answers that led to them, dead ends, endings (a screenshot of each),
// chained scripts and script files never reached, and draws the story graph.
#pragma once

#include <string>

struct ExploreOptions {
    std::string outDir;             // screenshots, the graph, each path's console
    int maxPaths = 64;              // runs at most
    long long maxFrames = 36000;    // frames a run may take (10 minutes of game time)
    long long deadEndFrames = 1200; // frames without a change that make a dead end
    int jobs = 2;                   // paths played at once
};

int exploreGame(const ExploreOptions &options, int (*play)());
