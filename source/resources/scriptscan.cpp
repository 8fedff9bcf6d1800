// resources.scriptscan: the string literals of a Lua script, read without Lua.
#include "resources/scriptscan.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// UTF-8 of a code point, as Lua writes a \u{...} escape.
void appendUtf8(std::string &out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    char bytes[8];
    int n = 0;
    unsigned long limit = 0x3f; // largest value that fits in the first byte
    do {
        bytes[7 - n++] = static_cast<char>(0x80 | (code & 0x3f));
        code >>= 6;
        limit >>= 1;
    } while (code > limit);
    bytes[7 - n] = static_cast<char>((~limit << 1) | code);
    out.append(bytes + 7 - n, static_cast<size_t>(n + 1));
}

// The level of a long bracket opening at pos ("[[" is 0, "[==[" is 2), or -1.
int longBracketLevel(std::string_view s, size_t pos)
{
    if (pos >= s.size() || s[pos] != '[') return -1;
    size_t i = pos + 1;
    while (i < s.size() && s[i] == '=') i++;
    return i < s.size() && s[i] == '[' ? static_cast<int>(i - pos - 1) : -1;
}

// Reads the long string whose bracket of the level opens at pos. Returns the
// position after its closing bracket, or npos when it is never closed.
size_t readLongString(std::string_view s, size_t pos, int level, std::string *text)
{
    size_t i = pos + static_cast<size_t>(level) + 2;
    // A line break right after the opening bracket is not part of the text.
    if (i < s.size() && (s[i] == '\r' || s[i] == '\n')) {
        char first = s[i++];
        if (i < s.size() && (s[i] == '\r' || s[i] == '\n') && s[i] != first) i++;
    }
    std::string close(static_cast<size_t>(level) + 2, '=');
    close.front() = close.back() = ']';
    size_t end = s.find(close, i);
    if (end == std::string_view::npos) return std::string_view::npos;
    if (text) text->assign(s.substr(i, end - i));
    return end + close.size();
}

// Reads the short string whose quote is at pos. Returns the position after
// its closing quote, or npos for a malformed one.
size_t readShortString(std::string_view s, size_t pos, std::string &text)
{
    const char quote = s[pos];
    size_t i = pos + 1;
    text.clear();
    while (i < s.size()) {
        char c = s[i];
        if (c == quote) return i + 1;
        if (c == '\n' || c == '\r') return std::string_view::npos;
        if (c != '\\') {
            text += c;
            i++;
            continue;
        }
        if (++i >= s.size()) return std::string_view::npos;
        char e = s[i];
        switch (e) {
        case 'a': text += '\a'; i++; break;
        case 'b': text += '\b'; i++; break;
        case 'f': text += '\f'; i++; break;
        case 'n': text += '\n'; i++; break;
        case 'r': text += '\r'; i++; break;
        case 't': text += '\t'; i++; break;
        case 'v': text += '\v'; i++; break;
        case '\\': case '"': case '\'': text += e; i++; break;
        case '\n': case '\r': {
            // An escaped line break is a line break (\r\n and \n\r count as one).
            text += '\n';
            i++;
            if (i < s.size() && (s[i] == '\n' || s[i] == '\r') && s[i] != e) i++;
            break;
        }
        case 'z':
            i++;
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) i++;
            break;
        case 'x':
            if (i + 2 >= s.size() || !isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2])) return std::string_view::npos;
            text += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 3;
            break;
        case 'u': {
            if (i + 1 >= s.size() || s[i + 1] != '{') return std::string_view::npos;
            i += 2;
            unsigned long code = 0;
            size_t digits = 0;
            while (i < s.size() && isHexDigit(s[i])) {
                code = code * 16 + static_cast<unsigned long>(hexValue(s[i++]));
                if (code > 0x10FFFFul) return std::string_view::npos; // Lua 5.3's limit
                digits++;
            }
            if (digits == 0 || i >= s.size() || s[i] != '}') return std::string_view::npos;
            i++;
            appendUtf8(text, code);
            break;
        }
        default: {
            if (!isDigit(e)) return std::string_view::npos;
            int value = 0;
            for (int n = 0; n < 3 && i < s.size() && isDigit(s[i]); n++) value = value * 10 + (s[i++] - '0');
            if (value > 255) return std::string_view::npos;
            text += static_cast<char>(value);
            break;
        }
        }
    }
    return std::string_view::npos;
}

// Hands each string literal of the source to take, in order, in one
// buffer: take keeps what it wants of it.
template <typename Take> void forEachStringLiteral(std::string_view s, Take take)
{
    std::string text;
    size_t i = 0;
    // A first line starting with '#' (a shebang) is skipped by Lua.
    if (!s.empty() && s[0] == '#') {
        i = s.find('\n');
        if (i == std::string_view::npos) return;
    }
    while (i < s.size()) {
        char c = s[i];
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            int level = longBracketLevel(s, i + 2);
            if (level >= 0) {
                i = readLongString(s, i + 2, level, nullptr);
                if (i == std::string_view::npos) break;
            } else {
                i = s.find('\n', i);
                if (i == std::string_view::npos) break;
            }
        } else if (c == '"' || c == '\'') {
            i = readShortString(s, i, text);
            if (i == std::string_view::npos) break;
            take(text);
        } else if (c == '[') {
            int level = longBracketLevel(s, i);
            if (level < 0) {
                i++;
                continue;
            }
            i = readLongString(s, i, level, &text);
            if (i == std::string_view::npos) break;
            take(text);
        } else {
            i++;
        }
    }
}

} // namespace

std::vector<std::string> luaStringLiterals(std::string_view source)
{
    std::vector<std::string> literals;
    forEachStringLiteral(source, [&](const std::string &text) { literals.push_back(text); });
    return literals;
}

bool namesImageFile(std::string_view text)
{
    static const char *const extensions[] = {".png", ".bmp", ".tga", ".jpg",  ".jpeg", ".gif", ".pic", ".psd",
                                             ".hdr", ".pnm", ".ppm", ".pgm", ".qoi", ".dds",  ".pkm", ".ktx",
                                             ".pvr", ".astc"};
    size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view ext = text.substr(dot);
    return std::any_of(std::begin(extensions), std::end(extensions), [ext](const char *known) {
        std::string_view k(known);
        return k.size() == ext.size() && std::equal(k.begin(), k.end(), ext.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    });
}

std::vector<std::string> predictedImageNames(std::string_view source, size_t budget)
{
    // Only the names are kept while scanning: a script of a million empty
    // strings holds nothing here, and names past the budget are not kept.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    size_t held = 0;
    forEachStringLiteral(source, [&](const std::string &literal) {
        // A path with a NUL or a line break is no file name raylib is handed.
        if (literal.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos) return;
        if (!namesImageFile(literal) || seen.count(literal) != 0) return;
        // The name twice (the list and the set), each with its record.
        const size_t cost = 2 * (literal.size() + sizeof(std::string) + 4 * sizeof(void *));
        if (cost > budget - held) return;
        held += cost;
        seen.insert(literal);
        names.push_back(literal);
    });
    return names;
}
