// system.config: the settings file.
#include "system/config.h"

#include "system/abstraction.h"
#include "variables/variables.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const SettingKey SETTING_KEYS[] = {
    {"script", "SCRIPT:", false},
    {"menu_script", "MENU_SCRIPT:", false},
    {"title", "TITLE:", false},
    {"icon", "ICON:", false},
    {"dialog_end_indicator", "DIALOG_END_INDICATOR:", false},
    {"dialog_box", "DIALOG_BOX:", false},
    {"fallback_font", "FALLBACK_FONT:", false},
    {"default_screen_width", "DEV_SCREEN_WIDTH:", false},
    {"default_screen_height", "DEV_SCREEN_HEIGHT:", false},
    {"screen_width", "SCREEN_WIDTH:", false},
    {"screen_height", "SCREEN_HEIGHT:", false},
    {"default_fullscreen", "DEFAULT_FULLSCREEN:", false},
    // Optional keys, read only by the features that use them.
    {"game_id", "GAME_ID:", true}, // where saves and values that last are kept
    {"backlog", "BACKLOG:", true},
    {"auto_key", "AUTO_KEY:", true},
    {"skip_unread", "SKIP_UNREAD:", true},
    {"settings_key", "SETTINGS_KEY:", true},
    {"gamepad", "GAMEPAD:", true},
    {"texture_memory", "TEXTURE_MEMORY_MB:", true}, // the most the engine's textures may take
};

// Setting name -> line prefix. Fixed for the life of the program.
const std::unordered_map<std::string, std::string> keyTable = [] {
    std::unordered_map<std::string, std::string> table;
    for (const SettingKey &key : SETTING_KEYS) table.emplace(key.name, key.prefix);
    return table;
}();

// Length of the UTF-8 white-space character at s[i], or 0. Covers ASCII white
// space and the Unicode space characters (U+0085, U+00A0, U+1680, U+2000..200A,
// U+2028, U+2029, U+202F, U+205F, U+3000). A byte-order mark is not white space.
size_t whiteSpaceAt(std::string_view s, size_t i)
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
size_t whiteSpaceBefore(std::string_view s, size_t end)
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

// Opens the settings file for reading in binary mode. Only a regular file is
// read: opening a FIFO would wait for a writer for ever, and a device may
// never end. Returns nullptr with why set (the system's message, or "not a
// regular file") otherwise.
FILE *openSettingsFile(const std::string &filename, std::string &why)
{
    int fd = open(filename.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "not a regular file";
        close(fd);
        return nullptr;
    }
    FILE *file = fdopen(fd, "rb");
    if (!file) {
        why = std::strerror(errno);
        close(fd);
    }
    return file;
}

} // namespace

std::span<const SettingKey> settingKeys() { return SETTING_KEYS; }

std::string stripSettingText(const std::string &s) { return strip(s); }

std::string parseConf(const std::string &type, const std::string &filename)
{
    std::string why;
    FILE *file = openSettingsFile(filename, why);
    if (!file) {
        debugWriteln("Cannot open settings file '", filename, "' (mode rb): ", why);
        return "";
    }
    auto entry = keyTable.find(type);
    if (entry == keyTable.end()) {
        std::fclose(file);
        return "";
    }
    const std::string &prefix = entry->second;

    // Whole lines at a time: a line of many megabytes (a pasted comment) is
    // found with one search for its line feed, and a line is copied only
    // when it holds the prefix.
    char *buffer = nullptr;
    size_t capacity = 0;
    std::string value;
    bool found = false;
    for (;;) {
        errno = 0;
        ssize_t read = getline(&buffer, &capacity, file);
        if (read < 0) {
            if (std::ferror(file)) debugWriteln("Cannot read settings file '", filename, "': ", std::strerror(errno));
            break;
        }
        size_t length = static_cast<size_t>(read);
        if (length > 0 && buffer[length - 1] == '\n') length--;
        // The stripped line begins with the prefix: after the white space in
        // front of it comes the prefix itself.
        const std::string_view line(buffer, length);
        size_t begin = 0;
        while (begin < line.size()) {
            size_t n = whiteSpaceAt(line, begin);
            if (n == 0) break;
            begin += n;
        }
        if (line.compare(begin, prefix.size(), prefix) == 0) {
            value = strip(std::string(line.substr(begin + prefix.size())));
            found = true;
            break;
        }
    }
    std::free(buffer);
    std::fclose(file);
    if (!found) return "";
    debugWriteln("Value for ", type, ": ", value);
    return value;
}

std::string keyBehindByteOrderMark(const std::string &fileText)
{
    const size_t bom = std::strlen(UTF8_BOM);
    if (fileText.compare(0, bom, UTF8_BOM) != 0) return {};
    size_t end = fileText.find('\n');
    if (end == std::string::npos) end = fileText.size();
    const std::string line = strip(fileText.substr(bom, end - bom));
    for (const SettingKey &key : SETTING_KEYS) {
        if (line.compare(0, std::strlen(key.prefix), key.prefix) == 0) return key.prefix;
    }
    return {};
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

// The first line of an open file, line feed included (empty on an error).
std::string firstLine(FILE *file)
{
    char *buffer = nullptr;
    size_t capacity = 0;
    const ssize_t read = getline(&buffer, &capacity, file);
    std::string line = read > 0 ? std::string(buffer, static_cast<size_t>(read)) : std::string();
    std::free(buffer);
    return line;
}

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
    std::string found, why;
    if (FILE *file = openSettingsFile(confName, why)) {
        const std::string hidden = keyBehindByteOrderMark(firstLine(file));
        std::fclose(file);
        found = text.empty() ? "missing or empty value" : "value " + quoted(text);
        if (text.empty() && hidden == prefix)
            found += " (the file begins with a UTF-8 byte-order mark, which hides the " + prefix +
                     " on its first line: save the file without the mark)";
    } else {
        found = "the file cannot be read (" + why + ")";
    }
    throw SettingsError("invalid setting " + std::string(name) + " (" + prefix + ") in " + confName + ": " + found +
                        "; expected " + expected);
}

// The four int settings are sizes in pixels: 0 or below gave an infinite or
// negative display scale, and a window of 100000 pixels ends in Xlib. The
// design size only sets the scale, so it has no upper bound of its own.
bool parseScreenSize(const std::string &text, int &out)
{
    return parseSettingInt(text, out) && out >= 1 && out <= MAX_SCREEN_SIZE;
}

bool parseDesignSize(const std::string &text, int &out) { return parseSettingInt(text, out) && out >= 1; }

int readSize(const char *name, const std::string &confName)
{
    return readConverted<int>(name, confName, parseScreenSize, "a whole number such as 1280, from 1 to 16384");
}

int readDesignSize(const char *name, const std::string &confName)
{
    return readConverted<int>(name, confName, parseDesignSize, "a whole number such as 1280, from 1 up");
}

bool readBool(const char *name, const std::string &confName)
{
    return readConverted<bool>(name, confName, parseSettingBool, "true or false");
}

// A path setting: the system would see only the text before a NUL byte, so a
// value holding one names no file the author meant.
std::string readPath(const char *name, const std::string &confName)
{
    std::string text = parseConf(name, confName);
    if (text.find('\0') == std::string::npos) return text;
    throw SettingsError("invalid setting " + std::string(name) + " (" + keyTable.at(name) + ") in " + confName +
                        ": value " + quoted(text) + " holds a NUL byte; expected a file path");
}

} // namespace

SystemSettings loadSettingsFromConfigFile(const std::string &confName)
{
    std::string why;
    if (FILE *file = openSettingsFile(confName, why)) {
        const std::string hidden = keyBehindByteOrderMark(firstLine(file));
        std::fclose(file);
        if (!hidden.empty())
            debugWriteln("Settings file ", confName, " begins with a UTF-8 byte-order mark, which hides its first line's ",
                         hidden, " from the engine: save the file without the mark");
    }
    SystemSettings s;
    s.scriptPath = readPath("script", confName);
    s.menuScriptPath = readPath("menu_script", confName);
    s.windowTitle = parseConf("title", confName);
    s.iconPath = readPath("icon", confName);
    s.dialogBoxEndIndicator = readPath("dialog_end_indicator", confName);
    s.dialogBoxBackground = readPath("dialog_box", confName);
    s.fallbackFont = readPath("fallback_font", confName);
    s.defaultScreenWidth = readDesignSize("default_screen_width", confName);
    s.defaultScreenHeight = readDesignSize("default_screen_height", confName);
    s.screenWidth = readSize("screen_width", confName);
    s.screenHeight = readSize("screen_height", confName);
    s.defaultFullscreen = readBool("default_fullscreen", confName);
    return s;
}

void startSettings(const std::string &confName)
{
    systemSettings = loadSettingsFromConfigFile(confName);
    baseWidth = static_cast<float>(systemSettings.defaultScreenWidth);
    baseHeight = static_cast<float>(systemSettings.defaultScreenHeight);
    float scaleX = static_cast<float>(systemSettings.screenWidth) / baseWidth;
    float scaleY = static_cast<float>(systemSettings.screenHeight) / baseHeight;
    scale = scaleX < scaleY ? scaleX : scaleY;
    debugWriteln("scale: ", scale);
}
