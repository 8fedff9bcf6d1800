// dialogs.dialogtext: speaker-name split, revealed prefix and word wrap.
#include "dialogs/dialogtext.h"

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

namespace {

// Length of the UTF-8 sequence a lead byte opens (1 for anything else).
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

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
        if ((c & 0xC0) == 0x80) continue;
        return sequenceLength(c) > back ? n - back : n;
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
    return MeasureTextEx(font, scratch.c_str(), fontSize, spacing);
}

} // namespace

Vector2 measureDialogText(Font font, std::string_view text, float fontSize, float spacing)
{
    std::string scratch;
    return measureWith(scratch, font, text, fontSize, spacing);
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

std::vector<std::string_view> wrapDialogText(std::string_view text, float textWidth, Font font, float fontSize,
                                             float spacing, size_t maxLines)
{
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    std::string scratch;
    const float spaceWidth = measureWith(scratch, font, " ", fontSize, spacing).x;
    const size_t wordLimit = measuredWordLimit(textWidth, fontSize, spacing);

    std::string_view remaining = text;
    while (!remaining.empty() && lines.size() < maxLines) {
        size_t fitChars = 0;
        float lineWidth = 0.0f;
        while (fitChars < remaining.size()) {
            size_t wordEnd = fitChars;
            while (wordEnd < remaining.size() && !isDialogSpace(static_cast<unsigned char>(remaining[wordEnd])))
                ++wordEnd;
            const size_t measured = std::min(wordEnd - fitChars, wordLimit);
            float wordWidth = measureWith(scratch, font, remaining.substr(fitChars, measured), fontSize, spacing).x;
            if (lineWidth > 0.0f && lineWidth + wordWidth > textWidth) break;
            lineWidth += wordWidth;
            fitChars = wordEnd;
            while (fitChars < remaining.size() && isDialogSpace(static_cast<unsigned char>(remaining[fitChars]))) {
                lineWidth += spaceWidth;
                ++fitChars;
            }
        }
        if (fitChars == 0) fitChars = 1;
        lines.push_back(remaining.substr(0, fitChars));
        remaining.remove_prefix(fitChars);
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
