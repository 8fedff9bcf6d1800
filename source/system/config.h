// system.config: the settings file, conf/settings.conf.
//
// One setting per line: an upper-case key prefix ending in a colon, then the
// value. Lines are stripped of white space; the first line with a prefix
// wins; lines with no known prefix are ignored. Read once, before the window
// opens.
#pragma once

#include "variables/variables.h"

#include <span>
#include <stdexcept>
#include <string>

// A setting whose value cannot be converted; what() names the setting and the value.
struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every key the settings file may hold, one row each: the twelve every game
// has, in the order start-up reads them, then the optional keys that features
// read only for a game that sets them. parseConf finds a setting's prefix
// here, and emaki --check knows a key by this table (and names the nearest
// one for a typo): a new optional key is one more row in config.cpp.
struct SettingKey {
    const char *name;   // internal name: parseConf's type, and the log's
    const char *prefix; // line prefix: upper case, colon included
    bool optional;      // false for the twelve every game has
};
std::span<const SettingKey> settingKeys();

// The UTF-8 byte-order mark. It is not white space: a file that begins with
// it has its first line's key hidden behind it.
constexpr const char *UTF8_BOM = "\xEF\xBB\xBF";

// A line as the reader sees it: white space (Unicode's too) removed at both ends.
std::string stripSettingText(const std::string &s);

// The prefix of the key on the first line of a settings text when a
// byte-order mark in front of it hides it from the reader, or empty text.
std::string keyBehindByteOrderMark(const std::string &fileText);

// The value of one setting (by its internal name) in the file, or empty text.
// Never fails: open and read errors are logged and give empty text.
std::string parseConf(const std::string &type, const std::string &filename);

// The setting's line prefix ("SCRIPT:" for "script"), or empty text.
std::string settingPrefix(const std::string &type);

// The value of one setting in the text of a settings file, found as
// parseConf finds it (the first line with the prefix wins), and the number of
// its line (from 1). False, with value and line unchanged, when no line has it.
// Writes nothing.
bool findSetting(const std::string &fileText, const std::string &type, std::string &value, int &line);

// The largest window size, in pixels, on either side: SCREEN_WIDTH: and
// SCREEN_HEIGHT: lie within 1..MAX_SCREEN_SIZE. The design size is only a
// coordinate system: any size from 1 up.
constexpr int MAX_SCREEN_SIZE = 16384;

// Reads all twelve settings in table order; throws SettingsError on the first
// int or bool value that does not convert, or on a size out of its range.
// A file that begins with a byte-order mark hiding a key gets one log line
// saying so before the settings are read.
SystemSettings loadSettingsFromConfigFile(const std::string &confName);

// Start-up: reads the settings into systemSettings and sets the design size
// (baseWidth, baseHeight) and the display scale, the smaller of window ÷
// design width and height (logged as "scale: "). Throws as above.
void startSettings(const std::string &confName);

// Strict conversions: an optional sign and digits within 32 bits; true/false in any case.
bool parseSettingInt(const std::string &text, int &out);
bool parseSettingBool(const std::string &text, bool &out);
