// app: process entry. Command-line arguments are ignored.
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
