// scripts: the scene functions (background and character layers, camera, UI
// frame animation).
//
// Each binding reads and checks its arguments in the order the engine has
// always read them, so a bad call reports the same argument, and then calls
// the engine side in graphics/layers.h, camera.h and effects.h. Slot indexes keep the low 32 bits of
// the script's integer, except in drawCharacter, which refuses values outside
// the 32-bit range.
#include "scripts/scene.h"

#include "scripts/lua.h"

#include "graphics/camera.h"
#include "graphics/effects.h"
#include "graphics/layers.h"
#include "system/abstraction.h"

#include <cstdint>
#include <limits>

namespace {

int lowBits32(lua_Integer value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// A load's index: refuses one above MAX_LAYER_INDEX with an error; returns
// false (after logging) for a negative one, which no slot can have.
bool checkLoadIndex(lua_State *state, const char *function, const char *layer, int index)
{
    if (index > MAX_LAYER_INDEX)
        luaL_error(state, "%s: slot index %d is above the limit of %d", function, index, MAX_LAYER_INDEX);
    if (index < 0) {
        debugWriteln(function, ": no ", layer, " slot ", index);
        return false;
    }
    return true;
}

// One field of drawCharacter's colour table: value becomes the low 8 bits of
// its integer value, 0 when it has none. Returns false when the field is nil.
bool readColourField(lua_State *state, int table, const char *name, uint8_t *value)
{
    lua_getfield(state, table, name);
    bool present = !lua_isnil(state, -1);
    int isInteger = 0;
    lua_Integer number = lua_tointegerx(state, -1, &isInteger);
    lua_pop(state, 1);
    *value = isInteger ? static_cast<uint8_t>(static_cast<uint64_t>(number)) : 0;
    return present;
}

} // namespace

//----------------------------------------------------------------------------
// Backgrounds
//----------------------------------------------------------------------------

// loadBackground(file, index)
int luaL_loadBackground(lua_State *state)
{
    int index = lowBits32(luaL_checkinteger(state, 2));
    if (!checkLoadIndex(state, "loadBackground", "background", index)) return 0;
    // The slot is made and emptied before the file name is read.
    prepareBackgroundSlot(index);
    const char *path = checkPath(state, 1);
    loadBackgroundTexture(index, path);
    return 0;
}

// drawBackground(x, y, scale, index)
int luaL_drawBackground(lua_State *state)
{
    int index = lowBits32(luaL_checkinteger(state, 4));
    float x = static_cast<float>(luaL_checknumber(state, 1));
    float y = static_cast<float>(luaL_checknumber(state, 2));
    double factor = luaL_checknumber(state, 3);
    showBackground(index, x, y, factor);
    return 0;
}

// stopDrawBackground(index)
int luaL_stopDrawBackground(lua_State *state)
{
    hideBackground(lowBits32(luaL_checkinteger(state, 1)));
    return 0;
}

// unloadBackground(index)
int luaL_unloadBackground(lua_State *state)
{
    unloadBackgroundSlot(lowBits32(luaL_checkinteger(state, 1)));
    return 0;
}

//----------------------------------------------------------------------------
// Characters
//----------------------------------------------------------------------------

// loadCharacter(file, index)
int luaL_loadCharacter(lua_State *state)
{
    int index = lowBits32(luaL_checkinteger(state, 2));
    if (!checkLoadIndex(state, "loadCharacter", "character", index)) return 0;
    prepareCharacterSlot(index);
    const char *path = checkPath(state, 1);
    loadCharacterTexture(index, path);
    return 0;
}

// drawCharacter(x, y, scale, index [, colour]): the colour table is read only
// when the call has exactly five arguments; otherwise the character is white.
int luaL_drawCharacter(lua_State *state)
{
    int argumentCount = lua_gettop(state);
    lua_Integer index = luaL_checkinteger(state, 4);
    if (index > std::numeric_limits<int32_t>::max()) {
        debugWriteln("Conversion positive overflow");
        return 0;
    }
    if (index < std::numeric_limits<int32_t>::min()) {
        debugWriteln("Conversion negative overflow");
        return 0;
    }
    double factor = luaL_checknumber(state, 3);
    double y = luaL_checknumber(state, 2);
    double x = luaL_checknumber(state, 1);
    CharacterTint tint;
    if (argumentCount == 5) {
        luaL_checktype(state, 5, LUA_TTABLE);
        tint.fromTable = true;
        readColourField(state, 5, "r", &tint.r);
        readColourField(state, 5, "g", &tint.g);
        readColourField(state, 5, "b", &tint.b);
        tint.hasAlpha = readColourField(state, 5, "a", &tint.a);
    }
    showCharacter(static_cast<int>(index), x, y, factor, tint, argumentCount);
    return 0;
}

// stopDrawCharacter(index)
int luaL_stopDrawCharacter(lua_State *state)
{
    hideCharacter(lowBits32(luaL_checkinteger(state, 1)));
    return 0;
}

// unloadCharacter(index)
int luaL_unloadCharacter(lua_State *state)
{
    unloadCharacterSlot(lowBits32(luaL_checkinteger(state, 1)));
    return 0;
}

//----------------------------------------------------------------------------
// Camera
//----------------------------------------------------------------------------

// moveCamera(x, y [, zoom [, speed]]): the camera is saved before the
// arguments are read, so even a call that fails on them has saved it.
int luaL_moveCamera(lua_State *state)
{
    saveCameraForMove();
    float x = static_cast<float>(luaL_checknumber(state, 1));
    float y = static_cast<float>(luaL_checknumber(state, 2));
    float zoom = static_cast<float>(luaL_optnumber(state, 3, 1.0));
    float speed = static_cast<float>(luaL_optnumber(state, 4, 5.0));
    startCameraMove(x, y, zoom, speed);
    return 0;
}

// restoreCamera()
int luaL_restoreCamera(lua_State *)
{
    restoreCamera();
    return 0;
}

// isCameraMoving() -> boolean
int luaL_isCameraMoving(lua_State *state)
{
    lua_pushboolean(state, isCameraMoving);
    return 1;
}

//----------------------------------------------------------------------------
// UI frame animation
//----------------------------------------------------------------------------

// loadAnimationUI(directory, baseName [, frameDuration]): the duration is used
// only when the call has exactly three arguments, and is read after the
// frames have been loaded.
int luaL_loadUIAnimation(lua_State *state)
{
    size_t directoryLength = 0, baseLength = 0;
    const char *directory = checkPath(state, 1, &directoryLength);
    const char *baseName = checkPath(state, 2, &baseLength);
    int argumentCount = lua_gettop(state);
    const bool loaded =
        loadAnimationUI(std::string(directory, directoryLength), std::string(baseName, baseLength));
    if (!loaded || argumentCount != 3) return 0;
    setAnimationFrameDuration(static_cast<float>(luaL_checknumber(state, 3)));
    return 0;
}

// playAnimationUI([opacity]): opacity 0..255, kept for later plays.
int luaL_playUIAnimation(lua_State *state)
{
    int argumentCount = lua_gettop(state);
    announceUIAnimationStart(argumentCount >= 1);
    if (argumentCount == 0) {
        startUIAnimation();
        return 0;
    }
    lua_Integer opacity = luaL_checkinteger(state, 1);
    startUIAnimation(static_cast<long long>(opacity));
    return 0;
}

// stopAnimationUI()
int luaL_stopUIAnimation(lua_State *)
{
    stopUIAnimation();
    return 0;
}

// unloadAnimationUI()
int luaL_unloadUIAnimation(lua_State *)
{
    unloadAnimationUI();
    return 0;
}
