// dialogs.dialogtext: the text rules of the dialog box, apart from drawing.
//
// The speaker-name split, the revealed prefix of a page being typed and the
// word wrap. Everything works on byte positions of UTF-8 text; the wrap
// measures with raylib's MeasureTextEx and nothing else, so it can be driven
// by the recording stand-in in tests and benchmarks.
#pragma once

#include <raylib.h>

#include <cstddef>
#include <string>
#include <string_view>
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

// Wraps text into lines no wider than textWidth where words allow: a word that
// does not fit after others starts the next line, the white space after a word
// stays at the end of its line (each byte one space width), the first word of
// a line is always placed, and every line takes at least one byte. The lines
// are views into text.
std::vector<std::string_view> wrapDialogText(std::string_view text, float textWidth, Font font, float fontSize,
                                             float spacing);

// MeasureTextEx of a byte range (which need not end in a zero byte).
Vector2 measureDialogText(Font font, std::string_view text, float fontSize, float spacing);
