// graphics.scriptdraw: the engine side of the scripts' own drawing.
//
// Image files checked before raylib reads them; textures a script loads for
// itself, and the text font: loading it, releasing
// it, drawing and measuring text in it. Sizes of textures and fonts follow the
// display scale; positions do not. Nothing here knows about Lua.
#pragma once

#include <raylib.h>

#include <array>

//----------------------------------------------------------------------------
// Image files
//----------------------------------------------------------------------------

// LoadTexture and LoadImage for every image the engine loads. A file raylib
// would read past the end of (a DDS image cut short) is logged with the
// reason and gives the empty texture or image, as a file raylib cannot load.
Texture loadImageTexture(const char *path);
Image loadImageFile(const char *path);

//----------------------------------------------------------------------------
// Script textures
//----------------------------------------------------------------------------

// Loads an image file as a texture with bilinear filtering. A file that cannot
// be loaded gives the empty texture (id 0).
Texture loadScriptTexture(const char *path);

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

// Pixel size of a loaded text font at a display scale: 40 × scale, at least 10.
int fontSizeForScale(float displayScale);

// True while textFont holds a font (not marked all zero).
bool textFontHeld();

// Whether raylib may read the font file at path. A file it would read past
// the end of (cut short, or not a font at all) is logged with the reason and
// refused; a missing or unreadable one is left to raylib, which warns.
bool fontFileUsable(const char *path);

// The start-up font (LoadFont's default size and ASCII glyphs), or raylib's
// built-in font for a file that fontFileUsable refuses.
Font loadFallbackFont(const char *path);

// Loads the font file at path as the text font, releasing the one it
// replaces. A refused file leaves no text font (raylib's built-in is used).
void loadTextFont(const char *path);

// Releases the text font and leaves textFont marked as holding none.
void unloadTextFont();

// The font text is drawn and measured in: textFont, or raylib's built-in font
// while textFont holds none.
Font currentTextFont();

// Text in the current text font with letter spacing 1.
void drawTextInFont(const char *text, Vector2 pos, float fontSize, Color tint);
Vector2 measureTextInFont(const char *text, float fontSize);
