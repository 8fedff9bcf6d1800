// player.playersettings: the optional settings keys of the player's features.
//
// Read from conf/settings.conf the first time one is asked for. Each is
// absent in a game that does not ask, and then the engine does exactly what
// it did without them. A value that is not understood is reported in one
// line and the feature stays off.
#pragma once

#include <string>

struct PlayerSettings {
    std::string gameId;   // GAME_ID: the data folder's name (else the title)
    bool backlog = false; // BACKLOG: wheel-up and Page Up open the backlog screen
    int autoKey = 0;       // AUTO_KEY: a key name; that key turns auto-advance on and off
    bool skipUnread = true; // SKIP_UNREAD: false: the Control skip stops at unread pages
    int settingsKey = 0;   // SETTINGS_KEY: a key name; that key opens and closes the settings screen
    bool gamepad = false;  // GAMEPAD: a gamepad's buttons arrive as the keys a player would press
};

// The settings, read once.
const PlayerSettings &playerSettings();

// Whether the game asked for the player's features at all: it required the
// emaki module, or set a key above. Until then nothing is recorded.
extern bool playerFeaturesAsked;

// The game asked for the player's features (require "emaki").
void markPlayerFeaturesAsked();

// Forgets what was read (start values).
void resetPlayerSettings();
