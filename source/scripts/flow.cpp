// scripts: the functions that steer the engine itself.
#include "scripts/flow.h"

#include "scripts/lua.h"
#include "scripts/nextscript.h"

#include "scripts/stateguard.h"
#include "variables/variables.h"

// loadScript(path): the next game script, run at the start of the next frame.
// A script whose state is closing (its collectors run while the next script
// starts, or at shutdown) steers nothing any more: the call is ignored.
int luaL_loadScript(lua_State *state)
{
    size_t len = 0;
    const char *path = checkPath(state, 1, &len);
    if (scriptStateClosing(state)) return 0;
    chainScript(std::string(path, len));
    return 0;
}

// setGameState(state): 1 menu, 2 game, 3 exit; the low 32 bits are kept.
// Ignored from a closing state, like loadScript.
int luaL_setGameState(lua_State *state)
{
    lua_Integer value = luaL_checkinteger(state, 1);
    if (scriptStateClosing(state)) return 0;
    changeGameState(static_cast<int>(static_cast<uint32_t>(value)));
    return 0;
}

void changeGameState(int state) { currentGameState = state; }
