// system.config: the settings file.
#include "system/config.h"

#include "system/abstraction.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <unordered_map>

namespace {

// Setting name -> line prefix. Fixed for the life of the program.
const std::unordered_map<std::string, std::string> keyTable = {
    {"script", "SCRIPT:"},
    {"menu_script", "MENU_SCRIPT:"},
    {"title", "TITLE:"},
    {"icon", "ICON:"},
    {"dialog_end_indicator", "DIALOG_END_INDICATOR:"},
    {"dialog_box", "DIALOG_BOX:"},
    {"fallback_font", "FALLBACK_FONT:"},
    {"default_screen_width", "DEV_SCREEN_WIDTH:"},
    {"default_screen_height", "DEV_SCREEN_HEIGHT:"},
    {"screen_width", "SCREEN_WIDTH:"},
    {"screen_height", "SCREEN_HEIGHT:"},
    {"default_fullscreen", "DEFAULT_FULLSCREEN:"},
};

// Length of the UTF-8 white-space character at s[i], or 0. Covers ASCII white
// space and the Unicode space characters (U+0085, U+00A0, U+1680, U+2000..200A,
// U+2028, U+2029, U+202F, U+205F, U+3000). A byte-order mark is not white space.
size_t whiteSpaceAt(const std::string &s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
    if (c == 0xC2 && i + 1 < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[i + 1]);
        return (d == 0x85 || d == 0xA0) ? 2 : 0;
    }
    if (i + 2 >= s.size()) return 0;
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    unsigned char e = static_cast<unsigned char>(s[i + 2]);
    if (c == 0xE1 && d == 0x9A && e == 0x80) return 3;                  // U+1680
    if (c == 0xE2 && d == 0x80 && (e <= 0x8A || e == 0xA8 || e == 0xA9 || e == 0xAF)) return 3;
    if (c == 0xE2 && d == 0x81 && e == 0x9F) return 3;                  // U+205F
    if (c == 0xE3 && d == 0x80 && e == 0x80) return 3;                  // U+3000
    return 0;
}

// Length of the white-space character ending just before s[end], or 0.
size_t whiteSpaceBefore(const std::string &s, size_t end)
{
    for (size_t len = 1; len <= 3 && len <= end; len++) {
        if (whiteSpaceAt(s, end - len) == len) return len;
    }
    return 0;
}

std::string strip(const std::string &s)
{
    size_t begin = 0, end = s.size();
    while (begin < end) {
        size_t n = whiteSpaceAt(s, begin);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        size_t n = whiteSpaceBefore(s, end);
        if (n == 0 || end - n < begin) break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

void logOpenError(const std::string &filename)
{
    debugWriteln("Cannot open settings file '", filename, "' (mode rb): ", std::strerror(errno));
}

} // namespace

std::string parseConf(const std::string &type, const std::string &filename)
{
    FILE *file = std::fopen(filename.c_str(), "rb");
    if (!file) {
        logOpenError(filename);
        return "";
    }
    auto entry = keyTable.find(type);
    if (entry == keyTable.end()) {
        std::fclose(file);
        return "";
    }
    const std::string &prefix = entry->second;

    std::string line;
    bool lineDone = false;
    bool atEnd = false;
    while (!atEnd) {
        int c = std::fgetc(file);
        if (c == EOF) {
            if (std::ferror(file)) {
                debugWriteln("Cannot read settings file '", filename, "': ", std::strerror(errno));
                std::fclose(file);
                return "";
            }
            atEnd = true;
            lineDone = true;
        } else if (c == '\n') {
            lineDone = true;
        } else {
            line.push_back(static_cast<char>(c));
        }
        if (!lineDone) continue;
        lineDone = false;
        std::string stripped = strip(line);
        line.clear();
        if (stripped.compare(0, prefix.size(), prefix) == 0) {
            std::string value = strip(stripped.substr(prefix.size()));
            debugWriteln("Value for ", type, ": ", value);
            std::fclose(file);
            return value;
        }
    }
    std::fclose(file);
    return "";
}

std::string settingPrefix(const std::string &type)
{
    auto entry = keyTable.find(type);
    return entry == keyTable.end() ? std::string() : entry->second;
}

bool findSetting(const std::string &fileText, const std::string &type, std::string &value, int &line)
{
    const std::string prefix = settingPrefix(type);
    if (prefix.empty()) return false;
    size_t begin = 0;
    for (int number = 1; begin <= fileText.size(); number++) {
        size_t end = fileText.find('\n', begin);
        if (end == std::string::npos) end = fileText.size();
        std::string stripped = strip(fileText.substr(begin, end - begin));
        if (stripped.compare(0, prefix.size(), prefix) == 0) {
            value = strip(stripped.substr(prefix.size()));
            line = number;
            return true;
        }
        begin = end + 1;
    }
    return false;
}

bool parseSettingInt(const std::string &text, int &out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i++;
    }
    if (i == text.size()) return false;
    long long value = 0;
    for (; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    out = static_cast<int>(value);
    return true;
}

bool parseSettingBool(const std::string &text, bool &out)
{
    std::string lower;
    for (char c : text) lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    if (lower == "true") out = true;
    else if (lower == "false") out = false;
    else return false;
    return true;
}

namespace {

std::string quoted(const std::string &value)
{
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        if (out.size() > 80) {
            out += "...";
            break;
        }
    }
    return out + "\"";
}

// Reads one setting and converts it; on failure throws an error that names the
// setting, its key, the value found (or the unreadable file) and what is expected.
template <typename T>
T readConverted(const char *name, const std::string &confName, bool (*convert)(const std::string &, T &),
                const char *expected)
{
    std::string text = parseConf(name, confName);
    T value{};
    if (convert(text, value)) return value;
    const std::string &prefix = keyTable.at(name);
    std::string found;
    if (FILE *file = std::fopen(confName.c_str(), "rb")) {
        std::fclose(file);
        found = text.empty() ? "missing or empty value" : "value " + quoted(text);
    } else {
        found = "the file cannot be read (" + std::string(std::strerror(errno)) + ")";
    }
    throw SettingsError("invalid setting " + std::string(name) + " (" + prefix + ") in " + confName + ": " + found +
                        "; expected " + expected);
}

int readInt(const char *name, const std::string &confName)
{
    return readConverted<int>(name, confName, parseSettingInt,
                              "a whole number such as 1280, within -2147483648..2147483647");
}

bool readBool(const char *name, const std::string &confName)
{
    return readConverted<bool>(name, confName, parseSettingBool, "true or false");
}

} // namespace

SystemSettings loadSettingsFromConfigFile(const std::string &confName)
{
    SystemSettings s;
    s.scriptPath = parseConf("script", confName);
    s.menuScriptPath = parseConf("menu_script", confName);
    s.windowTitle = parseConf("title", confName);
    s.iconPath = parseConf("icon", confName);
    s.dialogBoxEndIndicator = parseConf("dialog_end_indicator", confName);
    s.dialogBoxBackground = parseConf("dialog_box", confName);
    s.fallbackFont = parseConf("fallback_font", confName);
    s.defaultScreenWidth = readInt("default_screen_width", confName);
    s.defaultScreenHeight = readInt("default_screen_height", confName);
    s.screenWidth = readInt("screen_width", confName);
    s.screenHeight = readInt("screen_height", confName);
    s.defaultFullscreen = readBool("default_fullscreen", confName);
    return s;
}
