// player.backlog: every page the player was shown, and the screen that shows
// them again.
//
// Once a game asks (it requires the emaki module, or sets BACKLOG: true) the
// engine records each dialog page as it first shows: its speaker, its text
// and, for the question page, the answer chosen. The newest BACKLOG_PAGES are
// kept. The backlog screen lists them over the game in the game's own panel
// image and font, the newest at the bottom, wrapped by the dialog's own line
// breaking: the wheel, Up, Down, Page Up and Page Down scroll it, and Escape,
// a right click or the wheel turned down past the newest page close it.
// While it shows, the dialog beneath reads no input.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t BACKLOG_PAGES = 1000;

struct BacklogEntry {
    std::string speaker; // empty: the page named no one
    std::string text;
    std::string answer;  // the answer chosen on a question page, else empty
    std::string voice;   // the page's voice file, else empty
    // The text's wrapped lines for the screen, views into text, made again
    // when the width, the font or its size change.
    std::vector<std::string_view> lines;
    float wrappedWidth = -1.0f, wrappedSize = 0.0f;
    unsigned wrappedFont = 0;
};

// Oldest first. A deque keeps each entry in place, so its lines stay valid.
extern std::deque<BacklogEntry> backlog;

// Looks at the dialog after the dialog box and after the script moved it:
// records the page that has just started showing, and the answer of a
// question page that was left. Nothing before the game asks.
void backlogObserve();

// Whether the page showing was unread when it began to show (it is marked
// read as it begins).
bool pageShowingWasUnread();

// Adds one page (the oldest goes beyond BACKLOG_PAGES).
void addBacklogPage(std::string_view page, const std::string &voice = std::string());

void clearBacklog();

// The backlog screen.
void showBacklog();
void hideBacklog();
bool backlogShowing();

// Once per game frame, over everything the script drew: opens the screen on
// wheel-up or Page Up when the settings ask, then reads its input and draws it.
void backlogScreenFrame();

// Draws the screen as it stands (the benchmark's entry point).
void drawBacklogScreen();

void resetBacklog();
