// system.config: the settings file, conf/settings.conf.
//
// One setting per line: an upper-case key prefix ending in a colon, then the
// value. Lines are stripped of white space; the first line with a prefix
// wins; lines with no known prefix are ignored. Read once, before the window
// opens.
#pragma once

#include "variables/variables.h"

#include <stdexcept>
#include <string>

// A setting whose value cannot be converted; what() names the setting and the value.
struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

// The largest window or design size, in pixels, on either side. The four
// size settings must lie within 1..MAX_SCREEN_SIZE.
constexpr int MAX_SCREEN_SIZE = 16384;

// Reads all twelve settings in table order; throws SettingsError on the first
// int or bool value that does not convert, or on a size outside
// 1..MAX_SCREEN_SIZE.
SystemSettings loadSettingsFromConfigFile(const std::string &confName);

// Strict conversions: an optional sign and digits within 32 bits; true/false in any case.
bool parseSettingInt(const std::string &text, int &out);
bool parseSettingBool(const std::string &text, bool &out);
