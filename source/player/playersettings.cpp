// player.playersettings: the optional settings keys of the player's features.
#include "player/playersettings.h"

#include "system/abstraction.h"
#include "system/config.h"
#include "system/keynames.h"

#include <cstdio>

// Set by playerSettings when any key differs from its default and by markPlayerFeaturesAsked; only
// resetPlayerSettings clears it.
bool playerFeaturesAsked = false;

namespace {

PlayerSettings settings;
bool settingsRead = false;

std::string settingsText()
{
    std::string text;
    // A missing or unreadable file leaves the text empty, so every setting takes its fallback.
    // Reading stops once 4 MiB are held, so the text may end up to one 4096-byte chunk past that.
    if (FILE *file = std::fopen("conf/settings.conf", "rb")) {
        char chunk[4096];
        size_t n;
        while (text.size() < (size_t{4} << 20) && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

// Only a present, non-empty value that parseSettingBool rejects is reported; an absent or empty
// key silently gives fallback, which the message names as "on" or "off".
bool readBool(const std::string &text, const char *type, const char *key, bool fallback = false)
{
    std::string value;
    int line = 0;
    if (!findSetting(text, type, value, line) || value.empty()) return fallback;
    bool on = false;
    if (parseSettingBool(value, on)) return on;
    debugWriteln("Setting ", key, " '", value, "' is not true or false (conf/settings.conf line ", line, "); it stays ",
                 fallback ? "on" : "off");
    return fallback;
}

// 0 stands for "no key". An unknown name also gives 0 and is reported, with without saying what
// the player then cannot do.
int readKey(const std::string &text, const char *type, const char *key, const char *without)
{
    std::string name;
    int line = 0;
    if (!findSetting(text, type, name, line) || name.empty()) return 0;
    const int code = keyCodeByName(name);
    if (code == 0)
        debugWriteln("Setting ", key, " no key is named '", name, "' (conf/settings.conf line ", line, "); ", without);
    return code;
}

} // namespace

const PlayerSettings &playerSettings()
{
    // Read once: later calls return the cached struct until resetPlayerSettings clears
    // settingsRead.
    if (settingsRead) return settings;
    settingsRead = true;
    const std::string text = settingsText();
    int line = 0;
    findSetting(text, "game_id", settings.gameId, line);
    settings.backlog = readBool(text, "backlog", "BACKLOG:");
    // skip_unread defaults to true, so only an explicit false marks the features as asked for
    // below.
    settings.skipUnread = readBool(text, "skip_unread", "SKIP_UNREAD:", true);
    settings.gamepad = readBool(text, "gamepad", "GAMEPAD:");
    settings.autoKey = readKey(text, "auto_key", "AUTO_KEY:", "no key turns auto on");
    settings.settingsKey = readKey(text, "settings_key", "SETTINGS_KEY:", "no key opens the settings screen");
    // Each test compares a key with its default, so a file that repeats the defaults does not set
    // playerFeaturesAsked.
    if (settings.backlog || settings.autoKey != 0 || !settings.skipUnread || settings.settingsKey != 0 ||
        settings.gamepad)
        playerFeaturesAsked = true;
    return settings;
}

void markPlayerFeaturesAsked()
{
    playerFeaturesAsked = true;
}

void resetPlayerSettings()
{
    settings = PlayerSettings{};
    settingsRead = false;
    playerFeaturesAsked = false;
}
