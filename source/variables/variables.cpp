// variables: definitions and start values of the engine state.
#include "variables/variables.h"

// Names the three known exit codes; any other value, such as 1, maps to EXIT_UNKNOWN.
const char *exitCodeName(int code)
{
    switch (code) {
    case EXIT_OK: return "EXIT_OK";
    case EXIT_FILE_NOT_FOUND: return "EXIT_FILE_NOT_FOUND";
    case EXIT_SCRIPT_ERROR: return "EXIT_SCRIPT_ERROR";
    default: return "EXIT_UNKNOWN";
    }
}

// The globals get their start values from resetEngineState, run once when
// this file's globals are constructed (nothing reads them before main), so
// every start value is written once.
int currentGameState;
bool luaReload;
std::string luaExec;
lua_State *L = nullptr;
SystemSettings systemSettings;
bool closeRequested;

float baseWidth;
float baseHeight;
float scale;

Camera2D camera;
Camera2D oldCamera;
float cameraTargetX;
float cameraTargetY;
float cameraTargetZoom;
float cameraMoveSpeed;
bool isCameraMoving;

std::vector<TextureEngine> backgroundTextures;
std::vector<TextureEngine> characterTextures;

std::vector<Texture> framesUI;
bool playAnimation;
float frameDuration;
int currentFrame;
uint8_t animationAlpha;

bool showDialog;
std::vector<std::string> messageGlobal;
std::vector<std::string> choices;
float typingSpeed;
int selectedChoice;
int choicePage;
Texture dialogBackgroundTex;
Texture circle;

Font textFont;
Music music;
std::atomic<bool> videoFinished;

void resetEngineState()
{
    currentGameState = GAME_STATE_MENU;
    luaReload = true;
    luaExec.clear();
    systemSettings = SystemSettings{};
    closeRequested = false;

    // NaN until the settings set the design size, and any arithmetic with it stays NaN until then.
    baseWidth = NAN;
    baseHeight = NAN;
    scale = 1.0f;

    // Offset and target start at the origin; rotation and zoom start as NaN, like the design size.
    camera = Camera2D{{0.0f, 0.0f}, {0.0f, 0.0f}, NAN, NAN};
    oldCamera = camera;
    cameraTargetX = 0.0f;
    cameraTargetY = 0.0f;
    cameraTargetZoom = 1.0f;
    cameraMoveSpeed = 5.0f;
    isCameraMoving = false;

    backgroundTextures.clear();
    characterTextures.clear();

    framesUI.clear();
    playAnimation = false;
    frameDuration = 0.016f;
    currentFrame = 0;
    animationAlpha = 127;

    showDialog = false;
    messageGlobal.clear();
    choices.clear();
    typingSpeed = 0.6f;
    selectedChoice = 0;
    choicePage = -1;
    // Texture{} has id 0, the value the layer records use for no texture; the texture held before
    // is dropped, not unloaded.
    dialogBackgroundTex = Texture{};
    circle = Texture{};

    textFont = Font{};
    music = Music{};
    // An atomic store, since this flag is also written from another thread.
    videoFinished = false;
}

namespace {
// Defined after every global in this file, so in-file initialization order has the strings and
// vectors constructed before resetEngineState clears them. The plain globals are already zero from
// static initialization.
const bool startValuesSet = (resetEngineState(), true);
}
