// variables: the engine's whole run-time state.
//
// Any module may read these globals directly; each is written by one module,
// its owner, named above each section, and every other module changes it
// through the owner's functions. Records are plain data. resetEngineState
// (below) gives them their start values. A few globals live in the module that
// owns them (effects, dialog box, script host, sounds, input).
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
    std::string source;             // the image file loaded into the slot (kept by saves)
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
// currentGameState: scripts/flow (changeGameState, which setGameState and the
// state loop in app/ call).
extern int currentGameState;
// luaReload, luaExec: scripts/nextscript (chainScript, takeNextScript, ...).
extern bool luaReload;
extern std::string luaExec;
// L: the script host, scripts/lua (luaInit, luaClose).
extern lua_State *L;

// A close request seen by a loop that does not end the game itself (the video
// player): raylib reports a close request for one frame only, so it is kept
// here until the game loop sees it. Written by system/input (keepCloseRequest,
// windowCloseRequested, forgetCloseRequest).
extern bool closeRequested;

//----------------------------------------------------------------------------
// Settings and display scaling: system/config (startSettings), at start-up
//----------------------------------------------------------------------------
extern SystemSettings systemSettings;
extern float baseWidth;
extern float baseHeight;
extern float scale;

//----------------------------------------------------------------------------
// Camera: graphics/camera (startCamera, startCameraMove, cameraGlideStep, ...)
//----------------------------------------------------------------------------
extern Camera2D camera;
extern Camera2D oldCamera;
extern float cameraTargetX;
extern float cameraTargetY;
extern float cameraTargetZoom;
extern float cameraMoveSpeed;
extern bool isCameraMoving;

//----------------------------------------------------------------------------
// Layers: graphics/layers (prepareBackgroundSlot, clearLayers, ...)
//----------------------------------------------------------------------------
extern std::vector<TextureEngine> backgroundTextures;
extern std::vector<TextureEngine> characterTextures;

//----------------------------------------------------------------------------
// UI frame animation: graphics/effects (loadAnimationUI, unloadAnimationUI, ...)
//----------------------------------------------------------------------------
extern std::vector<Texture> framesUI;
extern bool playAnimation;
extern float frameDuration;
extern int currentFrame;
extern uint8_t animationAlpha;

//----------------------------------------------------------------------------
// Dialog box: dialogs/ (dialogbox: openDialog, the frame's dialogLogic,
// loadDialogImages, forgetDialogAnswer; dialogcontrol: closeDialogNow)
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
// textFont: graphics/scriptdraw (loadStartupTextFont, loadTextFont, ...).
extern Font textFont;
// music: audio/music.
extern Music music;
// videoFinished: graphics/playback (and its loop, graphics/videoloop), also from libVLC's event thread.
extern std::atomic<bool> videoFinished;

//----------------------------------------------------------------------------
// Start values
//----------------------------------------------------------------------------

// Sets every global above to its start value, the one it has when the
// program starts. What a global holds (textures, streams) is forgotten, not
// released: shutdown releases. L belongs to the script host (luaClose).
void resetEngineState();
