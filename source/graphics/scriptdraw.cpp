// graphics.scriptdraw: script textures and the text font.
#include "graphics/scriptdraw.h"

#include "graphics/fonttext.h"
#include "resources/resources.h"
#include "variables/variables.h"

//----------------------------------------------------------------------------
// Script textures
//----------------------------------------------------------------------------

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
    const float size = 40.0f * displayScale;
    // Also false for NaN: only a size within the bounds is converted.
    if (!(size < static_cast<float>(MAX_FONT_SIZE))) return MAX_FONT_SIZE;
    return size < 10.0f ? 10 : static_cast<int>(size);
}

Font loadStartupFont(const char *path)
{
    Font font = loadFontFile(path);
    // Its file also gives the glyphs a script's font lacks.
    setStartupFontFile(path);
    rememberFontFile(font, path);
    return font;
}

void loadTextFont(const char *path)
{
    std::array<int, FONT_CODEPOINT_COUNT> codepoints = fontCodepoints();
    Font loaded = loadFontFileEx(path, fontSizeForScale(scale), codepoints.data(), FONT_CODEPOINT_COUNT);
    // The font replaced would otherwise stay allocated with nothing to reach it.
    releaseFontGlyphs(textFont);
    releaseFont(textFont);
    textFont = loaded;
    rememberFontFile(textFont, path);
}

void loadStartupTextFont(const char *path) { textFont = loadStartupFont(path); }

void unloadTextFont()
{
    releaseFontGlyphs(textFont);
    releaseFont(textFont);
}

void releaseFontsAtShutdown()
{
    // Glyph pages first: they are the fonts', added as text needed them.
    releaseAllFontGlyphs();
    releaseFont(textFont);
}

Font currentTextFont() { return textFont.texture.id != 0 ? textFont : GetFontDefault(); }

void drawTextInFont(const char *text, Vector2 pos, float fontSize, Color tint)
{
    drawFontText(currentTextFont(), text, pos, fontSize, 1.0f, tint);
}

Vector2 measureTextInFont(const char *text, float fontSize)
{
    return measureFontText(currentTextFont(), text, fontSize, 1.0f);
}
