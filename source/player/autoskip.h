// player.autoskip: auto-advance, and the pages this player has read.
//
// Auto: once a page is typed out in full the dialog moves on by itself after
// autoBaseSeconds plus autoSecondsPerCharacter for each character of the
// page, or, when the page has a voice, once the voice has ended and
// autoBaseSeconds more have passed. It waits on a question page, and while
// the dialog's input is paused (the backlog or the script's own screen).
//
// Read pages: every page shown to a game that asked is marked read for this
// player, kept in the data folder's "read" file (a page is known by its
// text). When skipping stops at unread pages (SKIP_UNREAD: false, or
// vn.setSkipUnread(false)) the Control skip stays on the first page the
// player had not read, until the player moves on from it.
#pragma once

#include <string_view>

struct AutoAdvance {
    bool on = false;
    float baseSeconds = 1.0f;
    float secondsPerCharacter = 0.05f;
};
extern AutoAdvance autoAdvance;

// The script's (or the settings screen's) auto switch and delays.
void setAutoAdvance(bool on);
void setAutoDelays(float baseSeconds, float secondsPerCharacter);

// Whether the page text has been read by this player (before now).
bool pageRead(std::string_view page);
void markPageRead(std::string_view page);

// Whether the Control skip goes past unread pages (true unless the game says).
void setSkipUnread(bool on);
bool skipUnread();

// Once per game frame, after the script: the auto key, then auto-advance.
void autoAdvanceFrame();

// The voice hook: auto waits while this says a voice plays (player/voice).
extern bool (*autoVoicePlaying)();

void resetAutoSkip();
