// graphics.fonttext: text in the engine's fonts, in whatever script the fonts
// cover.
//
// A font keeps the glyphs raylib made when it was loaded, untouched, so text
// those glyphs cover measures and draws exactly as raylib does it. A code
// point the font lacks is looked for when text first needs it, all of a text's
// new code points in one batch: rasterized at the font's size from the font's
// own file, else from the start-up font's file, and put on glyph pages of the
// font's own; else raylib's built-in font lends its glyph; else the font's
// "?" stands in, as raylib shows it.
//
// Text whose glyphs all come from the font's own table goes to raylib's
// MeasureTextEx and DrawTextEx as it always did, except that text longer than
// a long word (64 bytes) is measured here. Other text is measured and drawn here
// glyph by glyph with raylib's own arithmetic, finding glyphs through a
// code-point index instead of raylib's search of the whole table.
#pragma once

#include <raylib.h>

// Glyph pages of one font: at most this many of this side, 4096 × 4096
// pixels in all. Past that a font's new code points fall back to the built-in
// font or "?", with one log line.
constexpr int GLYPH_PAGE_SIZE = 1024;
constexpr int GLYPH_PAGES_PER_FONT = 16;

// The file a font was loaded from; its glyphs on demand come from there. Only
// TrueType and OpenType files (.ttf, .otf) can give more glyphs.
void rememberFontFile(const Font &font, const char *path);

// The start-up font's file, the second place a missing glyph is looked for.
void setStartupFontFile(const char *path);

// Releases the glyph pages added to a font and forgets its index. Called
// before the font itself is released.
void releaseFontGlyphs(const Font &font);

// Releases the glyph pages of every font (at shutdown).
void releaseAllFontGlyphs();

// Forgets every font's record and the start-up font's file, releasing
// nothing (a new run's start values).
void resetFontText();

// Adds, in one batch, the glyphs text needs that the font lacks.
void prepareFontText(Font font, const char *text);

// MeasureTextEx and DrawTextEx with glyphs on demand: the same sizes and
// pixels for text the font's own glyphs cover.
Vector2 measureFontText(Font font, const char *text, float fontSize, float spacing);
void drawFontText(Font font, const char *text, Vector2 position, float fontSize, float spacing, Color tint);

// What a code point shows in the font, after glyphs on demand: FONT_GLYPH_OWN
// (the font's own table), FONT_GLYPH_ADDED (a page of the font's), FONT_GLYPH_BUILTIN
// (lent by raylib's built-in font) or FONT_GLYPH_NONE (drawn as "?"). For tests.
enum FontGlyphSource { FONT_GLYPH_OWN, FONT_GLYPH_ADDED, FONT_GLYPH_BUILTIN, FONT_GLYPH_NONE };
FontGlyphSource fontGlyphSource(Font font, int codepoint);

// Index of the glyph the font's own table shows for a code point, as
// raylib's GetGlyphIndex finds it (its "?" or glyph 0 when absent). For tests.
int fontTableIndex(Font font, int codepoint);

// The pages added to a font so far.
int fontGlyphPageCount(const Font &font);
