// dialogs.dialogtext: speaker-name split, revealed prefix and word wrap.
#include "dialogs/dialogtext.h"

#include "graphics/fonttext.h"
#include "system/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

//----------------------------------------------------------------------------
// Speaker name
//----------------------------------------------------------------------------

DialogPageText splitDialogPage(std::string_view page)
{
    DialogPageText out;
    out.displayText = page;
    if (page.empty() || page.front() != '[') return out;
    // memrchr rather than rfind: this runs every frame, and a page of
    // megabytes with its "]" near the start is searched from the end.
    const void *found = memrchr(page.data(), ']', page.size());
    // "[" with no "]" has no name to show: the whole page stays text.
    if (found == nullptr) return out;
    const size_t close = static_cast<size_t>(static_cast<const char *>(found) - page.data());
    out.hasName = true;
    out.name = page.substr(1, close - 1);
    out.displayText = page.substr(close + 1);
    return out;
}

//----------------------------------------------------------------------------
// Revealed prefix
//----------------------------------------------------------------------------

size_t revealedLength(std::string_view text, float progress)
{
    // Not-a-number and negative progress reveal nothing.
    if (!(progress > 0.0f)) return 0;
    float whole = std::trunc(progress);
    if (whole >= static_cast<float>(text.size())) return text.size();
    size_t n = static_cast<size_t>(whole);
    if (n >= text.size()) return text.size();
    // Look back at most three bytes for the lead byte of the character that
    // the cut falls in; malformed text is cut where it is.
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(text[n - back]);
        if (isUtf8Tail(c)) continue;
        return utf8LeadLength(c) > back ? n - back : n;
    }
    return n;
}

//----------------------------------------------------------------------------
// Measuring and wrapping
//----------------------------------------------------------------------------

namespace {

// MeasureTextEx needs a zero-terminated text; words are copied into one buffer.
Vector2 measureWith(std::string &scratch, Font font, std::string_view text, float fontSize, float spacing)
{
    scratch.assign(text.data(), text.size());
    return measureFontText(font, scratch.c_str(), fontSize, spacing);
}

} // namespace

Vector2 measureDialogText(Font font, std::string_view text, float fontSize, float spacing)
{
    std::string scratch;
    return measureWith(scratch, font, text, fontSize, spacing);
}

namespace {

// The first byte at or after i that is not a line feed, eight at a time.
size_t pastLineFeeds(std::string_view text, size_t i)
{
    constexpr uint64_t feeds = 0x0A0A0A0A0A0A0A0Aull;
    while (i + 8 <= text.size()) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word != feeds) break;
        i += 8;
    }
    while (i < text.size() && text[i] == '\n') ++i;
    return i;
}

} // namespace

float measureDialogWidth(Font font, std::string_view text, float fontSize, float spacing)
{
    if (text.size() <= 4096) return measureDialogText(font, text, fontSize, spacing).x;
    std::string compact;
    size_t i = 0;
    while (i < text.size()) {
        const void *feed = std::memchr(text.data() + i, '\n', text.size() - i);
        const size_t end =
            feed != nullptr ? static_cast<size_t>(static_cast<const char *>(feed) - text.data()) : text.size();
        compact.append(text.data() + i, end - i);
        if (feed == nullptr) break;
        compact += '\n';
        i = pastLineFeeds(text, end);
    }
    return measureDialogText(font, compact, fontSize, spacing).x;
}

namespace {

// Bytes of a word worth measuring: any longer prefix of a word is already
// wider than width, since every glyph adds at least spacing and takes at most
// 4 bytes. Measuring only that much tells every fit decision the same (a word
// that wide never fits after another, and nothing fits after it) without
// measuring megabytes of a word that has no spaces. No bound when the
// measurement is not known to grow with the text.
size_t measuredWordLimit(float width, float fontSize, float spacing)
{
    if (!(spacing > 0.0f) || !(fontSize > 0.0f) || !std::isfinite(width)) return SIZE_MAX;
    const double glyphs = std::max(0.0, static_cast<double>(width) / spacing) + 2.0;
    return glyphs < 1e9 ? 4 * static_cast<size_t>(glyphs) : SIZE_MAX;
}

} // namespace

//----------------------------------------------------------------------------
// Line breaks in text without spaces
//----------------------------------------------------------------------------

namespace {

// The code point at i and its length, never read past the end of the text.
int codepointAt(std::string_view text, size_t i, size_t *length)
{
    int size = 1;
    const int cp = readUtf8(reinterpret_cast<const unsigned char *>(text.data()) + i, text.size() - i, &size);
    *length = static_cast<size_t>(size);
    return cp;
}

} // namespace

bool isCjkCodepoint(int cp)
{
    return (cp >= 0x2E80 && cp <= 0x33FF) ||   // radicals, CJK punctuation, kana, bopomofo, enclosed
           (cp >= 0x3400 && cp <= 0x4DBF) ||   // ideographs, extension A
           (cp >= 0x4E00 && cp <= 0x9FFF) ||   // ideographs
           (cp >= 0xF900 && cp <= 0xFAFF) ||   // compatibility ideographs
           (cp >= 0xFE30 && cp <= 0xFE4F) ||   // compatibility forms
           (cp >= 0xFF00 && cp <= 0xFFEF) ||   // full-width and half-width forms
           (cp >= 0x20000 && cp <= 0x3FFFF);   // ideographs, extensions B and later
}

bool isNoLineStart(int cp)
{
    switch (cp) {
    // Closing punctuation, CJK and Latin.
    case 0x3002: case 0x3001: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF09:
    case 0x300D: case 0x300F: case 0x3011: case 0x3015: case 0x3009: case 0x300B: case 0xFF3D: case 0xFF5D:
    case 0xFF1A: case 0xFF1B: case 0xFF61: case 0xFF64: case 0x30FC:
    case '.': case ',': case '!': case '?': case ')': case ']': case '}': case ':': case ';':
    // Small kana.
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085:
    case 0x3087: case 0x308E: case 0x3095: case 0x3096:
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5:
    case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6:
        return true;
    default:
        return (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0xFF67 && cp <= 0xFF70);
    }
}

bool isNoLineEnd(int cp)
{
    switch (cp) {
    case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3008: case 0x300A: case 0xFF08: case 0xFF3B:
    case 0xFF5B: case 0xFF62: case '(': case '[': case '{':
        return true;
    default:
        return false;
    }
}

bool lineBreakBetween(int before, int after)
{
    return (isCjkCodepoint(before) || isCjkCodepoint(after)) && !isNoLineStart(after) && !isNoLineEnd(before);
}

namespace {

// Scans the word that starts at from, on from i with before the character
// before i, to its end: the first white space at or after it, a place between
// two characters where CJK text may break, or the end.
size_t scanWord(std::string_view text, size_t from, size_t i, int &before)
{
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (isDialogSpace(c)) return i;
        // Two ASCII characters never break; the rest is looked at closely.
        if (c < 0x80 && before < 0x80) {
            before = c;
            ++i;
            continue;
        }
        size_t length = 1;
        const int cp = codepointAt(text, i, &length);
        if (i > from && lineBreakBetween(before, cp)) return i;
        before = cp;
        i += length;
    }
    return i;
}

// Runs this long or longer are remembered in a WrapMemo.
constexpr size_t memoRun = 1024;

// A run remembered for text (a prefix of the text it was scanned in, or that
// text grown): its end when that is known in text, else SIZE_MAX with
// resumeAt where the scan can go on.
size_t knownRunEnd(const std::unordered_map<size_t, WrapMemo::Run> &runs, std::string_view text, size_t from,
                   const WrapMemo::Run **resume)
{
    *resume = nullptr;
    if (runs.empty()) return SIZE_MAX;
    const auto it = runs.find(from);
    if (it == runs.end()) return SIZE_MAX;
    if (it->second.complete || text.size() <= it->second.end) return std::min(it->second.end, text.size());
    *resume = &it->second;
    return SIZE_MAX;
}

size_t wordEndAt(std::string_view text, size_t from, WrapMemo *memo)
{
    int before = -1;
    size_t i = from;
    if (memo != nullptr) {
        const WrapMemo::Run *resume = nullptr;
        const size_t known = knownRunEnd(memo->words, text, from, &resume);
        if (known != SIZE_MAX) return known;
        if (resume != nullptr) {
            i = resume->end;
            before = resume->before;
        }
    }
    const size_t end = scanWord(text, from, i, before);
    if (memo != nullptr && end - from >= memoRun) memo->words[from] = {end, before, end < text.size()};
    return end;
}

size_t spaceEndAt(std::string_view text, size_t from, WrapMemo *memo)
{
    size_t i = from;
    if (memo != nullptr) {
        const WrapMemo::Run *resume = nullptr;
        const size_t known = knownRunEnd(memo->spaces, text, from, &resume);
        if (known != SIZE_MAX) return known;
        if (resume != nullptr) i = resume->end;
    }
    while (i < text.size() && isDialogSpace(static_cast<unsigned char>(text[i]))) ++i;
    if (memo != nullptr && i - from >= memoRun) memo->spaces[from] = {i, 0, i < text.size()};
    return i;
}

} // namespace

std::vector<std::string_view> wrapDialogText(std::string_view text, float textWidth, Font font, float fontSize,
                                             float spacing, size_t maxLines, WrapMemo *memo)
{
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    if (memo != nullptr && memo->text != text.data()) {
        memo->clear();
        memo->text = text.data();
    }
    std::string scratch;
    const float spaceWidth = measureWith(scratch, font, " ", fontSize, spacing).x;
    const size_t wordLimit = measuredWordLimit(textWidth, fontSize, spacing);

    size_t lineStart = 0;
    while (lineStart < text.size() && lines.size() < maxLines) {
        size_t fitChars = lineStart;
        float lineWidth = 0.0f;
        // The word before ended where CJK text breaks, with no white space:
        // the next one follows it a letter spacing away, as drawn.
        bool joined = false;
        while (fitChars < text.size()) {
            const size_t wordEnd = wordEndAt(text, fitChars, memo);
            const size_t measured = std::min(wordEnd - fitChars, wordLimit);
            const float wordWidth = measureWith(scratch, font, text.substr(fitChars, measured), fontSize, spacing).x;
            const float gap = joined && lineWidth > 0.0f ? spacing : 0.0f;
            if (lineWidth > 0.0f && lineWidth + gap + wordWidth > textWidth) break;
            lineWidth += gap + wordWidth;
            fitChars = wordEnd;
            joined = true;
            // The white space after a word stays on its line, each byte one
            // space wide. Once the line is wider than the box (or a space no
            // longer adds to the float) no later word fits whatever follows,
            // so the rest of the run is passed over uncounted.
            const size_t spaceEnd = spaceEndAt(text, fitChars, memo);
            for (size_t k = fitChars; k < spaceEnd && !(lineWidth > 0.0f && lineWidth > textWidth); ++k) {
                const float wider = lineWidth + spaceWidth;
                if (wider == lineWidth) break;
                lineWidth = wider;
            }
            if (spaceEnd > fitChars) joined = false;
            fitChars = spaceEnd;
        }
        if (fitChars == lineStart) fitChars = lineStart + 1;
        lines.push_back(text.substr(lineStart, fitChars - lineStart));
        lineStart = fitChars;
    }
    return lines;
}

std::string_view visibleLinePart(std::string_view line, float start, float limit, float spacing)
{
    if (!(spacing >= 1.0f) || !std::isfinite(start) || !std::isfinite(limit) || limit - start > 1e8f) return line;
    // A row with more than this many bytes has a glyph at or beyond limit.
    const size_t rowBytes = 4 * (static_cast<size_t>(std::max(0.0f, limit - start)) + 1);
    const size_t lastFeed = line.rfind('\n');
    const size_t rowStart = lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
    if (line.size() - rowStart <= rowBytes) return line;
    return line.substr(0, rowStart + rowBytes);
}

//----------------------------------------------------------------------------
// What of a text can be seen
//----------------------------------------------------------------------------

namespace {

// raylib's gap between the rows of a text holding line feeds.
constexpr float rowGap = 2.0f;

// Texts up to this size are drawn whole: they cost little, and they are what
// every ordinary page and label is.
constexpr size_t wholeBytes = 4096;

// Where the pen moves by drawing text[from, to) (no line feed in it), as
// DrawTextEx moves it: each glyph's advance and the spacing.
float penAdvance(std::string &scratch, Font font, std::string_view text, float fontSize, float spacing)
{
    return measureWith(scratch, font, text, fontSize, spacing).x + spacing;
}

// The end of the character at i, as raylib reads it.
size_t characterEnd(std::string_view text, size_t i)
{
    size_t length = 1;
    codepointAt(text, i, &length);
    return std::min(text.size(), i + length);
}

} // namespace

ClippedText clipDialogText(Font font, std::string_view text, Vector2 pos, float fontSize, float spacing,
                           float sightWidth, float sightHeight, float margin, bool measureRight)
{
    ClippedText out;
    const float rowStep = fontSize + rowGap;
    if (text.size() <= wholeBytes || !(spacing >= 1.0f) || !(rowStep > 0.0f) || !std::isfinite(rowStep) ||
        !std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(sightWidth) ||
        !std::isfinite(sightHeight) || sightWidth > 1e8f)
        return out;
    out.whole = false;
    std::string scratch;
    float offsetY = 0.0f; // summed as DrawTextEx sums it
    float rowY = pos.y;
    size_t rowStart = 0;
    while (rowStart <= text.size() && rowY - margin < sightHeight) {
        const void *feed = std::memchr(text.data() + rowStart, '\n', text.size() - rowStart);
        const size_t rowEnd =
            feed != nullptr ? static_cast<size_t>(static_cast<const char *>(feed) - text.data()) : text.size();
        if (rowY + fontSize + margin > 0.0f) {
            // The first glyph that reaches into the window from the left:
            // whole chunks of the row are passed over while they end short of
            // it, then single glyphs.
            // Summed in double: far out a float pen would drift by pixels.
            size_t first = rowStart;
            double penX = pos.x;
            const double left = -margin;
            if (penX < left) {
                while (first < rowEnd) {
                    size_t chunkEnd = std::min(rowEnd, first + 256);
                    while (chunkEnd < rowEnd && chunkEnd > first + 1 &&
                           (static_cast<unsigned char>(text[chunkEnd]) & 0xC0) == 0x80)
                        --chunkEnd;
                    const double advance =
                        penAdvance(scratch, font, text.substr(first, chunkEnd - first), fontSize, spacing);
                    if (penX + advance >= left) break;
                    penX += advance;
                    first = chunkEnd;
                }
                while (first < rowEnd) {
                    const size_t next = characterEnd(text, first);
                    const double advance = penAdvance(scratch, font, text.substr(first, next - first), fontSize, spacing);
                    if (penX + advance > left) break;
                    penX += advance;
                    first = next;
                }
            }
            // The last glyph that starts left of the window's right edge.
            size_t last = first;
            if (penX < sightWidth) {
                if (measureRight) {
                    // Whole chunks while all of their glyphs start left of
                    // the edge, then single glyphs.
                    double x = penX;
                    while (last < rowEnd) {
                        size_t chunkEnd = std::min(rowEnd, last + 64);
                        while (chunkEnd < rowEnd && chunkEnd > last + 1 &&
                               (static_cast<unsigned char>(text[chunkEnd]) & 0xC0) == 0x80)
                            --chunkEnd;
                        const double advance =
                            penAdvance(scratch, font, text.substr(last, chunkEnd - last), fontSize, spacing);
                        if (x + advance >= sightWidth) break;
                        x += advance;
                        last = chunkEnd;
                    }
                    while (last < rowEnd && x < sightWidth) {
                        const size_t next = characterEnd(text, last);
                        x += penAdvance(scratch, font, text.substr(last, next - last), fontSize, spacing);
                        last = next;
                    }
                } else {
                    const size_t rowBytes = 4 * (static_cast<size_t>(std::max(0.0, sightWidth - penX)) + 1);
                    last = std::min(rowEnd, first + rowBytes);
                }
            }
            while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
            if (last > first) out.pieces.push_back({first, last - first, static_cast<float>(penX), rowY});
        }
        if (feed == nullptr) break;
        rowStart = rowEnd + 1;
        offsetY += rowStep;
        rowY = pos.y + offsetY;
    }
    return out;
}
