// player.settingsscreen: the player's own settings, and the screen that
// changes them.
//
// Six settings every player of visual novels expects: text speed, auto
// delay, music, sound and voice volume, and full screen. The screen lists
// them over the game in the game's own panel image and font; Up and Down
// choose a row, Left and Right change it, Enter switches full screen or
// closes on Back, Escape, a right click or the settings key close it. The
// pointer chooses a row, a click or a drag on a bar sets it, the wheel
// turns it. A gamepad works through the keys it is played as
// (player/gamepad). While it shows, the dialog beneath reads no input.
//
// What the player changes there is kept in the data folder's "settings"
// file (player/lasting) and applied again when the game next asks for the
// player's features: nothing is read or applied for a game that never asks.
#pragma once

#include <string>

// The text speed as the screen shows it, 0..1: 0.5 types as the game asks,
// 0 four times slower, 1 four times faster.
float textSpeedLevel();
void setTextSpeedLevel(float level);

// Words the screen shows, for a game in another language; an empty one
// keeps the English default.
struct SettingsLabels {
    std::string title, textSpeed, autoDelay, music, sound, voice, fullscreen, on, off, back;
};
void setSettingsLabels(const SettingsLabels &labels);

// Applies the settings this player kept, once per run (the first call reads
// them; later calls do nothing).
void applyKeptSettings();

void showSettingsScreen();
void hideSettingsScreen();
bool settingsScreenShowing();

// Once per frame, in window pixels, over everything the script drew (the
// game's frames and the menu's): opens the screen on the settings key when
// the settings name one, then reads its input and draws it.
void settingsScreenFrame();

// Draws the screen as it stands.
void drawSettingsScreen();

// Releases the panel image the screen loaded for itself (shutdown).
void releaseSettingsScreen();

// Start values, releasing nothing.
void resetSettingsScreen();
