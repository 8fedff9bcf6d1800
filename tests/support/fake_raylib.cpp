// The recording raylib stand-in: window, frame, drawing, textures, text, input, time.
#include "support/fake_raylib.h"

#include <rlgl.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" {
// raylib_version is exported with C linkage under raylib's own symbol name and takes its text from
// the RAYLIB_VERSION macro of the included raylib header.
const char *raylib_version = RAYLIB_VERSION;
}

namespace fake {

// A function-local static gives one State per process, built on first use. Every area file reaches
// the same records through it, whatever order the translation units initialize in.
State &state()
{
    static State s;
    return s;
}

// The font tables are freed first because assigning a fresh State drops fontAllocations, the only
// list of those pointers. traceLogCallback is a file static outside State, so it survives a reset.
void reset()
{
    for (void *p : state().fontAllocations) std::free(p);
    state() = State{};
}

// Returns copies in recording order by a linear scan. A name never recorded gives an empty vector.
std::vector<Call> callsNamed(const std::string &fn)
{
    std::vector<Call> out;
    for (const Call &c : state().calls)
        if (c.fn == fn) out.push_back(c);
    return out;
}

// Builds the filtered copy just to count it, so the cost grows with the whole call log.
int countCalls(const std::string &fn) { return static_cast<int>(callsNamed(fn).size()); }

void record(const std::string &fn, std::vector<double> args, const std::string &text)
{
    state().calls.push_back(Call{fn, std::move(args), text});
}

// Ids come from a counter that starts at 1 and is never reused within one State; after reset() the
// first texture is id 1 again. Each new id joins liveTextures and counts as a load. The format is
// fixed at RGBA8, which UpdateTexture reads to size its copy.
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

// Id 0 (a failed load) and the default font's id are ignored without counting anything. An id not
// in liveTextures, because it was released already or never loaded, is counted as bad and logged
// with the caller, for example "UnloadTexture of id 3". Such an id does not count as an unload, so
// textureUnloads counts only first releases.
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

// Flattens a colour as r, g, b, a. Every drawing call appends these four after its own numbers.
static std::vector<double> colorArgs(Color c) { return {double(c.r), double(c.g), double(c.b), double(c.a)}; }

namespace fake {

// Example: at fontSize 32, 'A' (0x41) advances 16 and a code point at or above 0x2E80 advances 32.
// Odd sizes round down, so size 15 gives 7 for 'A'.
int glyphAdvance(int codepoint, int fontSize) { return codepoint >= 0x2E80 ? fontSize : fontSize / 2; }

// The code points of a stand-in font file's text.
std::vector<int> fileCodepoints(const std::string &text)
{
    std::vector<int> out;
    // Steps at least one byte each time, so the loop always ends. A stray byte decodes as 0x3F and
    // consumes one byte; "é" (C3 A9) yields the single code point 0xE9.
    for (size_t i = 0; i < text.size();) {
        int n = 0;
        int cp = GetCodepointNext(text.c_str() + i, &n);
        out.push_back(cp);
        i += size_t(n > 0 ? n : 1);
    }
    return out;
}

// Linear membership test. A character repeated in the file text changes nothing.
static bool fileHas(const std::vector<int> &held, int cp)
{
    for (int h : held)
        if (h == cp) return true;
    return false;
}

// Registers a calloc'd glyph or rectangle table so reset() can free it when a test never unloads
// the font. The pointer is returned unchanged so the call can wrap the allocation.
static void *keep(void *p)
{
    state().fontAllocations.push_back(p);
    return p;
}

// Frees p only if keep registered it, removing that one entry. Null, or the static tables of the
// default font, are left alone, so unloading such a font frees nothing.
static void forget(void *p)
{
    auto &all = state().fontAllocations;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == p) {
            all.erase(all.begin() + long(i));
            std::free(p);
            return;
        }
}

} // namespace fake

extern "C" {

//------------------------------------------------------------------------------
// Window, frame and logging
//------------------------------------------------------------------------------
void SetTraceLogLevel(int logLevel) { record("SetTraceLogLevel", {double(logLevel)}); }
// The callback set last gets every TraceLog, from any thread, as in raylib.
static TraceLogCallback traceLogCallback = nullptr;
// The va_list is handed to the callback unformatted. Without a callback the message is dropped,
// and TraceLog records no Call in either case.
void TraceLog(int logLevel, const char *text, ...)
{
    if (traceLogCallback == nullptr || text == nullptr) return;
    va_list args;
    va_start(args, text);
    traceLogCallback(logLevel, text, args);
    va_end(args);
}
// Only the fact of the call is recorded; the callback pointer is not.
void SetTraceLogCallback(TraceLogCallback callback)
{
    record("SetTraceLogCallback", {});
    traceLogCallback = callback;
}
// Sets the size that the screen and render getters return. A null title is recorded as empty text.
void InitWindow(int width, int height, const char *title)
{
    state().screenWidth = width;
    state().screenHeight = height;
    state().windowOpen = true;
    record("InitWindow", {double(width), double(height)}, title ? title : "");
}
// Leaves the screen size as it was.
void CloseWindow() { state().windowOpen = false; record("CloseWindow", {}); }
bool IsWindowReady() { return state().windowOpen; }
// shouldClose changes only when a test sets it.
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
// Copying mouse into previousMouse makes GetMouseDelta zero until the test moves the mouse again.
// The key and button sets are not cleared here. With advanceTimeOnEndDrawing and the default
// frameTime of 1/60, three frames move time to about 0.05.
void EndDrawing()
{
    fake::State &s = state();
    record("EndDrawing", {});
    s.framesEnded++;
    s.previousMouse = s.mouse;
    if (s.advanceTimeOnEndDrawing) s.time += s.frameTime;
}
void ClearBackground(Color color) { record("ClearBackground", colorArgs(color)); }
// The camera is recorded as offset x, y, target x, y, rotation, zoom.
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
// Down and pressed are separate sets, so a key only in keysPressed reads as pressed but not down.
bool IsKeyDown(int key) { return state().keysDown.count(key) > 0; }
bool IsMouseButtonPressed(int button) { return state().mousePressed.count(button) > 0; }
bool IsMouseButtonDown(int button) { return state().mouseDown.count(button) > 0; }
Vector2 GetMousePosition() { return state().mouse; }
float GetMouseWheelMove() { return state().wheel; }
// Example: mouse (110, 50) with previousMouse (100, 50) gives (10, 0).
Vector2 GetMouseDelta() { return {state().mouse.x - state().previousMouse.x, state().mouse.y - state().previousMouse.y}; }
// Truncates toward zero, so 12.9 gives 12 and -0.5 gives 0.
int GetMouseX() { return int(state().mouse.x); }
int GetMouseY() { return int(state().mouse.y); }
// Half-open: the left and top edges are inside, the right and bottom edges outside. For x 10,
// width 20, x 10 hits and x 30 misses.
bool CheckCollisionPointRec(Vector2 p, Rectangle r)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

//------------------------------------------------------------------------------
// Memory
//------------------------------------------------------------------------------
void *MemAlloc(unsigned int size) { return std::calloc(size, 1); }
// These use the C heap, the same heap that UnloadImage and UnloadFileData free into.
void *MemRealloc(void *ptr, unsigned int size) { return std::realloc(ptr, size); }
void MemFree(void *ptr) { std::free(ptr); }

//------------------------------------------------------------------------------
// Images and textures
//------------------------------------------------------------------------------
void SetLoadFileDataCallback(LoadFileDataCallback) {}
// Always returns an Image with null data. LoadTextureFromImage therefore turns it into id 0 and
// consumes no id.
Image LoadImageFromMemory(const char *fileType, const unsigned char *, int dataSize)
{
    record("LoadImageFromMemory", {double(dataSize)}, fileType ? fileType : "");
    return Image{};
}
// Returns a pointer to the last dot, so "a/b.png" gives ".png". A name with no dot, or one whose
// only dot is its first character such as ".hidden", gives null.
const char *GetFileExtension(const char *fileName)
{
    const char *dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    return dot == nullptr || dot == fileName ? nullptr : dot;
}
// Records the path only and returns an Image with null data.
Image LoadImage(const char *fileName)
{
    record("LoadImage", {}, fileName ? fileName : "");
    return Image{};
}
// Frees with std::free, so the data must come from the C heap, as LoadImageFromScreen and
// ImageCopy allocate it.
void UnloadImage(Image image)
{
    record("UnloadImage", {});
    std::free(image.data);
}
// The requested size is recorded even when no texture results; only an image with data gets an id.
Texture2D LoadTextureFromImage(Image image)
{
    record("LoadTextureFromImage", {double(image.width), double(image.height)});
    if (image.data == nullptr) return Texture2D{};
    return fake::newTexture(image.width, image.height);
}
// Only RGBA8 counts 4 bytes per pixel; any other format counts one, so 10 x 10 gives 400 or 100.
int GetPixelDataSize(int width, int height, int format)
{
    return format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 ? width * height * 4 : width * height;
}
// Changes the dimensions only; the pixel data is untouched.
void ImageResize(Image *image, int newWidth, int newHeight)
{
    record("ImageResize", {static_cast<double>(newWidth), static_cast<double>(newHeight)});
    image->width = newWidth;
    image->height = newHeight;
}

// The call is recorded before the checks, so failed loads show in the log. An empty path or one in
// failLoads gives a zero texture with no id used and no load counted. The size comes from
// textureSizes, else 100 x 100, truncated to int.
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
// Recorded for any id, including 0, the default font's id or one released already;
// releaseTextureId decides what counts.
void UnloadTexture(Texture2D texture)
{
    record("UnloadTexture", {double(texture.id)});
    fake::releaseTextureId(texture.id, "UnloadTexture");
}
// A released id reads as invalid. The default font's texture is never in liveTextures, so it reads
// as invalid here too.
bool IsTextureValid(Texture2D texture) { return texture.id != 0 && state().liveTextures.count(texture.id) > 0; }
void SetTextureFilter(Texture2D texture, int filter) { record("SetTextureFilter", {double(texture.id), double(filter)}); }
// Copies width × height × 2 bytes with fractional sizes truncated, so an 8 x 4 rectangle copies 64
// bytes.
void UpdateTextureRec(Texture2D texture, Rectangle r, const void *pixels)
{
    record("UpdateTextureRec", {double(texture.id), r.x, r.y, r.width, r.height});
    // Grey and alpha pairs, as the font atlas holds them.
    const unsigned char *p = static_cast<const unsigned char *>(pixels);
    state().lastUpload.assign(p, p + size_t(r.width) * size_t(r.height) * 2);
}
// Only RGB and RGBA are copied. Null pixels or another format leave lastUpload as it was; 100 x
// 100 RGBA copies 40000 bytes.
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
// Records 16 numbers: id, source x, y, w, h, destination x, y, w, h, origin x, y, rotation, then
// the colour.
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
// The integer arguments are widened to doubles; DrawRectangleRec keeps its fractional floats.
void DrawRectangle(int x, int y, int width, int height, Color color)
{
    std::vector<double> a = {double(x), double(y), double(width), double(height)};
    for (double c : colorArgs(color)) a.push_back(c);
    record("DrawRectangle", a);
}
void BeginScissorMode(int x, int y, int width, int height) { record("BeginScissorMode", {double(x), double(y), double(width), double(height)}); }
void EndScissorMode() { record("EndScissorMode", {}); }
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
    // The arrays are static so the pointers in the returned Font stay valid after the call and are
    // shared by every copy. Each call refills them with the same values.
    static GlyphInfo glyphs[224];
    static Rectangle recs[224];
    for (int i = 0; i < 224; ++i) {
        glyphs[i] = GlyphInfo{32 + i, 0, 0, 0, Image{}};
        // Lays the glyphs out 32 to a row, cells 7 apart across and 11 down. Index 33 ('A')
        // therefore sits at (7, 11).
        recs[i] = Rectangle{float((i % 32) * 7), float((i / 32) * 11), 6, 10};
    }
    Font f = {};
    f.baseSize = 10;
    f.glyphCount = 224;
    f.glyphs = glyphs;
    f.recs = recs;
    // Only the id is set on the texture; its width and height stay zero.
    f.texture.id = fake::DEFAULT_FONT_TEXTURE_ID;
    return f;
}


// An empty or failing path falls back to the default font, with no texture id used and no font
// load counted. A path without a fontFiles entry gets 95 glyphs but null glyph and rectangle
// tables. A path with an entry gets a table of the requested code points the file holds, in
// request order.
static Font fakeFont(const char *fileName, int fontSize, const int *codepoints, int codepointCount)
{
    fake::State &s = state();
    std::string path = fileName ? fileName : "";
    if (path.empty() || s.failLoads.count(path)) return GetFontDefault();
    Font f = {};
    f.baseSize = fontSize;
    f.glyphCount = 95;
    f.texture = fake::newTexture(256, 256);
    s.fontLoads++;
    auto file = s.fontFiles.find(path);
    if (file != s.fontFiles.end()) {
        std::vector<int> held = fake::fileCodepoints(file->second);
        std::vector<int> table;
        // With null codepoints the loop runs over 32 to 126, whatever codepointCount says.
        // Example: file text "AB" gives the table [65, 66].
        for (int i = 0; i < (codepoints ? codepointCount : 95); ++i) {
            int cp = codepoints ? codepoints[i] : 32 + i;
            if (fake::fileHas(held, cp)) table.push_back(cp);
        }
        f.glyphCount = int(table.size());
        f.glyphPadding = 4;
        // Allocates one zeroed spare entry, so even an empty table is a real allocation that keep
        // can register.
        f.glyphs = static_cast<GlyphInfo *>(fake::keep(std::calloc(table.size() + 1, sizeof(GlyphInfo))));
        f.recs = static_cast<Rectangle *>(fake::keep(std::calloc(table.size() + 1, sizeof(Rectangle))));
        for (size_t i = 0; i < table.size(); ++i) {
            int advance = fake::glyphAdvance(table[i], fontSize);
            f.glyphs[i].value = table[i];
            f.glyphs[i].advanceX = advance;
            // Cells sit 64 apart, 16 to a row, so entry 17 lies at (64, 64), advance wide and
            // fontSize high.
            f.recs[i] = Rectangle{float((i % 16) * 64), float((i / 16) * 64), float(advance), float(fontSize)};
        }
    }
    return f;
}
// Uses size 32 and the printable ASCII range. lastFontSize and lastCodepoints are left untouched.
Font LoadFont(const char *fileName)
{
    record("LoadFont", {}, fileName ? fileName : "");
    return fakeFont(fileName, 32, nullptr, 95);
}
Font LoadFontEx(const char *fileName, int fontSize, const int *codepoints, int codepointCount)
{
    fake::State &s = state();
    record("LoadFontEx", {double(fontSize), double(codepointCount)}, fileName ? fileName : "");
    s.lastFontSize = fontSize;
    // Null codepoints assigns an empty range, which clears lastCodepoints.
    s.lastCodepoints.assign(codepoints, codepoints ? codepoints + codepointCount : codepoints);
    return fakeFont(fileName, fontSize, codepoints, codepointCount);
}
// The default font returns before any counting. The tables go through forget, so only allocations
// made by keep are freed.
void UnloadFont(Font font)
{
    record("UnloadFont", {double(font.texture.id)});
    if (font.texture.id == fake::DEFAULT_FONT_TEXTURE_ID) return;
    if (font.texture.id != 0) {
        state().fontUnloads++;
        fake::releaseTextureId(font.texture.id, "UnloadFont");
    }
    fake::forget(font.glyphs);
    fake::forget(font.recs);
}
// *dataSize is zeroed first so every failure reports size 0. A missing or empty entry gives null
// without counting a read. The caller owns the copy, which has no terminator, and frees it with
// UnloadFileData.
unsigned char *LoadFileData(const char *fileName, int *dataSize)
{
    fake::State &s = state();
    *dataSize = 0;
    auto file = s.fontFiles.find(fileName ? fileName : "");
    record("LoadFileData", {}, fileName ? fileName : "");
    if (file == s.fontFiles.end() || file->second.empty()) return nullptr;
    s.fileReads++;
    auto *data = static_cast<unsigned char *>(std::malloc(file->second.size()));
    std::memcpy(data, file->second.data(), file->second.size());
    *dataSize = int(file->second.size());
    return data;
}
void UnloadFileData(unsigned char *data) { std::free(data); }
// Reads fileData as UTF-8 text and logs the requested code points. Glyphs are returned for those
// the text holds, in request order, and the unnamed font-type argument is ignored. Example: 'A' at
// size 20 gives a 10 x 20 greyscale image filled with 66. An extra zeroed entry follows the last
// glyph.
GlyphInfo *LoadFontData(const unsigned char *fileData, int dataSize, int fontSize, const int *codepoints,
                        int codepointCount, int, int *glyphCount)
{
    fake::State &s = state();
    std::vector<int> held = fake::fileCodepoints(std::string(reinterpret_cast<const char *>(fileData), size_t(dataSize)));
    s.fontDataRequests.emplace_back(codepoints, codepoints + codepointCount);
    std::vector<int> found;
    for (int i = 0; i < codepointCount; ++i)
        if (fake::fileHas(held, codepoints[i])) found.push_back(codepoints[i]);
    auto *glyphs = static_cast<GlyphInfo *>(std::calloc(found.size() + 1, sizeof(GlyphInfo)));
    for (size_t i = 0; i < found.size(); ++i) {
        int advance = fake::glyphAdvance(found[i], fontSize);
        GlyphInfo &g = glyphs[i];
        g.value = found[i];
        g.advanceX = advance;
        g.offsetY = 1;
        g.image.width = advance;
        g.image.height = fontSize;
        g.image.mipmaps = 1;
        g.image.format = PIXELFORMAT_UNCOMPRESSED_GRAYSCALE;
        g.image.data = std::malloc(size_t(advance) * size_t(fontSize));
        std::memset(g.image.data, (found[i] & 0x7F) + 1, size_t(advance) * size_t(fontSize));
    }
    *glyphCount = int(found.size());
    return glyphs;
}
// A null array is accepted. glyphCount must be the count LoadFontData reported, or some images are
// left unfreed.
void UnloadFontData(GlyphInfo *glyphs, int glyphCount)
{
    if (!glyphs) return;
    for (int i = 0; i < glyphCount; ++i) std::free(glyphs[i].image.data);
    std::free(glyphs);
}
// Tries the four-byte form first, then three, then two. Because && stops early, no byte after a
// terminator is read. Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9 with size 2. An ASCII byte
// returns as itself; any other lone byte returns 0x3F.
int GetCodepointNext(const char *text, int *codepointSize)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    *codepointSize = 1;
    if ((p[0] & 0xF8) == 0xF0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80) {
        *codepointSize = 4;
        return ((p[0] & 7) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
    if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        *codepointSize = 3;
        return ((p[0] & 0xF) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
        *codepointSize = 2;
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    }
    return (p[0] & 0x80) == 0 ? p[0] : 0x3F;
}
// Checks only for a nonzero id, so the default font counts as valid here even though
// IsTextureValid rejects its texture.
bool IsFontValid(Font font) { return font.texture.id != 0; }
// A test's measure hook replaces the formula. The formula counts bytes rather than code points and
// ignores the font: "abc" at size 20 with spacing 2 gives 3 × 10 + 2 × 2 = 34 wide, 20 high.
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
// audioOpen starts true in State, so only these calls change it.
void CloseAudioDevice() { state().audioOpen = false; record("CloseAudioDevice", {}); }
bool IsAudioDeviceReady() { return state().audioOpen; }

} // extern "C"

//------------------------------------------------------------------------------
// rlgl
//------------------------------------------------------------------------------
extern "C" const char *rlGetPixelFormatName(unsigned int format);
// With raylib's line about the new texture.
extern "C" unsigned int rlLoadTexture(const void *, int width, int height, int format, int mipmaps)
{
    // Uses newTexture, so the id is live and counts as a load; the pixel data is ignored.
    Texture t = fake::newTexture(width, height);
    record("rlLoadTexture", {double(t.id), double(width), double(height), double(format)});
    // Goes through TraceLog, so the line reaches only a callback set by SetTraceLogCallback.
    TraceLog(LOG_INFO, "TEXTURE: [ID %i] Texture loaded successfully (%ix%i | %s | %i mipmaps)", int(t.id), width,
             height, rlGetPixelFormatName(unsigned(format)), mipmaps);
    return t.id;
}
extern "C" void rlDrawRenderBatchActive() { record("rlDrawRenderBatchActive", {}); }
// Returns 0, an id that releaseTextureId ignores.
extern "C" unsigned int rlGetTextureIdDefault() { return 0; }
// Only the two uncompressed formats have names; everything else reads "UNKNOWN".
extern "C" const char *rlGetPixelFormatName(unsigned int format)
{
    switch (format) {
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8: return "R8G8B8";
    case PIXELFORMAT_UNCOMPRESSED_R8G8B8A8: return "R8G8B8A8";
    default: return "UNKNOWN";
    }
}
