// scripts: the video function.
#include "scripts/video.h"

#include "scripts/lua.h"

#include "graphics/playvideo.h"
#include "system/abstraction.h"
#include "variables/variables.h"

#include <exception>

// playVideo(path): plays the video full-screen and returns when it has ended,
// was skipped or the window was asked to close. Engine errors are logged and
// the script goes on.
int luaL_playVideo(lua_State *state)
{
    const char *path = checkPath(state, 1);
    try {
        playVideo(path);
    } catch (const std::exception &e) {
        debugWriteln(e.what());
    } catch (...) {
        debugWriteln("unknown engine error");
    }
    return 0;
}
