// scripts.emaki: the module a game asks for with require "emaki".
//
// Sections: dialog control, input and window, volumes, values that last.
// Like every script function, each reads and checks all of its arguments
// before it makes anything with a destructor. Counting in the module is
// Lua's: pages and answers from 1.
#include "scripts/emaki.h"

#include "audio/volume.h"
#include "dialogs/dialogbox.h"
#include "dialogs/dialogcontrol.h"
#include "player/autoskip.h"
#include "player/backlog.h"
#include "player/gamepad.h"
#include "player/lasting.h"
#include "player/voice.h"
#include "player/playersettings.h"
#include "player/saves.h"
#include "player/settingsscreen.h"
#include "scripts/dialog.h"
#include "scripts/lua.h"
#include "system/keynames.h"
#include "variables/variables.h"

#include <raylib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Every function runs inside this closure (its own function as upvalue 1): a
// C++ exception becomes a Lua error naming the function instead of unwinding
// through Lua's C frames.
int guardedCall(lua_State *state)
{
    lua_CFunction fn = lua_tocfunction(state, lua_upvalueindex(1));
    return luaGuard(state, [state, fn] { return fn(state); });
}

void pushGuarded(lua_State *state, lua_CFunction fn)
{
    lua_pushcfunction(state, fn);
    lua_pushcclosure(state, guardedCall, 1);
}

constexpr lua_Number DEFAULT_CHARACTERS_PER_SECOND = 40.0;

bool optBoolean(lua_State *state, int arg, bool fallback)
{
    if (lua_isnoneornil(state, arg)) return fallback;
    luaL_checktype(state, arg, LUA_TBOOLEAN);
    return lua_toboolean(state, arg) != 0;
}

//----------------------------------------------------------------------------
// Dialog control
//----------------------------------------------------------------------------

// dialog(pages [, choices [, choicePage [, charactersPerSecond [, voices]]]]):
// dialogBox with typing counted in characters per second; the choice page
// counts from 1 and defaults to the last page when there are choices; voices
// lists a voice file per page (false or "" for none).
int moduleDialog(lua_State *state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const bool hasChoices = !lua_isnoneornil(state, 2);
    if (hasChoices) luaL_checktype(state, 2, LUA_TTABLE);
    const lua_Integer pageCount = static_cast<lua_Integer>(lua_rawlen(state, 1));
    const lua_Integer choiceCount = hasChoices ? static_cast<lua_Integer>(lua_rawlen(state, 2)) : 0;
    const lua_Integer choicePage = luaL_optinteger(state, 3, choiceCount > 0 ? pageCount : 0);
    const lua_Number speed = luaL_optnumber(state, 4, DEFAULT_CHARACTERS_PER_SECOND);
    luaL_argcheck(state, speed > 0 && std::isfinite(speed), 4, "characters per second must be a positive number");
    luaL_argcheck(state, choicePage >= 0 && choicePage <= INT32_MAX, 3, "choice page out of range");
    const bool hasVoices = !lua_isnoneornil(state, 5);
    lua_Integer voiceCount = 0;
    if (hasVoices) {
        luaL_checktype(state, 5, LUA_TTABLE);
        voiceCount = std::min(static_cast<lua_Integer>(lua_rawlen(state, 5)), pageCount);
        for (lua_Integer i = 1; i <= voiceCount; ++i) {
            const int type = lua_rawgeti(state, 5, i);
            if (type == LUA_TSTRING) {
                size_t length = 0;
                const char *path = lua_tolstring(state, -1, &length);
                if (std::memchr(path, '\0', length))
                    luaL_argerror(state, 5, lua_pushfstring(state, "voices[%I]: path holds a NUL byte", i));
            } else if (type != LUA_TNIL && !(type == LUA_TBOOLEAN && !lua_toboolean(state, -1))) {
                luaL_argerror(state, 5, lua_pushfstring(state, "voices[%I]: path or false expected, got %s", i,
                                                        luaL_typename(state, -1)));
            }
            lua_pop(state, 1);
        }
    }

    pushGuarded(state, luaL_dialogBox);
    lua_pushvalue(state, 1);
    if (hasChoices) lua_pushvalue(state, 2);
    else lua_newtable(state);
    // 0 (no choice page) becomes -1: a page the dialog never reaches.
    lua_pushinteger(state, choicePage - 1);
    lua_call(state, 3, 0);
    typeDialogByCharacters(static_cast<float>(speed));
    return luaGuard(state, [&] {
        std::vector<std::string> voices(static_cast<size_t>(voiceCount));
        for (lua_Integer i = 1; i <= voiceCount; ++i) {
            if (lua_rawgeti(state, 5, i) == LUA_TSTRING) {
                size_t length = 0;
                const char *path = lua_tolstring(state, -1, &length);
                voices[static_cast<size_t>(i - 1)].assign(path, length);
            }
            lua_pop(state, 1);
        }
        setDialogVoices(dialogOpenings, std::move(voices));
        return 0;
    });
}

// page() -> number of the page showing (from 1) and the page count; nil
// without an open dialog.
int modulePage(lua_State *state)
{
    if (!showDialog || currentPage < 0 || static_cast<size_t>(currentPage) >= messageGlobal.size()) {
        lua_pushnil(state);
        return 1;
    }
    lua_pushinteger(state, static_cast<lua_Integer>(currentPage) + 1);
    lua_pushinteger(state, static_cast<lua_Integer>(messageGlobal.size()));
    return 2;
}

// typed() -> the page showing has been typed out in full.
int moduleTyped(lua_State *state)
{
    lua_pushboolean(state, showDialog && textFullyDisplayed);
    return 1;
}

int moduleAdvance(lua_State *)
{
    advanceDialog();
    return 0;
}

int moduleCloseDialog(lua_State *)
{
    closeDialogNow();
    return 0;
}

// pauseDialog([on = true])
int modulePauseDialog(lua_State *state)
{
    pauseDialogInput(optBoolean(state, 1, true));
    return 0;
}

int moduleDialogPaused(lua_State *state)
{
    lua_pushboolean(state, dialogInputPaused);
    return 1;
}

//----------------------------------------------------------------------------
// Input and window
//----------------------------------------------------------------------------

// wheel() -> the wheel's turn this frame: positive away from the player (up).
int moduleWheel(lua_State *state)
{
    lua_pushnumber(state, static_cast<lua_Number>(GetMouseWheelMove()));
    return 1;
}

// key(name) -> the key code isKeyPressed and isKeyDown take.
int moduleKey(lua_State *state)
{
    size_t length = 0;
    const char *name = luaL_checklstring(state, 1, &length);
    const int code = keyCodeByName(std::string_view(name, length));
    if (code == KEY_NULL) return luaL_argerror(state, 1, lua_pushfstring(state, "no key is named '%s'", name));
    lua_pushinteger(state, code);
    return 1;
}

// setFullscreen(on)
int moduleSetFullscreen(lua_State *state)
{
    luaL_checktype(state, 1, LUA_TBOOLEAN);
    const bool on = lua_toboolean(state, 1) != 0;
    if (on != IsWindowFullscreen()) ToggleFullscreen();
    return 0;
}

int moduleIsFullscreen(lua_State *state)
{
    lua_pushboolean(state, IsWindowFullscreen());
    return 1;
}

//----------------------------------------------------------------------------
// Volumes
//----------------------------------------------------------------------------

VolumeKind checkVolumeKind(lua_State *state, int arg)
{
    size_t length = 0;
    const char *name = luaL_checklstring(state, arg, &length);
    VolumeKind kind = VolumeKind::MasterVolume;
    if (!volumeKindByName(std::string_view(name, length), kind))
        luaL_argerror(state, arg, "\"master\", \"music\", \"sound\" or \"voice\" expected");
    return kind;
}

// setVolume(kind, level): level 0..1
int moduleSetVolume(lua_State *state)
{
    const VolumeKind kind = checkVolumeKind(state, 1);
    const lua_Number level = luaL_checknumber(state, 2);
    setVolume(kind, static_cast<float>(level));
    return 0;
}

int moduleVolume(lua_State *state)
{
    lua_pushnumber(state, static_cast<lua_Number>(volumeOf(checkVolumeKind(state, 1))));
    return 1;
}

//----------------------------------------------------------------------------
// Values that last
//----------------------------------------------------------------------------

// Checks the value at index idx (absolute) for keeping, raising an argument
// error for arg otherwise; returns the bytes it takes. total carries the bytes
// of the whole value so far, so a table shared many times over is stopped at
// the size limit, not walked for ever.
size_t checkKeepable(lua_State *state, int arg, int idx, int depth, size_t &total)
{
    size_t bytes = 0;
    switch (lua_type(state, idx)) {
    case LUA_TBOOLEAN: bytes = 2; break;
    case LUA_TNUMBER: bytes = 27; break;
    case LUA_TSTRING: bytes = lua_rawlen(state, idx) + 22; break;
    case LUA_TTABLE:
        if (depth >= LASTING_MAX_DEPTH)
            luaL_argerror(state, arg, "tables nested too deep (a table that holds itself?)");
        luaL_checkstack(state, 3, "tables nested too deep");
        bytes = 22;
        lua_pushnil(state);
        while (lua_next(state, idx) != 0) {
            const int key = lua_absindex(state, -2);
            const int keyType = lua_type(state, key);
            if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER && keyType != LUA_TBOOLEAN)
                luaL_argerror(state, arg,
                              lua_pushfstring(state, "a table key is a %s; keys are texts, numbers or booleans",
                                              luaL_typename(state, key)));
            checkKeepable(state, arg, key, depth + 1, total);
            checkKeepable(state, arg, lua_absindex(state, -1), depth + 1, total);
            lua_pop(state, 1);
        }
        break;
    default:
        luaL_argerror(state, arg,
                      lua_pushfstring(state, "a %s cannot be kept; values are texts, numbers, booleans or tables of them",
                                      luaL_typename(state, idx)));
    }
    total += bytes;
    if (total > LASTING_MAX_BYTES) luaL_argerror(state, arg, "the value is larger than 16 MiB");
    return bytes;
}

// The checked value at idx as a LastingValue. Raises nothing.
void toLasting(lua_State *state, int idx, LastingValue &out)
{
    switch (lua_type(state, idx)) {
    case LUA_TBOOLEAN:
        out.kind = LastingValue::Boolean;
        out.flag = lua_toboolean(state, idx) != 0;
        break;
    case LUA_TNUMBER:
        if (lua_isinteger(state, idx)) {
            out.kind = LastingValue::Integer;
            out.integer = lua_tointeger(state, idx);
        } else {
            out.kind = LastingValue::Number;
            out.number = lua_tonumber(state, idx);
        }
        break;
    case LUA_TSTRING: {
        out.kind = LastingValue::Text;
        size_t length = 0;
        const char *text = lua_tolstring(state, idx, &length);
        out.text.assign(text, length);
        break;
    }
    default: {
        out.kind = LastingValue::Table;
        lua_pushnil(state);
        while (lua_next(state, idx) != 0) {
            out.keys.emplace_back();
            out.values.emplace_back();
            toLasting(state, lua_absindex(state, -2), out.keys.back());
            toLasting(state, lua_absindex(state, -1), out.values.back());
            lua_pop(state, 1);
        }
    }
    }
}

void pushLasting(lua_State *state, const LastingValue &value)
{
    switch (value.kind) {
    case LastingValue::Boolean: lua_pushboolean(state, value.flag); break;
    case LastingValue::Integer: lua_pushinteger(state, static_cast<lua_Integer>(value.integer)); break;
    case LastingValue::Number: lua_pushnumber(state, value.number); break;
    case LastingValue::Text: lua_pushlstring(state, value.text.data(), value.text.size()); break;
    case LastingValue::Table:
        luaL_checkstack(state, 3, "tables nested too deep");
        lua_createtable(state, 0, static_cast<int>(value.keys.size() < 1u << 20 ? value.keys.size() : 0));
        for (size_t i = 0; i < value.keys.size(); ++i) {
            pushLasting(state, value.keys[i]);
            pushLasting(state, value.values[i]);
            lua_rawset(state, -3);
        }
        break;
    }
}

size_t setBytes(const LastingValues &values, std::string_view except)
{
    size_t bytes = 0;
    for (const auto &[name, value] : values)
        if (name != except) bytes += name.size() + 22 + lastingValueBytes(value);
    return bytes;
}

// set(name, value) for either set; nil removes the name.
int keepValue(lua_State *state, LastingSet set)
{
    size_t length = 0;
    const char *name = luaL_checklstring(state, 1, &length);
    luaL_checkany(state, 2);
    size_t total = 0;
    if (!lua_isnil(state, 2)) checkKeepable(state, 2, 2, 0, total);
    const std::string_view key(name, length);
    const bool fits = luaGuard(state, [&] {
        const LastingValues &values = lastingValues(set);
        return static_cast<int>(setBytes(values, key) + length + 22 + total <= LASTING_MAX_BYTES);
    });
    if (!fits) return raiseEngineError(state, "the values kept may take 16 MiB at most");
    return luaGuard(state, [&] {
        LastingValues &values = lastingValues(set);
        if (lua_isnil(state, 2)) {
            auto found = values.find(key);
            if (found != values.end()) values.erase(found);
        } else {
            LastingValue value;
            toLasting(state, 2, value);
            values.insert_or_assign(std::string(key), std::move(value));
        }
        lastingValuesChanged(set);
        return 0;
    });
}

// get(name [, default]) for either set.
int keptValue(lua_State *state, LastingSet set)
{
    size_t length = 0;
    const char *name = luaL_checklstring(state, 1, &length);
    const LastingValue *found = nullptr;
    luaGuard(state, [&] {
        const LastingValues &values = lastingValues(set);
        const auto it = values.find(std::string_view(name, length));
        if (it != values.end()) found = &it->second;
        return 0;
    });
    if (!found) {
        lua_settop(state, 2);
        return 1;
    }
    pushLasting(state, *found);
    return 1;
}

int moduleSet(lua_State *state) { return keepValue(state, LastingSet::Playthrough); }
int moduleGet(lua_State *state) { return keptValue(state, LastingSet::Playthrough); }
int moduleSetPersistent(lua_State *state) { return keepValue(state, LastingSet::Persistent); }
int moduleGetPersistent(lua_State *state) { return keptValue(state, LastingSet::Persistent); }

// clearValues(): a new playthrough; the persistent values stay.
int moduleClearValues(lua_State *state)
{
    return luaGuard(state, [] {
        lastingValues(LastingSet::Playthrough).clear();
        lastingValuesChanged(LastingSet::Playthrough);
        return 0;
    });
}

//----------------------------------------------------------------------------
// Backlog
//----------------------------------------------------------------------------

void setField(lua_State *state, const char *name, const std::string &text)
{
    lua_pushlstring(state, text.data(), text.size());
    lua_setfield(state, -2, name);
}

// backlog() -> {{speaker =, text =, answer =}, ...}, oldest first; speaker
// and answer only where there is one.
int moduleBacklog(lua_State *state)
{
    lua_createtable(state, static_cast<int>(backlog.size()), 0);
    lua_Integer i = 0;
    for (const BacklogEntry &entry : backlog) {
        lua_createtable(state, 0, 3);
        if (!entry.speaker.empty()) setField(state, "speaker", entry.speaker);
        setField(state, "text", entry.text);
        if (!entry.answer.empty()) setField(state, "answer", entry.answer);
        if (!entry.voice.empty()) setField(state, "voice", entry.voice);
        lua_rawseti(state, -2, ++i);
    }
    return 1;
}

// playVoice(path): plays a voice (from the backlog, say); the one playing stops.
int modulePlayVoice(lua_State *state)
{
    size_t length = 0;
    const char *path = checkPath(state, 1, &length);
    return luaGuard(state, [&] {
        playVoice(std::string(path, length));
        return 0;
    });
}

int moduleStopVoice(lua_State *)
{
    stopVoice();
    return 0;
}

int moduleVoicePlaying(lua_State *state)
{
    lua_pushboolean(state, voicePlaying());
    return 1;
}

int moduleShowBacklog(lua_State *)
{
    showBacklog();
    return 0;
}

int moduleHideBacklog(lua_State *)
{
    hideBacklog();
    return 0;
}

int moduleBacklogShowing(lua_State *state)
{
    lua_pushboolean(state, backlogShowing());
    return 1;
}

int moduleClearBacklog(lua_State *)
{
    clearBacklog();
    return 0;
}

//----------------------------------------------------------------------------
// Auto and skip
//----------------------------------------------------------------------------

// setAuto(on)
int moduleSetAuto(lua_State *state)
{
    luaL_checktype(state, 1, LUA_TBOOLEAN);
    setAutoAdvance(lua_toboolean(state, 1) != 0);
    return 0;
}

int moduleIsAuto(lua_State *state)
{
    lua_pushboolean(state, autoAdvance.on);
    return 1;
}

float checkSeconds(lua_State *state, int arg)
{
    const lua_Number seconds = luaL_checknumber(state, arg);
    luaL_argcheck(state, seconds >= 0 && seconds <= 3600, arg, "seconds from 0 to 3600 expected");
    return static_cast<float>(seconds);
}

// setAutoDelay(baseSeconds [, secondsPerCharacter])
int moduleSetAutoDelay(lua_State *state)
{
    const float base = checkSeconds(state, 1);
    const float perCharacter = lua_isnoneornil(state, 2) ? autoAdvance.secondsPerCharacter : checkSeconds(state, 2);
    setAutoDelays(base, perCharacter);
    return 0;
}

int moduleAutoDelay(lua_State *state)
{
    lua_pushnumber(state, static_cast<lua_Number>(autoAdvance.baseSeconds));
    lua_pushnumber(state, static_cast<lua_Number>(autoAdvance.secondsPerCharacter));
    return 2;
}

// setSkipUnread(on): whether the Control skip goes past pages not yet read.
int moduleSetSkipUnread(lua_State *state)
{
    luaL_checktype(state, 1, LUA_TBOOLEAN);
    setSkipUnread(lua_toboolean(state, 1) != 0);
    return 0;
}

// wasRead() -> the page showing had been read before it showed this time.
int moduleWasRead(lua_State *state)
{
    const bool open = showDialog && currentPage >= 0 && static_cast<size_t>(currentPage) < messageGlobal.size();
    bool read = false;
    if (open)
        luaGuard(state, [&] {
            read = !pageShowingWasUnread() && pageRead(messageGlobal[static_cast<size_t>(currentPage)]);
            return 0;
        });
    lua_pushboolean(state, read);
    return 1;
}

//----------------------------------------------------------------------------
// Settings screen
//----------------------------------------------------------------------------

// showSettings([labels]): labels names the screen's words for a game in
// another language: {title =, textSpeed =, autoDelay =, music =, sound =,
// voice =, fullscreen =, on =, off =, back =}; a word left out stays English.
int moduleShowSettings(lua_State *state)
{
    static const char *const fields[] = {"title", "textSpeed", "autoDelay", "music", "sound",
                                         "voice", "fullscreen", "on",        "off",   "back"};
    const bool hasLabels = !lua_isnoneornil(state, 1);
    if (hasLabels) {
        luaL_checktype(state, 1, LUA_TTABLE);
        for (const char *field : fields) {
            const int type = lua_getfield(state, 1, field);
            if (type != LUA_TNIL && type != LUA_TSTRING)
                luaL_argerror(state, 1, lua_pushfstring(state, "labels.%s: text expected, got %s", field,
                                                        luaL_typename(state, -1)));
            lua_pop(state, 1);
        }
    }
    return luaGuard(state, [&] {
        if (hasLabels) {
            SettingsLabels labels;
            std::string *words[] = {&labels.title, &labels.textSpeed, &labels.autoDelay, &labels.music,
                                    &labels.sound, &labels.voice,     &labels.fullscreen, &labels.on,
                                    &labels.off,   &labels.back};
            for (size_t i = 0; i < std::size(fields); ++i) {
                size_t length = 0;
                if (lua_getfield(state, 1, fields[i]) == LUA_TSTRING) {
                    const char *word = lua_tolstring(state, -1, &length);
                    words[i]->assign(word, length);
                }
                lua_pop(state, 1);
            }
            setSettingsLabels(labels);
        }
        showSettingsScreen();
        return 0;
    });
}

int moduleHideSettings(lua_State *)
{
    hideSettingsScreen();
    return 0;
}

int moduleSettingsShowing(lua_State *state)
{
    lua_pushboolean(state, settingsScreenShowing());
    return 1;
}

//----------------------------------------------------------------------------
// Gamepad
//----------------------------------------------------------------------------

int checkPadButton(lua_State *state, int arg)
{
    size_t length = 0;
    const char *name = luaL_checklstring(state, arg, &length);
    const int button = padButtonByName(std::string_view(name, length));
    if (button < 0) luaL_argerror(state, arg, lua_pushfstring(state, "no gamepad button is named '%s'", name));
    return button;
}

// padConnected() -> whether a gamepad is connected.
int modulePadConnected(lua_State *state)
{
    lua_pushboolean(state, activePad() >= 0);
    return 1;
}

// padDown(button) -> the button is held on the first gamepad connected.
int modulePadDown(lua_State *state)
{
    const int button = checkPadButton(state, 1);
    const int pad = activePad();
    lua_pushboolean(state, pad >= 0 && IsGamepadButtonDown(pad, button));
    return 1;
}

// padPressed(button) -> the button went down this frame.
int modulePadPressed(lua_State *state)
{
    const int button = checkPadButton(state, 1);
    const int pad = activePad();
    lua_pushboolean(state, pad >= 0 && IsGamepadButtonPressed(pad, button));
    return 1;
}

// padAxis(axis) -> -1..1 (0 without a pad; a trigger rests at -1).
int modulePadAxis(lua_State *state)
{
    size_t length = 0;
    const char *name = luaL_checklstring(state, 1, &length);
    const int axis = padAxisByName(std::string_view(name, length));
    if (axis < 0) return luaL_argerror(state, 1, lua_pushfstring(state, "no gamepad axis is named '%s'", name));
    const int pad = activePad();
    const float value = pad >= 0 ? GetGamepadAxisMovement(pad, axis) : 0.0f;
    lua_pushnumber(state, std::isfinite(value) ? static_cast<lua_Number>(value) : 0.0);
    return 1;
}

//----------------------------------------------------------------------------
// Saves
//----------------------------------------------------------------------------

constexpr size_t CHECKPOINT_MAX_BYTES = 1024;

// A slot argument: a whole number from 1, or a name of letters, digits, '-'
// and '_' (at most 32). The name it is kept under goes into out.
void checkSlot(lua_State *state, int arg, char (&out)[40])
{
    if (lua_type(state, arg) == LUA_TNUMBER) {
        lua_Integer n = 0;
        if (!lua_isinteger(state, arg)) {
            const lua_Number f = lua_tonumber(state, arg);
            if (!(f >= 1 && f <= 1e15 && f == std::floor(f))) luaL_argerror(state, arg, "slot number from 1 expected");
            n = static_cast<lua_Integer>(f);
        } else {
            n = lua_tointeger(state, arg);
        }
        luaL_argcheck(state, n >= 1 && n <= 999999999999999LL, arg, "slot number from 1 expected");
        std::snprintf(out, sizeof out, "%lld", static_cast<long long>(n));
        return;
    }
    size_t length = 0;
    const char *name = luaL_checklstring(state, arg, &length);
    if (!validSlotName(std::string_view(name, length)))
        luaL_argerror(state, arg, "slot number, or name of 1 to 32 letters, digits, '-' or '_' expected");
    std::memcpy(out, name, length);
    out[length] = '\0';
}

const char *optCheckpoint(lua_State *state, int arg, size_t &length)
{
    length = 0;
    if (lua_isnoneornil(state, arg)) return "";
    const char *name = luaL_checklstring(state, arg, &length);
    luaL_argcheck(state, length <= CHECKPOINT_MAX_BYTES, arg, "checkpoint names take 1024 bytes at most");
    return name;
}

// true, or false and why.
int pushOutcome(lua_State *state, bool ok, const std::string &why)
{
    lua_pushboolean(state, ok);
    if (ok) return 1;
    lua_pushlstring(state, why.data(), why.size());
    return 2;
}

// save(slot [, checkpoint]) -> true, or false and why. Without a checkpoint,
// the current one (setCheckpoint, or the load the script began at).
int moduleSave(lua_State *state)
{
    char slot[40];
    checkSlot(state, 1, slot);
    size_t length = 0;
    const char *name = optCheckpoint(state, 2, length);
    std::string why;
    bool ok = false;
    luaGuard(state, [&] {
        ok = saveGame(slot, std::string(name, length), why);
        return 0;
    });
    return luaGuard(state, [&] { return pushOutcome(state, ok, why); });
}

// load(slot) -> true (the saved script starts at the next frame), or false
// and why.
int moduleLoad(lua_State *state)
{
    char slot[40];
    checkSlot(state, 1, slot);
    return luaGuard(state, [&] {
        std::string why;
        const bool ok = loadGame(slot, why);
        return pushOutcome(state, ok, why);
    });
}

// saves() -> {{slot =, checkpoint =, script =, time =, date =}, ...}, or
// {slot =, damaged = why} for a file that cannot be loaded. A numbered slot's
// slot is a number.
int moduleSaves(lua_State *state)
{
    return luaGuard(state, [&] {
        const std::vector<SlotInfo> slots = listSaves();
        lua_createtable(state, static_cast<int>(slots.size()), 0);
        lua_Integer i = 0;
        for (const SlotInfo &info : slots) {
            lua_createtable(state, 0, 5);
            if (std::isdigit(static_cast<unsigned char>(info.slot[0])))
                lua_pushinteger(state, static_cast<lua_Integer>(std::stoll(info.slot)));
            else
                lua_pushlstring(state, info.slot.data(), info.slot.size());
            lua_setfield(state, -2, "slot");
            if (!info.damaged.empty()) {
                setField(state, "damaged", info.damaged);
            } else {
                setField(state, "script", info.script);
                if (!info.checkpoint.empty()) setField(state, "checkpoint", info.checkpoint);
                lua_pushinteger(state, static_cast<lua_Integer>(info.time));
                lua_setfield(state, -2, "time");
                setField(state, "date", saveDateText(info.time));
            }
            lua_rawseti(state, -2, ++i);
        }
        return 1;
    });
}

// deleteSave(slot) -> whether there was a save to delete.
int moduleDeleteSave(lua_State *state)
{
    char slot[40];
    checkSlot(state, 1, slot);
    return luaGuard(state, [&] {
        lua_pushboolean(state, deleteSave(slot));
        return 1;
    });
}

// checkpoint() -> the name the running script was loaded at or set last;
// nil for a script started by loadScript or the game's start.
int moduleCheckpoint(lua_State *state)
{
    const std::string &name = currentCheckpoint();
    if (name.empty()) lua_pushnil(state);
    else lua_pushlstring(state, name.data(), name.size());
    return 1;
}

// setCheckpoint(name): what a save made now records (nil: none).
int moduleSetCheckpoint(lua_State *state)
{
    size_t length = 0;
    const char *name = optCheckpoint(state, 1, length);
    return luaGuard(state, [&] {
        setCheckpoint(std::string(name, length));
        return 0;
    });
}

const luaL_Reg moduleFunctions[] = {
    {"dialog", moduleDialog},
    {"page", modulePage},
    {"typed", moduleTyped},
    {"advance", moduleAdvance},
    {"closeDialog", moduleCloseDialog},
    {"pauseDialog", modulePauseDialog},
    {"dialogPaused", moduleDialogPaused},
    {"wheel", moduleWheel},
    {"key", moduleKey},
    {"setFullscreen", moduleSetFullscreen},
    {"isFullscreen", moduleIsFullscreen},
    {"setVolume", moduleSetVolume},
    {"volume", moduleVolume},
    {"set", moduleSet},
    {"get", moduleGet},
    {"setPersistent", moduleSetPersistent},
    {"getPersistent", moduleGetPersistent},
    {"clearValues", moduleClearValues},
    {"backlog", moduleBacklog},
    {"showBacklog", moduleShowBacklog},
    {"hideBacklog", moduleHideBacklog},
    {"backlogShowing", moduleBacklogShowing},
    {"clearBacklog", moduleClearBacklog},
    {"setAuto", moduleSetAuto},
    {"isAuto", moduleIsAuto},
    {"setAutoDelay", moduleSetAutoDelay},
    {"autoDelay", moduleAutoDelay},
    {"setSkipUnread", moduleSetSkipUnread},
    {"wasRead", moduleWasRead},
    {"playVoice", modulePlayVoice},
    {"stopVoice", moduleStopVoice},
    {"voicePlaying", moduleVoicePlaying},
    {"showSettings", moduleShowSettings},
    {"hideSettings", moduleHideSettings},
    {"settingsShowing", moduleSettingsShowing},
    {"padConnected", modulePadConnected},
    {"padDown", modulePadDown},
    {"padPressed", modulePadPressed},
    {"padAxis", modulePadAxis},
    {"save", moduleSave},
    {"load", moduleLoad},
    {"saves", moduleSaves},
    {"deleteSave", moduleDeleteSave},
    {"checkpoint", moduleCheckpoint},
    {"setCheckpoint", moduleSetCheckpoint},
};

int openEmakiModule(lua_State *state)
{
    markPlayerFeaturesAsked();
    // The player's own settings (volumes, text speed) hold from the moment
    // the game asks, before its first line reads them.
    luaGuard(state, [] {
        applyKeptSettings();
        return 0;
    });
    lua_createtable(state, 0, static_cast<int>(std::size(moduleFunctions)));
    for (const luaL_Reg &fn : moduleFunctions) {
        pushGuarded(state, fn.func);
        lua_setfield(state, -2, fn.name);
    }
    return 1;
}

} // namespace

void preloadEmakiModule(lua_State *state)
{
    if (lua_getglobal(state, "package") == LUA_TTABLE && lua_getfield(state, -1, "preload") == LUA_TTABLE) {
        lua_pushcfunction(state, openEmakiModule);
        lua_setfield(state, -2, "emaki");
    }
    lua_settop(state, 0);
}
