// variables: definitions and start values of the engine state.
#include "variables/variables.h"

const char *exitCodeName(int code)
{
    switch (code) {
    case EXIT_OK: return "EXIT_OK";
    case EXIT_FILE_NOT_FOUND: return "EXIT_FILE_NOT_FOUND";
    case EXIT_SCRIPT_ERROR: return "EXIT_SCRIPT_ERROR";
    default: return "EXIT_UNKNOWN";
    }
}

int currentGameState = GAME_STATE_MENU;
bool luaReload = true;
std::string luaExec;
lua_State *L = nullptr;
SystemSettings systemSettings;
bool closeRequested = false;

float baseWidth = NAN;
float baseHeight = NAN;
float scale = 1.0f;

Camera2D camera = {{0.0f, 0.0f}, {0.0f, 0.0f}, NAN, NAN};
Camera2D oldCamera = {{0.0f, 0.0f}, {0.0f, 0.0f}, NAN, NAN};
float cameraTargetX = 0.0f;
float cameraTargetY = 0.0f;
float cameraTargetZoom = 1.0f;
float cameraMoveSpeed = 5.0f;
bool isCameraMoving = false;

std::vector<TextureEngine> backgroundTextures;
std::vector<TextureEngine> characterTextures;

std::vector<Texture> framesUI;
bool playAnimation = false;
float frameDuration = 0.016f;
int currentFrame = 0;
uint8_t animationAlpha = 127;

bool showDialog = false;
std::vector<std::string> messageGlobal;
std::vector<std::string> choices;
float typingSpeed = 0.6f;
int selectedChoice = 0;
int choicePage = -1;
Texture dialogBackgroundTex = {};
Texture circle = {};

Font textFont = {};
Music music = {};
std::atomic<bool> videoFinished{false};
