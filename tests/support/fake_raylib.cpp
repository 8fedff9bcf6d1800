// The recording raylib stand-in: window, frame, drawing, textures, text, input, time.
#include "support/fake_raylib.h"

#include <rlgl.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" {
const char *raylib_version = RAYLIB_VERSION;
}

namespace fake {

State &state()
{
    static State s;
    return s;
}

void reset() { state() = State{}; }

std::vector<Call> callsNamed(const std::string &fn)
{
    std::vector<Call> out;
    for (const Call &c : state().calls)
        if (c.fn == fn) out.push_back(c);
    return out;
}

int countCalls(const std::string &fn) { return static_cast<int>(callsNamed(fn).size()); }

void record(const std::string &fn, std::vector<double> args, const std::string &text)
{
    state().calls.push_back(Call{fn, std::move(args), text});
}

Texture newTexture(int width, int height)
{
    State &s = state();
    Texture t = {};
    t.id = s.nextTextureId++;
    t.width = width;
    t.height = height;
    t.mipmaps = 1;
    t.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    s.liveTextures.insert(t.id);
    s.textureLoads++;
    return t;
}

void releaseTextureId(unsigned id, const char *by)
{
    State &s = state();
    if (id == 0 || id == DEFAULT_FONT_TEXTURE_ID) return;
    if (s.liveTextures.erase(id) == 0) {
        s.badReleases++;
        s.badReleaseLog.push_back(std::string(by) + " of id " + std::to_string(id));
        return;
    }
    s.textureUnloads++;
}

} // namespace fake

using fake::record;
using fake::state;

static std::vector<double> colorArgs(Color c) { return {double(c.r), double(c.g), double(c.b), double(c.a)}; }

extern "C" {

//------------------------------------------------------------------------------
// Window, frame and logging
//------------------------------------------------------------------------------
void SetTraceLogLevel(int logLevel) { record("SetTraceLogLevel", {double(logLevel)}); }
// The callback set last gets every TraceLog, from any thread, as in raylib.
static TraceLogCallback traceLogCallback = nullptr;
void TraceLog(int logLevel, const char *text, ...)
{
    if (traceLogCallback == nullptr || text == nullptr) return;
    va_list args;
    va_start(args, text);
    traceLogCallback(logLevel, text, args);
    va_end(args);
}
void SetTraceLogCallback(TraceLogCallback callback)
{
    record("SetTraceLogCallback", {});
    traceLogCallback = callback;
}
void InitWindow(int width, int height, const char *title)
{
    state().screenWidth = width;
    state().screenHeight = height;
    state().windowOpen = true;
    record("InitWindow", {double(width), double(height)}, title ? title : "");
}
void CloseWindow() { state().windowOpen = false; record("CloseWindow", {}); }
bool IsWindowReady() { return state().windowOpen; }
bool WindowShouldClose() { return state().shouldClose; }
void ToggleFullscreen() { state().fullscreen = !state().fullscreen; record("ToggleFullscreen", {}); }
bool IsWindowFullscreen() { return state().fullscreen; }
void SetWindowIcon(Image) { record("SetWindowIcon", {}); }
void SetTargetFPS(int fps) { record("SetTargetFPS", {double(fps)}); }
void SetExitKey(int key) { record("SetExitKey", {double(key)}); }
int GetScreenWidth() { return state().screenWidth; }
int GetScreenHeight() { return state().screenHeight; }
int GetRenderWidth() { return state().screenWidth; }
int GetRenderHeight() { return state().screenHeight; }
void BeginDrawing() { record("BeginDrawing", {}); }
void EndDrawing()
{
    fake::State &s = state();
    record("EndDrawing", {});
    s.framesEnded++;
    s.previousMouse = s.mouse;
    if (s.advanceTimeOnEndDrawing) s.time += s.frameTime;
}
void ClearBackground(Color color) { record("ClearBackground", colorArgs(color)); }
void BeginMode2D(Camera2D c)
{
    record("BeginMode2D", {c.offset.x, c.offset.y, c.target.x, c.target.y, c.rotation, c.zoom});
}
void EndMode2D() { record("EndMode2D", {}); }
float GetFrameTime() { return state().frameTime; }
double GetTime() { return state().time; }

//------------------------------------------------------------------------------
// Input
//------------------------------------------------------------------------------
bool IsKeyPressed(int key) { return state().keysPressed.count(key) > 0; }
bool IsKeyDown(int key) { return state().keysDown.count(key) > 0; }
bool IsMouseButtonPressed(int button) { return state().mousePressed.count(button) > 0; }
bool IsMouseButtonDown(int button) { return state().mouseDown.count(button) > 0; }
Vector2 GetMousePosition() { return state().mouse; }
Vector2 GetMouseDelta() { return {state().mouse.x - state().previousMouse.x, state().mouse.y - state().previousMouse.y}; }
int GetMouseX() { return int(state().mouse.x); }
int GetMouseY() { return int(state().mouse.y); }
bool CheckCollisionPointRec(Vector2 p, Rectangle r)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

//------------------------------------------------------------------------------
// Memory
//------------------------------------------------------------------------------
void *MemAlloc(unsigned int size) { return std::calloc(size, 1); }
void *MemRealloc(void *ptr, unsigned int size) { return std::realloc(ptr, size); }
void MemFree(void *ptr) { std::free(ptr); }

//------------------------------------------------------------------------------
// Images and textures
//------------------------------------------------------------------------------
Image LoadImage(const char *fileName)
{
    record("LoadImage", {}, fileName ? fileName : "");
    return Image{};
}
void UnloadImage(Image image)
{
    record("UnloadImage", {});
    std::free(image.data);
}
Texture2D LoadTextureFromImage(Image image)
{
    record("LoadTextureFromImage", {double(image.width), double(image.height)});
    if (image.data == nullptr) return Texture2D{};
    return fake::newTexture(image.width, image.height);
}
int GetPixelDataSize(int width, int height, int format)
{
    return format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 ? width * height * 4 : width * height;
}
void ImageResize(Image *image, int newWidth, int newHeight)
{
    record("ImageResize", {static_cast<double>(newWidth), static_cast<double>(newHeight)});
    image->width = newWidth;
    image->height = newHeight;
}

Texture2D LoadTexture(const char *fileName)
{
    fake::State &s = state();
    std::string path = fileName ? fileName : "";
    record("LoadTexture", {}, path);
    if (path.empty() || s.failLoads.count(path)) return Texture2D{};
    Vector2 size = {100, 100};
    auto found = s.textureSizes.find(path);
    if (found != s.textureSizes.end()) size = found->second;
    return fake::newTexture(int(size.x), int(size.y));
}
void UnloadTexture(Texture2D texture)
{
    record("UnloadTexture", {double(texture.id)});
    fake::releaseTextureId(texture.id, "UnloadTexture");
}
bool IsTextureValid(Texture2D texture) { return texture.id != 0 && state().liveTextures.count(texture.id) > 0; }
void SetTextureFilter(Texture2D texture, int filter) { record("SetTextureFilter", {double(texture.id), double(filter)}); }
void UpdateTexture(Texture2D texture, const void *pixels)
{
    record("UpdateTexture", {double(texture.id)});
    // Read the pixels as the driver would, so a sanitizer sees the access.
    int bytes = texture.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8     ? 3
                : texture.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 ? 4
                                                                      : 0;
    const unsigned char *p = static_cast<const unsigned char *>(pixels);
    if (p && bytes) state().lastUpload.assign(p, p + size_t(texture.width) * texture.height * bytes);
}

void DrawTextureEx(Texture2D t, Vector2 pos, float rotation, float scale, Color tint)
{
    std::vector<double> a = {double(t.id), pos.x, pos.y, rotation, scale};
    for (double c : colorArgs(tint)) a.push_back(c);
    record("DrawTextureEx", a);
}
void DrawTexturePro(Texture2D t, Rectangle src, Rectangle dst, Vector2 origin, float rotation, Color tint)
{
    std::vector<double> a = {double(t.id), src.x, src.y, src.width, src.height, dst.x, dst.y, dst.width, dst.height,
                             origin.x, origin.y, rotation};
    for (double c : colorArgs(tint)) a.push_back(c);
    record("DrawTexturePro", a);
}
void DrawTexture(Texture2D t, int x, int y, Color tint)
{
    std::vector<double> a = {double(t.id), double(x), double(y)};
    for (double c : colorArgs(tint)) a.push_back(c);
    record("DrawTexture", a);
}
void DrawRectangleRec(Rectangle r, Color color)
{
    std::vector<double> a = {r.x, r.y, r.width, r.height};
    for (double c : colorArgs(color)) a.push_back(c);
    record("DrawRectangleRec", a);
}

//------------------------------------------------------------------------------
// Fonts and text
//------------------------------------------------------------------------------
Font GetFontDefault()
{
    Font f = {};
    f.baseSize = 10;
    f.glyphCount = 95;
    f.texture.id = fake::DEFAULT_FONT_TEXTURE_ID;
    return f;
}
static Font fakeFont(const char *fileName, int fontSize)
{
    fake::State &s = state();
    std::string path = fileName ? fileName : "";
    if (path.empty() || s.failLoads.count(path)) return GetFontDefault();
    Font f = {};
    f.baseSize = fontSize;
    f.glyphCount = 95;
    f.texture = fake::newTexture(256, 256);
    s.fontLoads++;
    return f;
}
Font LoadFont(const char *fileName)
{
    record("LoadFont", {}, fileName ? fileName : "");
    return fakeFont(fileName, 32);
}
Font LoadFontEx(const char *fileName, int fontSize, const int *codepoints, int codepointCount)
{
    fake::State &s = state();
    record("LoadFontEx", {double(fontSize), double(codepointCount)}, fileName ? fileName : "");
    s.lastFontSize = fontSize;
    s.lastCodepoints.assign(codepoints, codepoints ? codepoints + codepointCount : codepoints);
    return fakeFont(fileName, fontSize);
}
void UnloadFont(Font font)
{
    record("UnloadFont", {double(font.texture.id)});
    if (font.texture.id == fake::DEFAULT_FONT_TEXTURE_ID) return;
    if (font.texture.id != 0) {
        state().fontUnloads++;
        fake::releaseTextureId(font.texture.id, "UnloadFont");
    }
}
bool IsFontValid(Font font) { return font.texture.id != 0; }
Vector2 MeasureTextEx(Font font, const char *text, float fontSize, float spacing)
{
    fake::State &s = state();
    if (s.measure) return s.measure(font, text, fontSize, spacing);
    size_t n = text ? std::strlen(text) : 0;
    float width = n == 0 ? 0.0f : float(n) * fontSize / 2.0f + float(n - 1) * spacing;
    return Vector2{width, fontSize};
}
void DrawTextEx(Font font, const char *text, Vector2 pos, float fontSize, float spacing, Color tint)
{
    std::vector<double> a = {double(font.texture.id), pos.x, pos.y, fontSize, spacing};
    for (double c : colorArgs(tint)) a.push_back(c);
    record("DrawTextEx", a, text ? text : "");
}

//------------------------------------------------------------------------------
// Audio device
//------------------------------------------------------------------------------
void InitAudioDevice() { state().audioOpen = true; record("InitAudioDevice", {}); }
void CloseAudioDevice() { state().audioOpen = false; record("CloseAudioDevice", {}); }
bool IsAudioDeviceReady() { return state().audioOpen; }

} // extern "C"

//------------------------------------------------------------------------------
// rlgl
//------------------------------------------------------------------------------
extern "C" unsigned int rlLoadTexture(const void *, int width, int height, int format, int)
{
    Texture t = fake::newTexture(width, height);
    record("rlLoadTexture", {double(t.id), double(width), double(height), double(format)});
    return t.id;
}
