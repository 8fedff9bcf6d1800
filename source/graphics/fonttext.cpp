// graphics.fonttext: glyphs on demand, fallback fonts and the code-point index.
//
// Each font the engine draws with gets a record, made the first time text is
// measured or drawn in it: a copy of where its own glyphs lie, an index from
// code point to glyph, and the pages its added glyphs are packed on. The
// measuring and drawing loops copy raylib's MeasureTextEx, DrawTextEx and
// DrawTextCodepoint step for step (float for float), so a text measures and
// draws the same whichever of the two paths it takes.
#include "graphics/fonttext.h"

#include "resources/filecheck.h"
#include "resources/resources.h"
#include "system/abstraction.h"
#include "system/utf8.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// raylib's gap between the lines of a text holding line feeds (its default;
// the engine never changes it).
constexpr float TEXT_LINE_SPACING = 2.0f;

// Texts longer than this are measured through the code-point index even when
// the font's own table covers them.
constexpr size_t indexedMeasureBytes = 64;

// Transparent pixels around each added glyph, as raylib packs its own atlas.
constexpr int ADDED_GLYPH_PADDING = 4;

// Index values besides a glyph's position in the record's places.
constexpr int32_t SLOT_UNKNOWN = -1; // never looked for
constexpr int32_t SLOT_NONE = -2;    // no glyph anywhere: the font's "?"
constexpr int32_t SLOT_PENDING = -3; // being looked for in this batch

// Where one glyph's picture lies and how it moves the pen.
struct GlyphPlace {
    Texture texture = {};
    Rectangle rec = {};  // the picture without its padding
    int padding = 0;
    int offsetX = 0, offsetY = 0, advanceX = 0;
    int baseSize = 0;    // the pixel size the picture was made at
    bool lent = false;   // raylib's built-in font's
};

struct FontGlyphs {
    unsigned textureId = 0;
    const GlyphInfo *glyphData = nullptr; // the font's own table, to tell fonts apart
    int baseSize = 0;
    int tableCount = 0;                   // places[0 .. tableCount) are the font's own glyphs
    int32_t questionSlot = 0;             // what raylib shows for a code point it lacks
    bool builtin = false;                 // raylib's built-in font: gets no pages
    bool asciiOwn = false;                // its table holds every printable ASCII character
    std::string path;
    bool fileRead = false;
    std::vector<unsigned char> file;
    std::vector<GlyphPlace> places;
    std::vector<int32_t> bmp;             // code points below 0x10000
    std::unordered_map<int, int32_t> astral;
    std::vector<Texture> pages;
    int penX = 0, penY = 0, rowHeight = 0; // shelf packing on the last page
    bool full = false;
};

std::map<unsigned, FontGlyphs> fontRecords;
// The file each font was loaded from, by atlas texture; kept apart from the
// records so that a record made later (after running out of memory while
// making it) still finds its file.
std::map<unsigned, std::string> fontPaths;
FontGlyphs *lastRecord = nullptr; // the record recordOf found last, asked for again word after word
std::string startupPath;
bool startupRead = false;
std::vector<unsigned char> startupFile;

//----------------------------------------------------------------------------
// Text and code points
//----------------------------------------------------------------------------

// Code points worth a glyph of their own: no control characters (their width
// stays the "?" raylib gives them), no surrogates, nothing past Unicode.
bool wantsGlyph(int cp)
{
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp <= 0x10FFFF;
}

int32_t *slotOf(FontGlyphs &f, int cp)
{
    if (cp >= 0 && cp < 0x10000) return &f.bmp[static_cast<size_t>(cp)];
    if (cp > 0x10FFFF || cp < 0) {
        // Not worth an index entry each (4-byte sequences reach 0x1FFFFF).
        static int32_t none;
        auto it = f.astral.find(cp);
        if (it != f.astral.end()) return &it->second;
        none = SLOT_NONE;
        return &none;
    }
    return &f.astral.try_emplace(cp, SLOT_UNKNOWN).first->second;
}

const GlyphPlace &placeOf(FontGlyphs &f, int cp)
{
    const int32_t slot = *slotOf(f, cp);
    return f.places[static_cast<size_t>(slot >= 0 ? slot : f.questionSlot)];
}

//----------------------------------------------------------------------------
// Records
//----------------------------------------------------------------------------

void forgetRecords()
{
    fontRecords.clear();
    fontPaths.clear();
    lastRecord = nullptr;
}

void releasePages(FontGlyphs &f)
{
    for (Texture &page : f.pages) releaseTexture(page);
    f.pages.clear();
}

// Where glyph i of a font's own table lies on its atlas.
GlyphPlace tablePlace(const Font &font, int i)
{
    GlyphPlace place;
    place.texture = font.texture;
    place.rec = font.recs[i];
    place.padding = font.glyphPadding;
    place.offsetX = font.glyphs[i].offsetX;
    place.offsetY = font.glyphs[i].offsetY;
    place.advanceX = font.glyphs[i].advanceX;
    place.baseSize = font.baseSize;
    return place;
}

bool hasGlyphData(const Font &font)
{
    return font.texture.id != 0 && font.glyphs != nullptr && font.recs != nullptr && font.glyphCount > 0 &&
           font.baseSize > 0;
}

FontGlyphs *recordOf(const Font &font)
{
    if (!hasGlyphData(font)) return nullptr;
    if (lastRecord != nullptr && lastRecord->textureId == font.texture.id && lastRecord->glyphData == font.glyphs)
        return lastRecord;
    auto it = fontRecords.find(font.texture.id);
    if (it != fontRecords.end() && it->second.glyphData == font.glyphs) return lastRecord = &it->second;
    lastRecord = nullptr;
    if (it != fontRecords.end()) {
        // The texture name came back with another font: the old record's font
        // is gone.
        releasePages(it->second);
        fontRecords.erase(it);
    }
    // Made aside and put in place whole, so running out of memory leaves no
    // half-made record behind.
    FontGlyphs f;
    f.textureId = font.texture.id;
    f.glyphData = font.glyphs;
    f.baseSize = font.baseSize;
    f.tableCount = font.glyphCount;
    f.builtin = font.texture.id == GetFontDefault().texture.id;
    if (auto path = fontPaths.find(font.texture.id); path != fontPaths.end()) f.path = path->second;
    f.bmp.assign(0x10000, SLOT_UNKNOWN);
    f.places.resize(static_cast<size_t>(font.glyphCount));
    for (int i = 0; i < font.glyphCount; ++i) {
        f.places[static_cast<size_t>(i)] = tablePlace(font, i);
        // raylib takes the first glyph of a code point and falls back to the
        // last "?" (or glyph 0 when there is none).
        const int cp = font.glyphs[i].value;
        if (cp == '?') f.questionSlot = i;
        if (cp >= 0 && cp < 0x10000) {
            if (f.bmp[static_cast<size_t>(cp)] == SLOT_UNKNOWN) f.bmp[static_cast<size_t>(cp)] = i;
        } else {
            f.astral.try_emplace(cp, i);
        }
    }
    f.asciiOwn = true;
    for (int cp = 0x20; cp < 0x7F; ++cp)
        if (f.bmp[static_cast<size_t>(cp)] < 0) f.asciiOwn = false;
    return lastRecord = &fontRecords.insert_or_assign(font.texture.id, std::move(f)).first->second;
}

//----------------------------------------------------------------------------
// Glyphs on demand
//----------------------------------------------------------------------------

// A font file's bytes, for the files raylib rasterizes (TrueType, OpenType).
// Read when first needed, so text the font covers never reads it again.
std::vector<unsigned char> readFontFile(const std::string &path)
{
    std::vector<unsigned char> bytes;
    if (path.empty() || !(hasFileExtension(path, ".ttf") || hasFileExtension(path, ".otf"))) return bytes;
    // It was checked when the font was loaded; a file replaced since then by
    // one raylib would read past the end of gives no glyphs.
    if (checkFontFile(path).verdict == FileVerdict::Refused) return bytes;
    int size = 0;
    unsigned char *data = LoadFileData(path.c_str(), &size);
    if (data != nullptr && size > 0) bytes.assign(data, data + size);
    if (data != nullptr) UnloadFileData(data);
    return bytes;
}

const std::vector<unsigned char> &ownFile(FontGlyphs &f)
{
    if (!f.fileRead) {
        f.fileRead = true;
        f.file = readFontFile(f.path);
    }
    return f.file;
}

const std::vector<unsigned char> &startupFontFile()
{
    if (!startupRead) {
        startupRead = true;
        startupFile = readFontFile(startupPath);
    }
    return startupFile;
}

void logFull(FontGlyphs &f)
{
    if (f.full) return;
    f.full = true;
    debugWriteln("Font has no room for more glyphs (", GLYPH_PAGES_PER_FONT, " pages of ", GLYPH_PAGE_SIZE, " x ",
                 GLYPH_PAGE_SIZE, " pixels); characters it lacks from now on show from raylib's font or as ?: ",
                 f.path);
}

bool newPage(FontGlyphs &f)
{
    if (static_cast<int>(f.pages.size()) >= GLYPH_PAGES_PER_FONT) return false;
    // Grey 255 and alpha 0, as raylib's atlas is between its glyphs.
    static std::vector<unsigned char> blank;
    if (blank.empty()) {
        blank.assign(static_cast<size_t>(GLYPH_PAGE_SIZE) * GLYPH_PAGE_SIZE * 2, 0);
        for (size_t i = 0; i < blank.size(); i += 2) blank[i] = 255;
    }
    Image image = {blank.data(), GLYPH_PAGE_SIZE, GLYPH_PAGE_SIZE, 1, PIXELFORMAT_UNCOMPRESSED_GRAY_ALPHA};
    Texture page = trackTexture(LoadTextureFromImage(image));
    if (page.id == 0) return false;
    f.pages.push_back(page);
    f.penX = 0;
    f.penY = 0;
    f.rowHeight = 0;
    return true;
}

// Room for a cell of w × h on the last page (rows left to right, top to
// bottom), or on a new one.
bool findRoom(FontGlyphs &f, int w, int h, int *x, int *y)
{
    if (w > GLYPH_PAGE_SIZE || h > GLYPH_PAGE_SIZE) return false;
    if (!f.pages.empty() && f.penX + w > GLYPH_PAGE_SIZE) {
        f.penX = 0;
        f.penY += f.rowHeight;
        f.rowHeight = 0;
    }
    if (f.pages.empty() || f.penY + h > GLYPH_PAGE_SIZE) {
        if (!newPage(f)) return false;
    }
    *x = f.penX;
    *y = f.penY;
    f.penX += w;
    if (h > f.rowHeight) f.rowHeight = h;
    return true;
}

// Puts one rasterized glyph on a page. False when there is no room.
bool addGlyph(FontGlyphs &f, const GlyphInfo &glyph)
{
    GlyphPlace place;
    place.offsetX = glyph.offsetX;
    place.offsetY = glyph.offsetY;
    place.advanceX = glyph.advanceX;
    place.baseSize = f.baseSize;
    place.padding = ADDED_GLYPH_PADDING;
    const int w = glyph.image.data != nullptr ? glyph.image.width : 0;
    const int h = glyph.image.data != nullptr ? glyph.image.height : 0;
    if (w > 0 && h > 0) {
        const int cellW = w + 2 * ADDED_GLYPH_PADDING;
        const int cellH = h + 2 * ADDED_GLYPH_PADDING;
        int x = 0, y = 0;
        if (!findRoom(f, cellW, cellH, &x, &y)) {
            logFull(f);
            return false;
        }
        std::vector<unsigned char> cell(static_cast<size_t>(cellW) * cellH * 2, 0);
        for (size_t i = 0; i < cell.size(); i += 2) cell[i] = 255;
        const unsigned char *alpha = static_cast<const unsigned char *>(glyph.image.data);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                cell[(static_cast<size_t>(row + ADDED_GLYPH_PADDING) * cellW + col + ADDED_GLYPH_PADDING) * 2 + 1] =
                    alpha[static_cast<size_t>(row) * w + col];
        place.texture = f.pages.back();
        UpdateTextureRec(place.texture, Rectangle{static_cast<float>(x), static_cast<float>(y),
                                                  static_cast<float>(cellW), static_cast<float>(cellH)},
                         cell.data());
        place.rec = Rectangle{static_cast<float>(x + ADDED_GLYPH_PADDING), static_cast<float>(y + ADDED_GLYPH_PADDING),
                              static_cast<float>(w), static_cast<float>(h)};
    }
    *slotOf(f, glyph.value) = static_cast<int32_t>(f.places.size());
    f.places.push_back(place);
    return true;
}

// Rasterizes the wanted code points the file has, at the font's size, and
// adds them; returns the ones still without a glyph.
std::vector<int> addFromFile(FontGlyphs &f, const std::vector<unsigned char> &file, const std::vector<int> &wanted)
{
    if (file.empty() || wanted.empty() || f.full) return wanted;
    int count = 0;
    GlyphInfo *glyphs = LoadFontData(file.data(), static_cast<int>(file.size()), f.baseSize, wanted.data(),
                                     static_cast<int>(wanted.size()), FONT_DEFAULT, &count);
    std::vector<int> left;
    // raylib hands back the glyphs the file has, in the order asked.
    int k = 0;
    for (int cp : wanted) {
        if (glyphs != nullptr && k < count && glyphs[k].value == cp) {
            if (!addGlyph(f, glyphs[k])) left.push_back(cp);
            ++k;
        } else {
            left.push_back(cp);
        }
    }
    if (glyphs != nullptr) UnloadFontData(glyphs, count);
    return left;
}

// raylib's built-in font lends its glyph (drawn from its own atlas, scaled
// from its size).
bool lendBuiltin(FontGlyphs &f, int cp)
{
    const Font builtin = GetFontDefault();
    if (f.builtin || builtin.glyphs == nullptr || builtin.recs == nullptr || builtin.baseSize <= 0) return false;
    for (int i = 0; i < builtin.glyphCount; ++i) {
        if (builtin.glyphs[i].value != cp) continue;
        GlyphPlace place = tablePlace(builtin, i);
        place.lent = true;
        *slotOf(f, cp) = static_cast<int32_t>(f.places.size());
        f.places.push_back(place);
        return true;
    }
    return false;
}

void resolve(FontGlyphs &f, const std::vector<int> &pending)
{
    std::vector<int> wanted;
    for (int cp : pending) {
        if (wantsGlyph(cp)) wanted.push_back(cp);
        else *slotOf(f, cp) = SLOT_NONE;
    }
    if (!f.builtin && !wanted.empty()) {
        wanted = addFromFile(f, ownFile(f), wanted);
        if (!wanted.empty() && startupPath != f.path) wanted = addFromFile(f, startupFontFile(), wanted);
    }
    for (int cp : wanted)
        if (!lendBuiltin(f, cp)) *slotOf(f, cp) = SLOT_NONE;
}

// Looks up every code point of text, finding glyphs for the ones never seen
// in one batch. True when one of them shows a glyph from outside the font's
// own table.
bool lookUpText(FontGlyphs &f, const char *text)
{
    // ASCII alone, in a font whose table has it all, is the font's own: a
    // byte scan says so without the index (control characters are never
    // looked for and show as raylib shows them).
    if (f.asciiOwn) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
        while (*p != 0 && *p < 0x80) ++p;
        if (*p == 0) return false;
    }
    bool outside = false;
    std::vector<int> pending;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0;) {
        int size = 1;
        const int cp = readUtf8(p, SIZE_MAX, &size);
        p += size;
        int32_t *slot = slotOf(f, cp);
        if (*slot == SLOT_UNKNOWN) {
            pending.push_back(cp);
            *slot = SLOT_PENDING;
        } else if (*slot >= f.tableCount) {
            outside = true;
        }
    }
    if (pending.empty()) return outside;
    try {
        resolve(f, pending);
    } catch (...) {
        // Out of memory: what was not found yet is looked for next time.
        for (int cp : pending)
            if (int32_t *slot = slotOf(f, cp); *slot == SLOT_PENDING) *slot = SLOT_UNKNOWN;
        throw;
    }
    for (int cp : pending)
        if (*slotOf(f, cp) >= f.tableCount) outside = true;
    return outside;
}

//----------------------------------------------------------------------------
// Measuring and drawing glyph by glyph
//----------------------------------------------------------------------------

Vector2 measureGlyphs(FontGlyphs &f, const char *text, float fontSize, float spacing)
{
    int tempByteCounter = 0;
    int byteCounter = 0;
    float textWidth = 0.0f;
    float tempTextWidth = 0.0f;
    float textHeight = fontSize;
    const float scaleFactor = fontSize / static_cast<float>(f.baseSize);

    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0;) {
        byteCounter++;
        int size = 1;
        const int cp = readUtf8(p, SIZE_MAX, &size);
        p += size;
        const GlyphPlace &g = placeOf(f, cp);
        if (cp != '\n') {
            if (g.baseSize == f.baseSize) {
                if (g.advanceX > 0) textWidth += static_cast<float>(g.advanceX);
                else textWidth += (g.rec.width + static_cast<float>(g.offsetX));
            } else {
                // A lent glyph, in this font's units.
                const float k = static_cast<float>(f.baseSize) / static_cast<float>(g.baseSize);
                if (g.advanceX > 0) textWidth += static_cast<float>(g.advanceX) * k;
                else textWidth += (g.rec.width + static_cast<float>(g.offsetX)) * k;
            }
        } else {
            if (tempTextWidth < textWidth) tempTextWidth = textWidth;
            byteCounter = 0;
            textWidth = 0.0f;
            textHeight += (fontSize + TEXT_LINE_SPACING);
        }
        if (tempByteCounter < byteCounter) tempByteCounter = byteCounter;
    }
    if (tempTextWidth < textWidth) tempTextWidth = textWidth;
    return Vector2{tempTextWidth * scaleFactor + static_cast<float>((tempByteCounter - 1) * spacing), textHeight};
}

void drawGlyph(const GlyphPlace &g, Vector2 position, float scaleFactor, Color tint)
{
    if (g.texture.id == 0) return;
    const float pad = static_cast<float>(g.padding);
    const Rectangle dstRec = {position.x + g.offsetX * scaleFactor - pad * scaleFactor,
                              position.y + g.offsetY * scaleFactor - pad * scaleFactor,
                              (g.rec.width + 2.0f * g.padding) * scaleFactor,
                              (g.rec.height + 2.0f * g.padding) * scaleFactor};
    const Rectangle srcRec = {g.rec.x - pad, g.rec.y - pad, g.rec.width + 2.0f * g.padding,
                              g.rec.height + 2.0f * g.padding};
    DrawTexturePro(g.texture, srcRec, dstRec, Vector2{0, 0}, 0.0f, tint);
}

void drawGlyphs(FontGlyphs &f, const char *text, Vector2 position, float fontSize, float spacing, Color tint)
{
    float textOffsetY = 0.0f;
    float textOffsetX = 0.0f;
    const float scaleFactor = fontSize / f.baseSize;

    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0;) {
        int size = 1;
        const int cp = readUtf8(p, SIZE_MAX, &size);
        p += size;
        const GlyphPlace &g = placeOf(f, cp);
        if (cp == '\n') {
            textOffsetY += (fontSize + TEXT_LINE_SPACING);
            textOffsetX = 0.0f;
            continue;
        }
        const float glyphScale = g.baseSize == f.baseSize ? scaleFactor : fontSize / g.baseSize;
        if (cp != ' ' && cp != '\t')
            drawGlyph(g, Vector2{position.x + textOffsetX, position.y + textOffsetY}, glyphScale, tint);
        if (g.advanceX == 0) textOffsetX += (g.rec.width * glyphScale + spacing);
        else textOffsetX += (static_cast<float>(g.advanceX) * glyphScale + spacing);
    }
}

} // namespace

//----------------------------------------------------------------------------
// Interface
//----------------------------------------------------------------------------

void rememberFontFile(const Font &font, const char *path)
{
    if (!hasGlyphData(font)) return;
    const std::string file = path != nullptr ? path : "";
    fontPaths[font.texture.id] = file;
    FontGlyphs *f = recordOf(font);
    f->path = file;
    f->fileRead = false;
    f->file.clear();
}

void setStartupFontFile(const char *path)
{
    startupPath = path != nullptr ? path : "";
    startupRead = false;
    startupFile.clear();
}

void releaseFontGlyphs(const Font &font)
{
    fontPaths.erase(font.texture.id);
    auto it = fontRecords.find(font.texture.id);
    if (it == fontRecords.end()) return;
    releasePages(it->second);
    fontRecords.erase(it);
    lastRecord = nullptr;
}

void releaseAllFontGlyphs()
{
    for (auto &[id, f] : fontRecords) releasePages(f);
    forgetRecords();
}

void resetFontText()
{
    forgetRecords();
    setStartupFontFile("");
}

void prepareFontText(Font font, const char *text)
{
    if (text == nullptr) return;
    if (FontGlyphs *f = recordOf(font)) lookUpText(*f, text);
}

Vector2 measureFontText(Font font, const char *text, float fontSize, float spacing)
{
    if (text != nullptr && text[0] != '\0') {
        FontGlyphs *f = recordOf(font);
        if (f != nullptr) {
            // raylib finds each glyph by a search of the whole table, which
            // costs a long label or a font of thousands of glyphs dearly:
            // beyond a word's length the index finds them, same arithmetic.
            if (lookUpText(*f, text) || text[strnlen(text, indexedMeasureBytes)] != '\0')
                return measureGlyphs(*f, text, fontSize, spacing);
        }
    }
    return MeasureTextEx(font, text, fontSize, spacing);
}

void drawFontText(Font font, const char *text, Vector2 position, float fontSize, float spacing, Color tint)
{
    if (text != nullptr && text[0] != '\0') {
        FontGlyphs *f = recordOf(font);
        if (f != nullptr && lookUpText(*f, text)) {
            drawGlyphs(*f, text, position, fontSize, spacing, tint);
            return;
        }
    }
    DrawTextEx(font, text, position, fontSize, spacing, tint);
}

FontGlyphSource fontGlyphSource(Font font, int codepoint)
{
    FontGlyphs *f = recordOf(font);
    if (f == nullptr) return FONT_GLYPH_NONE;
    int32_t *slot = slotOf(*f, codepoint);
    if (*slot == SLOT_UNKNOWN) {
        *slot = SLOT_PENDING;
        resolve(*f, {codepoint});
    }
    const int32_t found = *slotOf(*f, codepoint);
    if (found < 0) return FONT_GLYPH_NONE;
    if (found < f->tableCount) return FONT_GLYPH_OWN;
    return f->places[static_cast<size_t>(found)].lent ? FONT_GLYPH_BUILTIN : FONT_GLYPH_ADDED;
}

int fontTableIndex(Font font, int codepoint)
{
    FontGlyphs *f = recordOf(font);
    if (f == nullptr) return 0;
    const int32_t slot = *slotOf(*f, codepoint);
    return slot >= 0 && slot < f->tableCount ? slot : f->questionSlot;
}

int fontGlyphPageCount(const Font &font)
{
    auto it = fontRecords.find(font.texture.id);
    return it == fontRecords.end() ? 0 : static_cast<int>(it->second.pages.size());
}
