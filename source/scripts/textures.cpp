// scripts: texture and text functions.
//
// A texture object is a full userdata holding one Texture, with the registry
// metatable "Texture" whose only field is __gc. Releasing it (unloadTexture or
// the collector) marks the stored texture gone (id 0), so whichever comes
// first releases it and the other does nothing; a released texture object
// draws nothing and measures 0.0.
#include "scripts/textures.h"

#include "scripts/lua.h"

#include "graphics/scriptdraw.h"
#include "resources/resources.h"
#include "scripts/stateguard.h"
#include "system/abstraction.h"
#include "variables/variables.h"

#include <cstdint>

namespace {

const char *const TEXTURE_METATABLE = "Texture";

// Integer arguments are taken as signed 32-bit values (the low 32 bits).
int checkInt32(lua_State *state, int arg) { return static_cast<int>(luaL_checkinteger(state, arg)); }

// A texture object: a full userdata with the "Texture" metatable and room
// for exactly one Texture. A script can give any userdata that metatable
// (debug.setmetatable), and reading a Texture out of a smaller block reads
// past it.
Texture *checkTexture(lua_State *state, int arg)
{
    void *block = luaL_checkudata(state, arg, TEXTURE_METATABLE);
    if (lua_type(state, arg) != LUA_TUSERDATA || lua_rawlen(state, arg) != sizeof(Texture))
        luaL_argerror(state, arg, "texture object expected, got another userdata given its metatable");
    return static_cast<Texture *>(block);
}

// The colour table at arg: opaque white unless a table is there; each of r,
// g, b, a keeps the low 8 bits of its integer value, and a field that is
// absent or has no integer value gives 0.
Color colorArgument(lua_State *state, int arg)
{
    Color tint = {255, 255, 255, 255};
    if (lua_type(state, arg) != LUA_TTABLE) return tint;
    unsigned char *channels[] = {&tint.r, &tint.g, &tint.b, &tint.a};
    const char *names[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; i++) {
        lua_getfield(state, arg, names[i]);
        *channels[i] = static_cast<unsigned char>(static_cast<uint64_t>(lua_tointeger(state, -1)) & 0xFF);
        lua_pop(state, 1);
    }
    return tint;
}

} // namespace

//----------------------------------------------------------------------------
// Texture objects
//----------------------------------------------------------------------------

// loadTexture(path) -> texture object
int luaL_loadTexture(lua_State *state)
{
    const char *path = checkPath(state, 1);
    // The object and its metatable exist before the texture does, so a memory
    // error raised while making them cannot leave a texture unowned.
    Texture *slot = static_cast<Texture *>(lua_newuserdata(state, sizeof(Texture)));
    *slot = Texture{};
    if (luaL_newmetatable(state, TEXTURE_METATABLE)) {
        lua_pushcfunction(state, luaL_textureGC);
        lua_setfield(state, -2, "__gc");
    }
    lua_setmetatable(state, -2);
    // A collector that loads a texture while its state is being closed would
    // hand the texture to an object whose own collector never runs: it gets
    // no texture.
    if (!scriptStateClosing(state)) *slot = loadSmoothTextureFile(path);
    return 1;
}

// unloadTexture(tex): releases it now; later releases of it do nothing.
int luaL_unloadTexture(lua_State *state)
{
    Texture *texture = checkTexture(state, 1);
    releaseTexture(*texture);
    return 0;
}

// __gc of texture objects. A userdata that only borrowed the metatable holds
// no texture of ours: it is left alone (an error raised in a collector would
// surface wherever the collection happened to run).
int luaL_textureGC(lua_State *state)
{
    if (lua_type(state, 1) != LUA_TUSERDATA || lua_rawlen(state, 1) != sizeof(Texture)) return 0;
    Texture *texture = checkTexture(state, 1);
    releaseTexture(*texture);
    return 0;
}

// drawTexture(tex, x, y [, colour]): scaled by the display scale, unrotated.
int luaL_drawTexture(lua_State *state)
{
    Texture *texture = checkTexture(state, 1);
    int x = checkInt32(state, 2);
    int y = checkInt32(state, 3);
    Color tint = lua_gettop(state) >= 4 ? colorArgument(state, 4) : Color{255, 255, 255, 255};
    drawScriptTexture(*texture, Vector2{static_cast<float>(x), static_cast<float>(y)}, 0.0f, 1.0f, tint);
    return 0;
}

// drawTextureEx(tex, x, y [, rotation [, factor [, colour]]])
int luaL_drawTextureEx(lua_State *state)
{
    Texture *texture = checkTexture(state, 1);
    float x = static_cast<float>(luaL_checknumber(state, 2));
    float y = static_cast<float>(luaL_checknumber(state, 3));
    float rotation = static_cast<float>(luaL_optnumber(state, 4, 0.0));
    float factor = static_cast<float>(luaL_optnumber(state, 5, 1.0));
    Color tint = colorArgument(state, 6);
    drawScriptTexture(*texture, Vector2{x, y}, rotation, factor, tint);
    return 0;
}

// getTextureWidth(tex) -> width × scale, always a float
int luaL_getTextureWidth(lua_State *state)
{
    Texture *texture = checkTexture(state, 1);
    lua_pushnumber(state, static_cast<lua_Number>(scaledTextureWidth(*texture)));
    return 1;
}

// getTextureHeight(tex) -> height × scale, always a float
int luaL_getTextureHeight(lua_State *state)
{
    Texture *texture = checkTexture(state, 1);
    lua_pushnumber(state, static_cast<lua_Number>(scaledTextureHeight(*texture)));
    return 1;
}

//----------------------------------------------------------------------------
// Text
//----------------------------------------------------------------------------

// drawText(text, x, y [, size [, colour]])
int luaL_drawText(lua_State *state)
{
    const char *text = luaL_checkstring(state, 1);
    int x = checkInt32(state, 2);
    int y = checkInt32(state, 3);
    int size = static_cast<int>(luaL_optinteger(state, 4, 20));
    Color tint = colorArgument(state, 5);
    drawTextInFont(text, Vector2{static_cast<float>(x), static_cast<float>(y)}, static_cast<float>(size), tint);
    return 0;
}

// measureTextX(text, size) -> width in pixels, truncated
int luaL_measureTextX(lua_State *state)
{
    const char *text = luaL_checkstring(state, 1);
    int size = checkInt32(state, 2);
    lua_pushinteger(state, static_cast<lua_Integer>(measureTextInFont(text, static_cast<float>(size)).x));
    return 1;
}

// measureTextY(text, size) -> height in pixels, truncated
int luaL_measureTextY(lua_State *state)
{
    const char *text = luaL_checkstring(state, 1);
    int size = checkInt32(state, 2);
    lua_pushinteger(state, static_cast<lua_Integer>(measureTextInFont(text, static_cast<float>(size)).y));
    return 1;
}

//----------------------------------------------------------------------------
// Text font
//----------------------------------------------------------------------------

// loadFont(path), also registered as setFont: replaces the text font.
int luaL_loadFont(lua_State *state)
{
    const char *path = checkPath(state, 1);
    debugWriteln("Setting custom font: ", path);
    loadTextFont(path);
    return 0;
}

// unloadFont(): releases the text font; text falls back to raylib's own font.
int luaL_unloadFont(lua_State *)
{
    unloadTextFont();
    return 0;
}
