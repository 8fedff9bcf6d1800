// dialogs.dialogcontrol: what a script may do to the open dialog besides
// opening it: move on, close, hold its input, type by characters.
//
// Only the emaki module (require "emaki") calls these. With none of them
// called the dialog box behaves exactly as it always has: input unpaused,
// typing counted in bytes per frame.
#pragma once

#include <string_view>

// While set, the dialog box reads no key, click or pointer movement (the
// script shows its own screen over it). Typing goes on.
extern bool dialogInputPaused;

// Characters per second the page types at, counted in characters (a Japanese
// character as one, not three). 0: the typing speed is bytes per frame, as
// dialogBox has it. dialogBox sets it back to 0.
extern float dialogCharactersPerSecond;

// Every typing speed is multiplied by it: the player's text speed (the
// settings screen). 1 types as the game asks.
extern float dialogTypingScale;

// The part of a character typed but not yet shown (characters mode only).
extern float dialogTypingCarry;

// Counts the dialogs opened (each dialogBox call), so that a page shown again
// by a new dialog is told from the same page still showing.
extern unsigned long dialogOpenings;

// When set, the Control skip asks it before it leaves the page showing, and
// stays on the page while it answers true (a game that skips only pages its
// player has read). Unset: the skip goes on to the question page.
extern bool (*dialogSkipStopsAt)();

// What a confirm press does: completes the page being typed, or moves on from
// a complete one (closing the dialog after its last page). Nothing without an
// open dialog.
void advanceDialog();

// Closes the open dialog as after its last page.
void closeDialogNow();

// Shows the page from its start, untyped: the confirm press, the close and
// the dialog box's reset all begin a page so.
void startDialogPage(int page);

// The byte position after count more characters of text from byte position
// from (which lies at a character start), at most text's length.
size_t advanceByCharacters(std::string_view text, size_t from, long long count);

// One frame of typing in characters mode: seconds of typing at
// dialogCharactersPerSecond from the progress (bytes) given; returns the new
// progress in bytes.
float typeCharacters(std::string_view text, float progress, float seconds);

// The dialog's input held (true) or read again (false).
void pauseDialogInput(bool paused);

// The open dialog types charactersPerSecond characters a second from now on.
void typeDialogByCharacters(float charactersPerSecond);

// The open dialog put back at page (from 0) as a save holds it: its typing
// progress in bytes, whether the page was typed out, the answer selected and
// the typing in characters per second (0: bytes per frame).
void restoreDialogPage(int page, float progress, bool typed, int selected, float charactersPerSecond);

// All of the above back to their start values.
void resetDialogControl();
