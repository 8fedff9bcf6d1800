// author.playthrough: the play-through file, one step a line.
//
//   # a comment; blank lines are skipped
//   press Enter Down          keys pressed in turn (down one frame, up the next)
//   hold Control 90           a key held for a number of frames
//   click 640 480             the left button at a window position
//   move 8 8                  the pointer to a window position
//   choose 2                  the second answer of the next choice window
//   choose "Climb up"         the answer with that label
//   type "Ada"                text, key by key
//   wait 30                   frames
//   wait for "demo: title"    a console line holding the text (600 frames at most,
//   wait for "x" 120          or as many as given)
//   expect "demo: start"      a line holding the text came since the last one found
//   expect end                the game ends by itself (within 1800 frames, or as given)
//   screenshot title          compare the window with the stored title.png
//   screenshot title 0.5%     ... allowing that share of pixels to differ
//   allow errors              script errors do not fail the run
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class StepKind { Press, Hold, Click, Move, Choose, Type, WaitFrames, WaitLine, ExpectLine, ExpectEnd, Screenshot };

struct Step {
    StepKind kind = StepKind::WaitFrames;
    int line = 0;            // in the file, from 1
    std::vector<int> keys;   // press; hold: one key
    long long frames = 0;    // hold, wait, wait for, expect end: a number of frames
    int x = 0, y = 0;        // click, move
    int choice = -1;         // choose by number: the answer's index from 0
    std::string text;        // choose by label, type, wait for, expect, screenshot's name
    double tolerance = 0.0;  // screenshot: the share of pixels that may differ, 0..1
};

struct PlayThrough {
    std::vector<Step> steps;
    bool allowErrors = false;
    std::vector<std::pair<int, std::string>> errors; // line, message
};

constexpr long long DEFAULT_WAIT_FRAMES = 600;
constexpr long long DEFAULT_END_FRAMES = 1800;

PlayThrough parsePlayThrough(std::string_view text);

// raylib's key code for a name (Enter, Up, F5, A, 7, Space ...; any case), or -1.
int keyByName(std::string_view name);
