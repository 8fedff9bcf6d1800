// The engine's entry with nothing but the game run: what emaki does with no
// arguments, without the command line around it. bench/startup_args starts
// both programs on the benchmark scene to show that the command line costs a
// run without arguments nothing.
#include "app/engine.h"
#include "system/config.h"

#include <raylib.h>

#include <cstdio>

int main()
{
    validateRaylibBinding();
    SetTraceLogLevel(LOG_ALL);
    try {
        engineLoader();
    } catch (const SettingsError &e) {
        std::fprintf(stderr, "emaki: %s\n", e.what());
        return 1;
    }
    return 0;
}
