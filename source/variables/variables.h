// variables: the engine's whole run-time state.
//
// Every area of the engine reads and writes these globals directly; there are
// no accessors and no events. Records are plain data. A few private globals
// live in the module that uses them (effects, dialog box, script host).
#pragma once

#include <raylib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

//----------------------------------------------------------------------------
// Records
//----------------------------------------------------------------------------

// One layer slot: a background or a character.
struct TextureEngine {
    bool drawTexture = false;       // shown: fades in while true, out while false
    bool justDrawn = false;         // set when a character is shown; nothing reads it
    float width = NAN;              // texture size, used to centre the image
    float height = NAN;
    float x = NAN;                  // image centre in camera space
    float y = NAN;
    Texture texture = {};           // id 0: no texture
    float scale = NAN;              // script factor times the global scale
    Color color = {255, 255, 255, 255};
    float alpha = 0.0f;             // current fade opacity, 0..1
    float targetAlpha = 0.0f;       // printed only
    float fadeSpeed = 9.0f;         // opacity per second
    bool isFading = false;          // printed only
};

// The start-up settings read from conf/settings.conf.
struct SystemSettings {
    std::string scriptPath;
    std::string menuScriptPath;
    std::string windowTitle;
    std::string iconPath;
    std::string dialogBoxEndIndicator;
    std::string dialogBoxBackground;
    std::string fallbackFont;
    int defaultScreenWidth = 0;
    int defaultScreenHeight = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    bool defaultFullscreen = false;
};

// Result of running a script file.
enum EngineExitCodes {
    EXIT_OK = 0,
    EXIT_FILE_NOT_FOUND = 2,
    EXIT_SCRIPT_ERROR = 3,
};

const char *exitCodeName(int code);

// Game-state values held by currentGameState.
enum GameState {
    GAME_STATE_MENU = 1,
    GAME_STATE_GAME = 2,
    GAME_STATE_EXIT = 3,
};

//----------------------------------------------------------------------------
// Engine flow and scripting
//----------------------------------------------------------------------------
extern int currentGameState;
extern bool luaReload;
extern std::string luaExec;
extern lua_State *L;
extern SystemSettings systemSettings;

// A close request seen by a loop that does not end the game itself (the video
// player): raylib reports a close request for one frame only, so it is kept
// here until the game loop sees it.
extern bool closeRequested;

//----------------------------------------------------------------------------
// Display scaling
//----------------------------------------------------------------------------
extern float baseWidth;
extern float baseHeight;
extern float scale;

//----------------------------------------------------------------------------
// Camera
//----------------------------------------------------------------------------
extern Camera2D camera;
extern Camera2D oldCamera;
extern float cameraTargetX;
extern float cameraTargetY;
extern float cameraTargetZoom;
extern float cameraMoveSpeed;
extern bool isCameraMoving;

//----------------------------------------------------------------------------
// Layers
//----------------------------------------------------------------------------
extern std::vector<TextureEngine> backgroundTextures;
extern std::vector<TextureEngine> characterTextures;

//----------------------------------------------------------------------------
// UI frame animation
//----------------------------------------------------------------------------
extern std::vector<Texture> framesUI;
extern bool playAnimation;
extern float frameDuration;
extern int currentFrame;
extern uint8_t animationAlpha;

//----------------------------------------------------------------------------
// Dialog box
//----------------------------------------------------------------------------
extern bool showDialog;
extern std::vector<std::string> messageGlobal;
extern std::vector<std::string> choices;
extern float typingSpeed;
extern int selectedChoice;
extern int choicePage;
extern Texture dialogBackgroundTex;
extern Texture circle;

//----------------------------------------------------------------------------
// Fonts, audio, video
//----------------------------------------------------------------------------
extern Font textFont;
extern Music music;
extern std::atomic<bool> videoFinished;

//----------------------------------------------------------------------------
// Start values
//----------------------------------------------------------------------------

// Sets every global above to its start value, the one it has when the
// program starts. What a global holds (textures, streams) is forgotten, not
// released: shutdown releases. L belongs to the script host (luaClose).
void resetEngineState();
