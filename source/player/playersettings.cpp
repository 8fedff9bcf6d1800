// player.playersettings: the optional settings keys of the player's features.
#include "player/playersettings.h"

#include "system/abstraction.h"
#include "system/config.h"
#include "system/keynames.h"

#include <cstdio>

bool playerFeaturesAsked = false;

namespace {

PlayerSettings settings;
bool settingsRead = false;

std::string settingsText()
{
    std::string text;
    if (FILE *file = std::fopen("conf/settings.conf", "rb")) {
        char chunk[4096];
        size_t n;
        while (text.size() < (size_t{4} << 20) && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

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

} // namespace

const PlayerSettings &playerSettings()
{
    if (settingsRead) return settings;
    settingsRead = true;
    const std::string text = settingsText();
    int line = 0;
    findSetting(text, "game_id", settings.gameId, line);
    settings.backlog = readBool(text, "backlog", "BACKLOG:");
    settings.skipUnread = readBool(text, "skip_unread", "SKIP_UNREAD:", true);
    std::string key;
    if (findSetting(text, "auto_key", key, line) && !key.empty()) {
        settings.autoKey = keyCodeByName(key);
        if (settings.autoKey == 0)
            debugWriteln("Setting AUTO_KEY: no key is named '", key, "' (conf/settings.conf line ", line,
                         "); no key turns auto on");
    }
    if (settings.backlog || settings.autoKey != 0 || !settings.skipUnread) playerFeaturesAsked = true;
    return settings;
}

void resetPlayerSettings()
{
    settings = PlayerSettings{};
    settingsRead = false;
    playerFeaturesAsked = false;
}
