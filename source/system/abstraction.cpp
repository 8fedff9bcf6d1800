// system.abstraction: the console log.
#include "system/abstraction.h"

#include "variables/variables.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace logfmt {

void append(std::string &out, std::string_view text) { out.append(text); }
// A null C string prints as "(null)" rather than being read.
void append(std::string &out, const char *text) { out.append(text ? text : "(null)"); }
void append(std::string &out, const std::string &text) { out.append(text); }
void append(std::string &out, bool value) { out.append(value ? "true" : "false"); }
// A plain char prints as the character; signed and unsigned char print as numbers through the
// integer template.
void append(std::string &out, char value) { out.push_back(value); }
void append(std::string &out, long long value) { out.append(std::to_string(value)); }
void append(std::string &out, unsigned long long value) { out.append(std::to_string(value)); }
void append(std::string &out, double value) { out.append(formatFloat(value)); }

std::string formatFloat(double value)
{
    // Caught first, since "%g" may print a sign before nan; infinities print as "inf".
    if (std::isnan(value)) return "nan";
    char buffer[64];
    // Six significant digits: 1234567.0 becomes "1.23457e+06", 0.5 becomes "0.5".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void append(std::string &out, const Texture &texture)
{
    out.append("Texture(");
    append(out, texture.id);
    out.append(", ");
    append(out, texture.width);
    out.append(", ");
    append(out, texture.height);
    out.append(", ");
    append(out, texture.mipmaps);
    out.append(", ");
    append(out, texture.format);
    out.append(")");
}

// The channels are unsigned char, so the integer template prints them as numbers: "Color(255, 0,
// 0, 255)".
void append(std::string &out, const Color &color)
{
    out.append("Color(");
    append(out, color.r);
    out.append(", ");
    append(out, color.g);
    out.append(", ");
    append(out, color.b);
    out.append(", ");
    append(out, color.a);
    out.append(")");
}

void append(std::string &out, const TextureEngine &slot)
{
    const char *sep = ", ";
    out.append("TextureEngine(");
    append(out, slot.drawTexture); out.append(sep);
    append(out, slot.justDrawn); out.append(sep);
    append(out, slot.width); out.append(sep);
    append(out, slot.height); out.append(sep);
    append(out, slot.x); out.append(sep);
    append(out, slot.y); out.append(sep);
    append(out, slot.texture); out.append(sep);
    append(out, slot.scale); out.append(sep);
    append(out, slot.color); out.append(sep);
    append(out, slot.alpha); out.append(sep);
    append(out, slot.targetAlpha); out.append(sep);
    append(out, slot.fadeSpeed); out.append(sep);
    append(out, slot.isFading);
    out.append(")");
}

} // namespace logfmt

// Writes through stdio, which raylib's and Lua's messages also use, so that
// the order on the console is the order of the calls.
static bool writeAll(const std::string &text)
{
    // A short fwrite count is failure; flushing puts the line out now, not left buffered if the
    // process dies.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
    return std::fflush(stdout) == 0;
}

void writeLogLine(const std::string &line)
{
    if (writeAll(line)) return;
    // Saved at once, since clearerr and the string building after it may change errno.
    int err = errno;
    // The error flag is sticky; clearing it lets later writes be judged on their own.
    std::clearerr(stdout);
    // Report the failure once in place of the line; if that fails too, drop it.
    std::string report = "INFO: ENGINE: ";
    report += std::strerror(err);
    report += '\n';
    if (!writeAll(report)) std::clearerr(stdout);
}

void writePlainLine(const std::string &text)
{
    // Copied so the line feed goes out in the same write.
    std::string line = text;
    line += '\n';
    if (!writeAll(line)) std::clearerr(stdout);
}

//----------------------------------------------------------------------------
// raylib's own lines
//----------------------------------------------------------------------------

namespace {

// Per thread: a worker capturing its lines leaves the main thread's lines going to the console.
thread_local std::string *raylibCapture = nullptr;

// The line raylib itself prints: the level's prefix, then the message
// formatted from at most 244 bytes of the format text, then a line feed.
std::string formatRaylibLine(int logLevel, const char *text, va_list args)
{
    constexpr size_t MAX_FORMAT = 256 - 12; // raylib's MAX_TRACELOG_MSG_LENGTH - 12
    std::string format;
    switch (logLevel) {
    case LOG_TRACE: format = "TRACE: "; break;
    case LOG_DEBUG: format = "DEBUG: "; break;
    case LOG_INFO: format = "INFO: "; break;
    case LOG_WARNING: format = "WARNING: "; break;
    case LOG_ERROR: format = "ERROR: "; break;
    case LOG_FATAL: format = "FATAL: "; break;
    default: break;
    }
    // Only the format is cut, before arguments are put in: a 300-byte format keeps 244 bytes.
    format.append(text, std::min(std::strlen(text), MAX_FORMAT));
    format += '\n';
    va_list copy;
    // The first vsnprintf only measures; it works on a copy because a va_list cannot be read
    // twice.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    // The format ends in a line feed, so 0 or below means a formatting error, and nothing is
    // written.
    if (length <= 0) return std::string();
    // Room for the terminator vsnprintf writes, which resize drops: length 9 gives 10 bytes,
    // trimmed to 9.
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), format.c_str(), args);
    line.resize(static_cast<size_t>(length));
    return line;
}

void raylibLogCallback(int logLevel, const char *text, va_list args)
{
    std::string line;
    try {
        line = formatRaylibLine(logLevel, text, args);
        // A capturing thread keeps every line, FATAL too, and returns before the exit below.
        if (raylibCapture) {
            raylibCapture->append(line);
            return;
        }
    } catch (...) {
        return; // out of memory: the line is dropped
    }
    if (!writeAll(line)) std::clearerr(stdout);
    // raylib ends the process after a fatal line only when it prints it itself.
    if (logLevel == LOG_FATAL) std::exit(EXIT_FAILURE);
}

} // namespace

void routeRaylibLog() { SetTraceLogCallback(raylibLogCallback); }

// Sets only the calling thread's target; the string must outlive the capture until nullptr is
// passed.
void captureRaylibLines(std::string *into) { raylibCapture = into; }

void writeRaylibLines(const std::string &lines)
{
    // One write per line, as raylib would have made them.
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        // A piece keeps its line feed; "a\nb" is written as "a\n" then "b".
        end = end == std::string::npos ? lines.size() : end + 1;
        if (!writeAll(lines.substr(start, end - start))) std::clearerr(stdout);
        start = end;
    }
}

void writeStats(int liveTextures, int luaKilobytes)
{
    const char *wanted = std::getenv("EMAKI_STATS");
    // An empty value counts as unset.
    if (wanted == nullptr || *wanted == '\0') return;
    char line[96];
    // At most 60 bytes with two ten-digit negative counts, so the buffer never truncates.
    int length = std::snprintf(line, sizeof line, "stats: live textures %d, Lua memory %d KB\n", liveTextures,
                               luaKilobytes);
    if (length <= 0) return;
    std::fwrite(line, 1, static_cast<size_t>(length), stderr);
    std::fflush(stderr);
}
