// system.platform: the browser side (emscripten, with Asyncify).
#include "system/platform.h"

#include <emscripten.h>

#include <cstring>

extern "C" {
void glfwPollEvents(void);
void *glfwGetProcAddress(const char *name);
}

int64_t monotonicNanoseconds()
{
    return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

void sleepUntilNanoseconds(int64_t deadline)
{
    // The page draws and takes input only while the engine yields to it, so
    // there is always a yield, even when the frame is already late.
    const int64_t left = deadline - monotonicNanoseconds();
    // The page counts the frames (a test waits for them as for a window's).
    EM_ASM({ Module.emakiFrames = (Module.emakiFrames || 0) + 1; });
    emscripten_sleep(left > 0 ? static_cast<unsigned>(left / 1000000) : 0);
}

void *windowSystemFunction(const char *name)
{
    // No dynamic symbol table in the browser: the few functions the engine
    // asks for are linked in.
    if (std::strcmp(name, "glfwPollEvents") == 0) return reinterpret_cast<void *>(&glfwPollEvents);
    if (std::strcmp(name, "glfwGetProcAddress") == 0) return reinterpret_cast<void *>(&glfwGetProcAddress);
    return nullptr;
}

unsigned processorCount()
{
    return 1;
}

bool threadsAvailable()
{
    return false;
}

void playerFileWritten()
{
    // The page copies the data folder to IndexedDB after this engine step:
    // the temporary file is renamed by then, so only whole files get there.
    EM_ASM({ if (Module.emakiPlayerFileWritten) Module.emakiPlayerFileWritten(); });
}
