// player.gamepad: a gamepad played as the keyboard.
#include "player/gamepad.h"

#include "player/playersettings.h"

#include <raylib.h>

#include <cmath>
#include <iterator>

namespace {

// Pairs a name that the module's pad functions use with a raylib button or axis code.
struct Name {
    std::string_view name;
    int code;
};

// "lt" and "rt" also appear in axisNames, but each lookup searches only one table, so the names
// never clash.
const Name buttonNames[] = {
    {"up", GAMEPAD_BUTTON_LEFT_FACE_UP},         {"right", GAMEPAD_BUTTON_LEFT_FACE_RIGHT},
    {"down", GAMEPAD_BUTTON_LEFT_FACE_DOWN},     {"left", GAMEPAD_BUTTON_LEFT_FACE_LEFT},
    {"y", GAMEPAD_BUTTON_RIGHT_FACE_UP},         {"b", GAMEPAD_BUTTON_RIGHT_FACE_RIGHT},
    {"a", GAMEPAD_BUTTON_RIGHT_FACE_DOWN},       {"x", GAMEPAD_BUTTON_RIGHT_FACE_LEFT},
    {"lb", GAMEPAD_BUTTON_LEFT_TRIGGER_1},       {"lt", GAMEPAD_BUTTON_LEFT_TRIGGER_2},
    {"rb", GAMEPAD_BUTTON_RIGHT_TRIGGER_1},      {"rt", GAMEPAD_BUTTON_RIGHT_TRIGGER_2},
    {"back", GAMEPAD_BUTTON_MIDDLE_LEFT},        {"guide", GAMEPAD_BUTTON_MIDDLE},
    {"start", GAMEPAD_BUTTON_MIDDLE_RIGHT},      {"ls", GAMEPAD_BUTTON_LEFT_THUMB},
    {"rs", GAMEPAD_BUTTON_RIGHT_THUMB},
};

const Name axisNames[] = {
    {"leftx", GAMEPAD_AXIS_LEFT_X},   {"lefty", GAMEPAD_AXIS_LEFT_Y},       {"rightx", GAMEPAD_AXIS_RIGHT_X},
    {"righty", GAMEPAD_AXIS_RIGHT_Y}, {"lt", GAMEPAD_AXIS_LEFT_TRIGGER},    {"rt", GAMEPAD_AXIS_RIGHT_TRIGGER},
};

// Searches the range in order and returns the first match's code, or -1 when no entry has the
// name.
int byName(std::string_view name, const Name *first, const Name *last)
{
    for (const Name *entry = first; entry != last; ++entry)
        if (entry->name == name) return entry->code;
    return -1;
}

// activePad looks at pads 0 to 3 only.
constexpr int PADS = 4;

// A stick counts as pushed past STICK_ON and as let go below STICK_OFF, so
// a stick resting near the edge does not flicker between the two.
constexpr float STICK_ON = 0.5f, STICK_OFF = 0.3f;
// A trigger's axis goes from -1 (let go) to 1.
constexpr float TRIGGER_ON = 0.5f;

// Each slot stands for one key that the pad can hold down, and SLOTS sizes the arrays below. The
// order must match the key array in gamepadFrame, which is indexed by slot.
enum Slot { SlotUp, SlotDown, SlotLeft, SlotRight, SlotEnter, SlotEscape, SlotPageUp, SlotPageDown, SlotSkip,
            SlotAuto, SlotSettings, SLOTS };

// Lives across frames. It compares what the pad wants now with what was already fed, so each key
// gets exactly one down and one up.
struct PadKeys {
    bool down[SLOTS] = {};
    int key[SLOTS] = {};     // the key each slot held down, to let go of the same one
    bool stick[4] = {};      // up, down, left, right as the stick last stood
};
PadKeys held;

// Hysteresis. For example, a stick at 0.6 turns on; falling to 0.4 keeps it on, since 0.4 >
// STICK_OFF; at 0.25 it turns off. A non-finite reading counts as let go.
bool stickPushed(bool was, float value)
{
    if (!std::isfinite(value)) return false;
    return was ? value > STICK_OFF : value > STICK_ON;
}

} // namespace

int padButtonByName(std::string_view name) { return byName(name, std::begin(buttonNames), std::end(buttonNames)); }

int padAxisByName(std::string_view name) { return byName(name, std::begin(axisNames), std::end(axisNames)); }

int activePad()
{
    for (int pad = 0; pad < PADS; ++pad)
        if (IsGamepadAvailable(pad)) return pad;
    return -1;
}

void gamepadFrame(void (*feed)(int key, bool down))
{
    const PlayerSettings &settings = playerSettings();
    if (!settings.gamepad) return;
    const int pad = activePad();
    bool want[SLOTS] = {};
    int key[SLOTS] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_ESCAPE, KEY_PAGE_UP, KEY_PAGE_DOWN,
                      KEY_LEFT_CONTROL, settings.autoKey, settings.settingsKey};
    if (pad >= 0) {
        const float x = GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_X);
        const float y = GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_Y);
        // Negative Y is up on the stick, so up reads -y and down reads y.
        held.stick[0] = stickPushed(held.stick[0], -y);
        held.stick[1] = stickPushed(held.stick[1], y);
        held.stick[2] = stickPushed(held.stick[2], -x);
        held.stick[3] = stickPushed(held.stick[3], x);
        const auto down = [pad](int button) { return IsGamepadButtonDown(pad, button); };
        want[SlotUp] = down(GAMEPAD_BUTTON_LEFT_FACE_UP) || held.stick[0];
        want[SlotDown] = down(GAMEPAD_BUTTON_LEFT_FACE_DOWN) || held.stick[1];
        want[SlotLeft] = down(GAMEPAD_BUTTON_LEFT_FACE_LEFT) || held.stick[2];
        want[SlotRight] = down(GAMEPAD_BUTTON_LEFT_FACE_RIGHT) || held.stick[3];
        want[SlotEnter] = down(GAMEPAD_BUTTON_RIGHT_FACE_DOWN);
        want[SlotEscape] = down(GAMEPAD_BUTTON_RIGHT_FACE_RIGHT);
        want[SlotPageUp] = down(GAMEPAD_BUTTON_LEFT_TRIGGER_1);
        want[SlotPageDown] = down(GAMEPAD_BUTTON_RIGHT_TRIGGER_1);
        const float trigger = GetGamepadAxisMovement(pad, GAMEPAD_AXIS_RIGHT_TRIGGER);
        // Skip is wanted when the digital button is down or the trigger axis passes TRIGGER_ON; a
        // non-finite axis value is ignored.
        want[SlotSkip] = down(GAMEPAD_BUTTON_RIGHT_TRIGGER_2) || (std::isfinite(trigger) && trigger > TRIGGER_ON);
        want[SlotAuto] = down(GAMEPAD_BUTTON_RIGHT_FACE_UP);
        want[SlotSettings] = down(GAMEPAD_BUTTON_MIDDLE_RIGHT);
    } else {
        // Unplugged: every key it held is let go below.
        for (bool &pushed : held.stick) pushed = false;
    }
    // Releases come before presses. If a slot's key changed while its button stayed down, for
    // example a new autoKey, the old key goes up and the new one goes down in the same frame.
    for (int slot = 0; slot < SLOTS; ++slot) {
        if (held.down[slot] && (!want[slot] || held.key[slot] != key[slot])) {
            feed(held.key[slot], false);
            held.down[slot] = false;
        }
        if (want[slot] && !held.down[slot] && key[slot] != 0) {
            feed(key[slot], true);
            held.down[slot] = true;
            held.key[slot] = key[slot];
        }
    }
}

// Clears the remembered state without feeding any key-up.
void resetGamepad() { held = PadKeys{}; }
