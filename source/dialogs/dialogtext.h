// dialogs.dialogtext: the text rules of the dialog box, apart from drawing.
//
// The speaker-name split, the revealed prefix of a page being typed and the
// word wrap. Everything works on byte positions of UTF-8 text; the wrap
// measures with raylib's MeasureTextEx and nothing else, so it can be driven
// by the recording stand-in in tests and benchmarks.
#pragma once

#include <raylib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A page split into its speaker name and the text shown in the box.
struct DialogPageText {
    bool hasName = false;        // the page shows a name plate
    std::string_view name;       // between the first "[" and the last "]"
    std::string_view displayText;
};

// A page beginning with "[" and holding a "]" somewhere after it names its
// speaker; anything else (no "[" first, or no "]" at all) is all display text.
DialogPageText splitDialogPage(std::string_view page);

// Bytes of text revealed at the given progress: trunc(progress) clamped to
// 0..text length, held back to the start of a multi-byte character that is
// not yet revealed in full, so no broken glyph is ever drawn.
size_t revealedLength(std::string_view text, float progress);

// Bytes 0x09..0x0D and 0x20.
inline bool isDialogSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Chinese and Japanese characters (ideographs, kana, their punctuation and
// full-width forms), between which a line may break without white space.
bool isCjkCodepoint(int cp);

// Characters no line begins with (closing punctuation, small kana, the
// prolonged sound mark) and ones no line ends with (opening brackets).
bool isNoLineStart(int cp);
bool isNoLineEnd(int cp);

// A line may break between these two characters without white space: one of
// them is CJK, and neither rule above forbids it.
bool lineBreakBetween(int before, int after);

// What wrapping a page has learned about its long runs (words and white space
// of a kilobyte or more), by offset from the start of the text: the wrap runs
// every frame over the page as it is revealed, and each run is scanned once
// instead of every frame. Empty it (clear) when the text changes.
struct WrapMemo {
    struct Run {
        size_t end;      // where the scan stopped
        int before;      // the character before end (words only)
        bool complete;   // it stopped at the run's end, not at the end of the text
    };
    const char *text = nullptr; // the text the offsets count from
    std::unordered_map<size_t, Run> words, spaces;
    void clear()
    {
        text = nullptr;
        words.clear();
        spaces.clear();
    }
};

// Wraps text into lines no wider than textWidth where words allow. Words end
// at white space and where lineBreakBetween allows a break. A word that
// does not fit after others starts the next line, the white space after a word
// stays at the end of its line (each byte one space width), the first word of
// a line is always placed, and every line takes at least one byte. The lines
// are views into text. Wrapping stops after maxLines lines, so a caller that
// can show only a screenful pays for no more than that.
std::vector<std::string_view> wrapDialogText(std::string_view text, float textWidth, Font font, float fontSize,
                                             float spacing, size_t maxLines = SIZE_MAX, WrapMemo *memo = nullptr);

// A piece of a text that DrawTextEx would show: bytes offset .. offset +
// length, drawn with their own call at (x, y).
struct TextPiece {
    size_t offset, length;
    float x, y;
};

// What of text, drawn at pos as DrawTextEx lays it out (a row per line feed,
// fontSize + 2 apart, each starting again at pos.x), can show in a window of
// sightWidth x sightHeight, with margin pixels to spare for glyphs reaching
// past their place. whole: a text of a few kilobytes, drawn as it is (the same
// pixels at any size). Otherwise the pieces: each row in sight from its first
// glyph in sight (found by measuring, when the row starts left of the window)
// to the window's right edge (found by measuring glyph by glyph when
// measureRight, else bounded as visibleLinePart bounds it), without its
// trailing spaces and tabs, which draw nothing. Rows are found by their line
// feeds, so the cost grows with the bytes up to the last row in sight.
struct ClippedText {
    bool whole = true;
    std::vector<TextPiece> pieces;
};
ClippedText clipDialogText(Font font, std::string_view text, Vector2 pos, float fontSize, float spacing,
                           float sightWidth, float sightHeight, float margin, bool measureRight);

// The part of a line that DrawTextEx can show left of x = limit when the line
// starts at x = start: the whole line, or, when it holds a row (text between
// line feeds) running on far beyond limit with no line feed after it, the
// line up to a byte where that row is past limit. Each glyph moves the pen at
// least spacing (>= 1) pixels and takes at most 4 bytes, which bounds it.
std::string_view visibleLinePart(std::string_view line, float start, float limit, float spacing);

// MeasureTextEx of a byte range (which need not end in a zero byte).
Vector2 measureDialogText(Font font, std::string_view text, float fontSize, float spacing);

// Its width alone. The width is the widest row's advances and the most
// characters of a row, to which rows without characters add nothing: a run
// of line feeds is measured as one, so a page of millions costs a scan.
float measureDialogWidth(Font font, std::string_view text, float fontSize, float spacing);
