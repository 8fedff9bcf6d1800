// system.keynames: keys by name, for scripts that would rather write "enter"
// than 257.
//
// Names are matched without regard to case: letters "a".."z", digits
// "0".."9", "f1".."f12", "up", "down", "left", "right", "enter", "escape",
// "space", "tab", "backspace", "delete", "insert", "home", "end", "pageup",
// "pagedown", "leftshift", "rightshift", "leftcontrol", "rightcontrol",
// "leftalt", "rightalt", and the keypad's "kp0".."kp9", "kpenter".
#pragma once

#include <string_view>

// The raylib key code of a name, or 0 (KEY_NULL) for a name not known.
int keyCodeByName(std::string_view name);
