// author.testdrive: play-throughs under the fixed clock, and recordings.
//
// emaki --test GAME_DIR [FILES]: each play-through file runs the game in a
// process of its own, from the start, with the fixed clock and a fixed
// seed; its steps are fed as input frame by frame. A failing step is
// reported as FILE:LINE: and the run ends with a summary, status 0 when all
// passed. emaki --record FILE keeps a player's input, frame by frame, and
// emaki --replay FILE plays it back.
#pragma once

#include <string>
#include <vector>

struct TestOptions {
    std::vector<std::string> files; // play-through files, absolute
    std::vector<std::string> names; // as the author named them
    bool update = false;            // write every screenshot anew
    bool echo = false;              // the game's console on standard output too
};

// The random seed of every driven run.
constexpr unsigned int DRIVE_SEED = 20260101u;

// The fixed clock and seed for a driven run (after the window opened).
void seedDrivenRun();

// play runs the game in the working directory and returns its status.
int runPlayThroughs(const TestOptions &options, int (*play)());
int recordPlay(const std::string &file, int (*play)());
int replayRecording(const std::string &file, int (*play)());
