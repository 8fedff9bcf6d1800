// scripts: audio functions: the music stream and sound effects.
#include "scripts/audio.h"

#include "scripts/lua.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "system/abstraction.h"

#include <exception>
#include <string>

// loadMusic(path): replaces the music stream.
int luaL_loadMusic(lua_State *state)
{
    const char *path = checkPath(state, 1);
    loadMusic(path);
    return 0;
}

int luaL_playMusic(lua_State *)
{
    playMusic();
    return 0;
}

int luaL_stopMusic(lua_State *)
{
    stopMusic();
    return 0;
}

int luaL_unloadMusic(lua_State *)
{
    unloadMusic();
    return 0;
}

// playSfx(path): a failure inside the effects module is logged and the
// script carries on.
int luaL_playSfx(lua_State *state)
{
    size_t len = 0;
    const char *path = checkPath(state, 1, &len);
    try {
        playSfx(std::string(path, len));
    } catch (const std::exception &e) {
        debugWriteln(e.what());
    } catch (...) {
        debugWriteln("unknown error while playing a sound effect");
    }
    return 0;
}

// stopSfx(): stops the sound effect started last.
int luaL_stopSfx(lua_State *)
{
    stopSfx();
    return 0;
}
