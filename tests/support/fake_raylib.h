// A recording stand-in for raylib, linked into the unit tests instead of the
// real library. It records draw calls with their arguments, returns scripted
// time, input and text measurements, and hands out texture ids while counting
// loads and releases, so a test can show that each texture is released once.
//
// Areas add the raylib functions they need in files of their own beside this
// one (fake_raylib_<area>.cpp), using the same State.
#pragma once

#include <raylib.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

// One recorded call: the function's name, its numeric arguments flattened in
// order (texture id first where a texture is passed), and its text, if any.
struct Call {
    std::string fn;
    std::vector<double> args;
    std::string text;
};

struct State {
    std::vector<Call> calls;

    // Clock and frames: GetFrameTime returns frameTime; EndDrawing advances
    // time by frameTime when advanceTimeOnEndDrawing is set.
    float frameTime = 1.0f / 60.0f;
    double time = 0.0;
    bool advanceTimeOnEndDrawing = false;
    int framesEnded = 0;

    // Input of the current frame. GetMouseDelta is mouse − previousMouse;
    // EndDrawing, which polls input in raylib, sets previousMouse to mouse.
    std::set<int> keysPressed, keysDown, mousePressed, mouseDown;
    Vector2 mouse = {0, 0};
    Vector2 previousMouse = {0, 0};
    float wheel = 0.0f; // GetMouseWheelMove
    bool shouldClose = false;
    // Gamepads (fake_raylib_gamepad.cpp): those connected, buttons held and
    // pressed this frame as {pad, button}, axes as {pad, axis} (0 when unset).
    std::set<int> padsConnected;
    std::set<std::pair<int, int>> padButtonsDown, padButtonsPressed;
    std::map<std::pair<int, int>, float> padAxes;

    // Window (the render size is the screen size: no high-DPI scaling).
    int screenWidth = 1280, screenHeight = 720;
    bool fullscreen = false;
    bool windowOpen = false;

    // Textures: sizes by path (default 100 x 100); paths in failLoads give id 0.
    std::map<std::string, Vector2> textureSizes;
    std::set<std::string> failLoads;
    unsigned nextTextureId = 1;
    std::set<unsigned> liveTextures;
    int textureLoads = 0, textureUnloads = 0;
    int badReleases = 0;                  // releases of an id that is not live
    std::vector<std::string> badReleaseLog;
    std::vector<unsigned char> lastUpload; // pixels of the last UpdateTexture (RGB and RGBA formats)

    // Fonts (each font owns one texture from the same pool).
    int fontLoads = 0, fontUnloads = 0;
    std::vector<int> lastCodepoints;      // code points passed to LoadFontEx
    int lastFontSize = 0;

    // Font files with glyphs, by path: the UTF-8 text of the characters the
    // file holds. LoadFont and LoadFontEx of such a path give a font with a
    // glyph table (the characters asked for that the file holds); other
    // paths give a font without glyph data, measured by the formula below.
    // LoadFileData reads these, and LoadFontData rasterizes from them. A
    // glyph is advance wide and fontSize high, advance = fontSize / 2, or
    // fontSize for CJK (U+2E80 and up); its pixels are all (code point & 0x7F) + 1.
    std::map<std::string, std::string> fontFiles;
    std::vector<std::vector<int>> fontDataRequests; // code points asked of LoadFontData, per call
    int fileReads = 0;
    std::vector<void *> fontAllocations;  // freed by reset()

    // Audio: live music streams and sounds by their fake buffer address.
    std::set<const void *> liveMusic, liveSounds, playingSounds;
    int musicLoads = 0, musicUnloads = 0, soundLoads = 0, soundUnloads = 0;
    // LoadMusicStreamFromMemory: the bytes of its last call, a stream whose
    // bytes are in failLoads does not load, and onMusicFromMemory runs first.
    std::string lastMusicBytes;
    std::function<void()> onMusicFromMemory;
    // An audio device is open, as on a player's machine; a test without one says so.
    bool audioOpen = true;

    // Text measurement: width = bytes × fontSize / 2 + (bytes − 1) × spacing,
    // height = fontSize, unless measure is set.
    std::function<Vector2(Font, const char *, float, float)> measure;
};

State &state();

// Clears every record and restores the defaults above.
void reset();

// The recorded calls with this name, in order.
std::vector<Call> callsNamed(const std::string &fn);
int countCalls(const std::string &fn);

// Records a call (used by the stand-in's own functions).
void record(const std::string &fn, std::vector<double> args, const std::string &text = {});

// Texture bookkeeping shared by every area.
Texture newTexture(int width, int height);
void releaseTextureId(unsigned id, const char *by);

// The id of the stand-in's built-in font texture (never released). Its
// glyphs are U+0020..U+00FF, 10 high, 6 wide, with no advance (as raylib's).
constexpr unsigned DEFAULT_FONT_TEXTURE_ID = 999999;

// Glyph advance of the stand-in's font files, in pixels at fontSize.
int glyphAdvance(int codepoint, int fontSize);

} // namespace fake
