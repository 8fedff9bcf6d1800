// system.utf8: reading UTF-8 text, the one reader the engine's text uses.
//
// Text is read as raylib reads it when it draws: a byte that starts no
// well-formed sequence is one character of its own, "?" (0x3F), so what the
// engine measures, wraps and looks up is what raylib shows. Inline, because
// the text drawing calls it once per character every frame.
#pragma once

#include <cstddef>

// A continuation byte (10xxxxxx).
inline bool isUtf8Tail(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point at p and its length in bytes (*size, 1 to 4), reading at
// most available bytes (a NUL-terminated text may pass any larger number:
// the NUL is no continuation byte, so the reading stops there).
inline int readUtf8(const unsigned char *p, size_t available, int *size)
{
    const auto tail = [&](size_t k) { return k < available && isUtf8Tail(p[k]); };
    const unsigned lead = p[0];
    *size = 1;
    if ((lead & 0xF8) == 0xF0 && tail(1) && tail(2) && tail(3)) {
        *size = 4;
        return static_cast<int>(((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                                (p[3] & 0x3Fu));
    }
    if ((lead & 0xF0) == 0xE0 && tail(1) && tail(2)) {
        *size = 3;
        return static_cast<int>(((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
    }
    if ((lead & 0xE0) == 0xC0 && tail(1)) {
        *size = 2;
        return static_cast<int>(((lead & 0x1F) << 6) | (p[1] & 0x3Fu));
    }
    return (lead & 0x80) == 0 ? static_cast<int>(lead) : 0x3F;
}

// The length of the sequence a lead byte announces, whatever follows it (1
// for a byte that announces none).
inline size_t utf8LeadLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}
