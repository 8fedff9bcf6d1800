// graphics.scriptdraw: the engine side of the scripts' own drawing.
//
// Textures a script loads for itself, and the text font: loading it,
// releasing it, drawing and measuring text in it. Sizes of textures and fonts
// follow the display scale; positions do not. Nothing here knows about Lua.
#pragma once

#include <raylib.h>

#include <array>

//----------------------------------------------------------------------------
// Script textures
//----------------------------------------------------------------------------

// Draws at pos with the factor times the display scale. A texture with id 0
// (never loaded, or already released) draws nothing.
void drawScriptTexture(const Texture &texture, Vector2 pos, float rotation, float factor, Color tint);

// The texture's size times the display scale, in single precision.
float scaledTextureWidth(const Texture &texture);
float scaledTextureHeight(const Texture &texture);

//----------------------------------------------------------------------------
// Text font
//----------------------------------------------------------------------------

constexpr int FONT_CODEPOINT_COUNT = 512;

// The code points a loaded text font holds: printable ASCII (32..126) in
// entries 0..94, U+0400..U+04FE in entries 96..350, zero elsewhere.
std::array<int, FONT_CODEPOINT_COUNT> fontCodepoints();

// The largest pixel size a text font is loaded at: raylib renders every glyph
// into one atlas image, which above about 560 pixels outgrows 8192 a side
// (128 MB), more than some GPUs take, and at the size of a huge display scale
// the glyph images alone take gigabytes.
constexpr int MAX_FONT_SIZE = 512;

// Pixel size of a loaded text font at a display scale: 40 × scale, at least
// 10 and at most MAX_FONT_SIZE.
int fontSizeForScale(float displayScale);

// The start-up font (LoadFont's default size and ASCII glyphs, or raylib's
// built-in font for a refused file); its file is also where glyphs that a
// script's font lacks are looked for next.
Font loadStartupFont(const char *path);

// Loads the font file at path as the text font, releasing the one it
// replaces. A refused file leaves no text font (raylib's built-in is used).
void loadTextFont(const char *path);

// The start-up font as the text font (see loadStartupFont).
void loadStartupTextFont(const char *path);

// Releases the text font and leaves textFont marked as holding none.
void unloadTextFont();

// At shutdown: every font's glyph pages, then the text font.
void releaseFontsAtShutdown();

// The font text is drawn and measured in: textFont, or raylib's built-in font
// while textFont holds none.
Font currentTextFont();

// Text in the current text font with letter spacing 1.
void drawTextInFont(const char *text, Vector2 pos, float fontSize, Color tint);
Vector2 measureTextInFont(const char *text, float fontSize);
