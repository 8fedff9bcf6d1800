// app.engine: start-up and the game-state loop.
//
// Reads the settings, opens the window and the audio device, computes the
// display scale and runs the states: 1 the menu phase, 2 the game phase, 3
// the shutdown. Everything runs on the main thread.
#include "app/engine.h"

#include "app/game.h"
#include "app/menu.h"
#include "app/shutdown.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "graphics/camera.h"
#include "graphics/clear.h"
#include "graphics/warmup.h"
#include "graphics/pacing.h"
#include "graphics/scriptdraw.h"
#include "resources/imagecache.h"
#include "resources/resources.h"
#include "scripts/flow.h"
#include "scripts/lua.h"
#include "scripts/nextscript.h"
#include "system/abstraction.h"
#include "system/config.h"
#include "variables/variables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
extern const char *raylib_version;
}

//----------------------------------------------------------------------------
// Version check
//----------------------------------------------------------------------------

bool raylibVersionMatches(const char *libraryVersion, const char *expected)
{
    return libraryVersion && std::strcmp(libraryVersion, expected) == 0;
}

void validateRaylibBinding()
{
    const char *expected = RAYLIB_VERSION;
    if (raylibVersionMatches(raylib_version, expected)) return;
    const char *actual = raylib_version ? raylib_version : "";
    std::printf("FATAL ERROR: Raylib binding expected version %.*s, library version is %.*s\n",
                static_cast<int>(std::strlen(expected)), expected, static_cast<int>(std::strlen(actual)), actual);
    std::fflush(stdout);
    std::exit(255);
}

//----------------------------------------------------------------------------
// Start-up and the state loop
//----------------------------------------------------------------------------

namespace {

// The most pixels a window icon handed to the window system may have. X
// carries the icon in one request of 32-bit units: a 7-unit header, the
// width, the height and one unit per pixel; a server takes requests of at
// most 4194303 units (16 MB). A 2048 x 2048 icon is longer: the server
// answers BadLength and Xlib ends the process.
constexpr long long MAX_WINDOW_ICON_PIXELS = 4194303 - 7 - 2;

// A larger icon is shrunk to fit, keeping its proportions, with a line.
void fitWindowIcon(Image &icon, const std::string &path)
{
    const long long pixels = static_cast<long long>(icon.width) * icon.height;
    if (pixels <= MAX_WINDOW_ICON_PIXELS) return;
    const double factor = std::sqrt(static_cast<double>(MAX_WINDOW_ICON_PIXELS) / static_cast<double>(pixels));
    int width = std::max(1, static_cast<int>(icon.width * factor));
    int height = std::max(1, static_cast<int>(icon.height * factor));
    while (static_cast<long long>(width) * height > MAX_WINDOW_ICON_PIXELS) {
        if (width >= height) width--;
        else height--;
    }
    debugWriteln("Window icon is ", icon.width, "x", icon.height, ", shrunk to ", width, "x", height, ": ", path);
    ImageResize(&icon, width, height);
}

void startUp()
{
    startSettings("conf/settings.conf");
    const int W = systemSettings.screenWidth;
    const int H = systemSettings.screenHeight;

    startFileReading();
    startTextureMemoryLimit("conf/settings.conf");
    // While the window opens, workers decode what the menu and the first
    // game script name, and the dialog images, in the order they are used.
    startImagePrediction();
    predictFirstScripts(systemSettings.menuScriptPath, systemSettings.dialogBoxEndIndicator,
                        systemSettings.dialogBoxBackground, systemSettings.scriptPath);

    SetExitKey(0);
    Image icon = loadImageFile(systemSettings.iconPath.c_str());
    fitWindowIcon(icon, systemSettings.iconPath);
    InitWindow(W, H, systemSettings.windowTitle.c_str());
    if (!IsWindowReady()) {
        // Nothing can be drawn without a window and its GL context: stop here
        // like a bad setting instead of crashing in the first draw call.
        UnloadImage(icon);
        throw SettingsError("cannot open a " + std::to_string(W) + "x" + std::to_string(H) +
                            " window; check SCREEN_WIDTH: and SCREEN_HEIGHT: in conf/settings.conf "
                            "and that a display is available");
    }
    // Opening the window makes Escape raylib's exit key again; until the
    // first game frame turned it off, Escape would close the game.
    SetExitKey(0);
    if (systemSettings.defaultFullscreen) ToggleFullscreen();
    SetWindowIcon(icon);
    UnloadImage(icon);
    setFrameRate(60);
    loadStartupTextFont(systemSettings.fallbackFont.c_str());
    InitAudioDevice();
    helloScreen();
    clearFrame(Color{0, 0, 0, 255});
    warmImageDrawing();
    endFrame();

    startCamera(W, H);
}

} // namespace

void engineLoader()
{
    try {
        startUp();
    } catch (...) {
        stopImagePrediction();
        throw;
    }
    for (;;) {
        switch (currentGameState) {
        case GAME_STATE_MENU:
            debugWriteln("Showing menu.");
            showMainMenu();
            break;
        case GAME_STATE_GAME:
            runGamePhase();
            break;
        default:
            if (currentGameState != GAME_STATE_EXIT) {
                // Scripts may set any integer; an unknown state ends the game
                // rather than leaving the window without frames.
                debugWriteln("Unknown game state ", currentGameState, ", shutting down.");
                changeGameState(GAME_STATE_EXIT);
            }
            shutDownEngine();
            return;
        }
    }
}
