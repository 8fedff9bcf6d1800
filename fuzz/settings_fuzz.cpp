// Fuzz target: the settings file. Arbitrary bytes as conf/settings.conf (NUL
// bytes, no line feeds, huge lines, a byte-order mark, CRLF line ends). Every
// outcome is a complete SystemSettings or SettingsError; nothing else may
// escape, crash or trip a sanitizer. A short input (up to 32 bytes) starting
// with 0xFE is the rest repeated up to 64 KiB, so that huge lines are
// reachable at a bearable speed (a unit test reads a 1 MiB line).
#include "fuzz_support.h"

#include "system/config.h"

#include <cstdint>
#include <string>

using fuzzsupport::check;

namespace {

const char *const settingNames[] = {
    "script", "menu_script", "title", "icon", "dialog_end_indicator", "dialog_box", "fallback_font",
    "default_screen_width", "default_screen_height", "screen_width", "screen_height", "default_fullscreen",
};
const char *const prefixes[] = {
    "SCRIPT:", "MENU_SCRIPT:", "TITLE:", "ICON:", "DIALOG_END_INDICATOR:", "DIALOG_BOX:", "FALLBACK_FONT:",
    "DEV_SCREEN_WIDTH:", "DEV_SCREEN_HEIGHT:", "SCREEN_WIDTH:", "SCREEN_HEIGHT:", "DEFAULT_FULLSCREEN:",
};

bool asciiSpace(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The int rule written out independently: [+-]?[0-9]+ within 32 bits.
bool referenceInt(const std::string &text, long long &out)
{
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); j++)
        if (text[j] < '0' || text[j] > '9') return false;
    size_t first = text.find_first_not_of('0', i);
    std::string digits = first == std::string::npos ? "0" : text.substr(first);
    if (digits.size() > 10) return false;
    long long value = std::stoll(digits);
    if (text[0] == '-') value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return false;
    out = value;
    return true;
}

void checkConversions(const std::string &text)
{
    int value = 0;
    long long expected = 0;
    bool ok = parseSettingInt(text, value);
    check(ok == referenceInt(text, expected), "int acceptance differs from the rule for \"" + text + "\"");
    if (ok) check(value == expected, "int value differs for \"" + text + "\"");

    bool flag = false;
    std::string lower;
    for (char c : text) lower.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    bool boolOk = parseSettingBool(text, flag);
    check(boolOk == (lower == "true" || lower == "false"), "bool acceptance differs for \"" + text + "\"");
    if (boolOk) check(flag == (lower == "true"), "bool value differs");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::quietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    bool huge = size > 1 && size <= 32 && data[0] == 0xFE;
    if (huge) {
        std::string unit = bytes.substr(1);
        bytes.clear();
        while (bytes.size() < (1u << 16)) bytes += unit;
    }
    const std::string path = fuzzsupport::writeScratchFile("settings.conf", bytes);

    // Each setting alone: a value never carries its line's edge white space
    // or a line feed, and only a file holding the prefix has one. (Skipped for
    // the megabyte files, which only need to get through the full read.)
    for (size_t i = 0; i < std::size(settingNames) && !huge; i++) {
        std::string value = parseConf(settingNames[i], path);
        check(value.find('\n') == std::string::npos, "a value holds a line feed");
        if (!value.empty()) {
            check(!asciiSpace(value.front()) && !asciiSpace(value.back()), "a value is not stripped");
            size_t at = bytes.find(prefixes[i]);
            check(at != std::string::npos, "a value without its prefix in the file");
            check(bytes.find(value, at) != std::string::npos, "a value that is not in the file");
        }
    }
    check(parseConf("no_such_setting", path).empty(), "an unknown setting has a value");

    try {
        SystemSettings settings = loadSettingsFromConfigFile(path);
        (void)settings;
    } catch (const SettingsError &) {
        // The specified outcome for an int or bool that does not convert.
    }

    if (size <= 64) checkConversions(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
