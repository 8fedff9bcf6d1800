// graphics.scriptdraw: script textures and the text font.
#include "graphics/scriptdraw.h"

#include "system/abstraction.h"
#include "system/filecheck.h"
#include "variables/variables.h"

//----------------------------------------------------------------------------
// Image files
//----------------------------------------------------------------------------

namespace {

bool imageFileUsable(const char *path) { return fileUsable(checkImageFile(path), "Image", path); }

} // namespace

Texture loadImageTexture(const char *path) { return imageFileUsable(path) ? LoadTexture(path) : Texture{}; }

Image loadImageFile(const char *path) { return imageFileUsable(path) ? LoadImage(path) : Image{}; }

//----------------------------------------------------------------------------
// Script textures
//----------------------------------------------------------------------------

Texture loadScriptTexture(const char *path)
{
    Texture texture = trackTexture(loadImageTexture(path));
    if (texture.id != 0) SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    return texture;
}

void drawScriptTexture(const Texture &texture, Vector2 pos, float rotation, float factor, Color tint)
{
    if (texture.id == 0) return;
    DrawTextureEx(texture, pos, rotation, factor * scale, tint);
}

float scaledTextureWidth(const Texture &texture) { return static_cast<float>(texture.width) * scale; }

float scaledTextureHeight(const Texture &texture) { return static_cast<float>(texture.height) * scale; }

//----------------------------------------------------------------------------
// Text font
//----------------------------------------------------------------------------

std::array<int, FONT_CODEPOINT_COUNT> fontCodepoints()
{
    std::array<int, FONT_CODEPOINT_COUNT> codepoints = {};
    for (int i = 0; i < 95; i++) codepoints[i] = 32 + i;
    for (int j = 0; j < 255; j++) codepoints[96 + j] = 1024 + j;
    return codepoints;
}

int fontSizeForScale(float displayScale)
{
    int size = static_cast<int>(40.0f * displayScale);
    return size < 10 ? 10 : size;
}

bool textFontHeld() { return textFont.texture.id != 0 || textFont.glyphs != nullptr; }

bool fontFileUsable(const char *path) { return fileUsable(checkFontFile(path), "Font", path); }

Font loadFallbackFont(const char *path)
{
    // raylib's built-in font, as raylib gives for a font file it cannot load.
    return fontFileUsable(path) ? trackFont(LoadFont(path)) : GetFontDefault();
}

void loadTextFont(const char *path)
{
    std::array<int, FONT_CODEPOINT_COUNT> codepoints = fontCodepoints();
    Font loaded = fontFileUsable(path)
                      ? trackFont(LoadFontEx(path, fontSizeForScale(scale), codepoints.data(), FONT_CODEPOINT_COUNT))
                      : Font{};
    // The font replaced would otherwise stay allocated with nothing to reach it.
    releaseFont(textFont);
    textFont = loaded;
}

void unloadTextFont() { releaseFont(textFont); }

Font currentTextFont() { return textFont.texture.id != 0 ? textFont : GetFontDefault(); }

void drawTextInFont(const char *text, Vector2 pos, float fontSize, Color tint)
{
    DrawTextEx(currentTextFont(), text, pos, fontSize, 1.0f, tint);
}

Vector2 measureTextInFont(const char *text, float fontSize)
{
    return MeasureTextEx(currentTextFont(), text, fontSize, 1.0f);
}
