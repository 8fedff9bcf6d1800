// system.keynames: keys by name.
#include "system/keynames.h"

#include <raylib.h>

#include <cctype>
#include <string>

namespace {

struct NamedKey {
    const char *name;
    int code;
};

constexpr NamedKey namedKeys[] = {
    {"up", KEY_UP}, {"down", KEY_DOWN}, {"left", KEY_LEFT}, {"right", KEY_RIGHT},
    {"enter", KEY_ENTER}, {"return", KEY_ENTER}, {"escape", KEY_ESCAPE}, {"space", KEY_SPACE},
    {"tab", KEY_TAB}, {"backspace", KEY_BACKSPACE}, {"delete", KEY_DELETE}, {"insert", KEY_INSERT},
    {"home", KEY_HOME}, {"end", KEY_END}, {"pageup", KEY_PAGE_UP}, {"pagedown", KEY_PAGE_DOWN},
    {"leftshift", KEY_LEFT_SHIFT}, {"rightshift", KEY_RIGHT_SHIFT},
    {"leftcontrol", KEY_LEFT_CONTROL}, {"rightcontrol", KEY_RIGHT_CONTROL},
    {"leftalt", KEY_LEFT_ALT}, {"rightalt", KEY_RIGHT_ALT}, {"kpenter", KEY_KP_ENTER},
};

} // namespace

int keyCodeByName(std::string_view name)
{
    // A name longer than 16 bytes matches no key. Refusing the empty name here keeps the later
    // lower[0] reads in range.
    if (name.empty() || name.size() > 16) return KEY_NULL;
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Single letters map by offset: "G" lowers to "g", which gives KEY_A + 6.
    if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') return KEY_A + (lower[0] - 'a');
    if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') return KEY_ZERO + (lower[0] - '0');
    // "kp7" gives KEY_KP_0 + 7. "kpenter" is longer than three bytes and is found in the table
    // instead.
    if (lower.size() == 3 && lower.rfind("kp", 0) == 0 && lower[2] >= '0' && lower[2] <= '9')
        return KEY_KP_0 + (lower[2] - '0');
    // Only "f" followed by one or two digits can name a function key. "f5" gives KEY_F1 + 4, while
    // "f0", "f01", "f13" and "f1x" give KEY_NULL. A lone "f" falls through to the table and is not
    // found.
    if (lower[0] == 'f' && lower.size() >= 2 && lower.size() <= 3) {
        int n = 0;
        for (size_t i = 1; i < lower.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return KEY_NULL;
            n = n * 10 + (lower[i] - '0');
        }
        if (lower[1] != '0' && n >= 1 && n <= 12) return KEY_F1 + (n - 1);
        return KEY_NULL;
    }
    // Both "enter" and "return" give KEY_ENTER.
    for (const NamedKey &key : namedKeys)
        if (lower == key.name) return key.code;
    return KEY_NULL;
}
