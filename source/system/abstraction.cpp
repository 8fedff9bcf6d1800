// system.abstraction: the console log.
#include "system/abstraction.h"

#include "variables/variables.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace logfmt {

void append(std::string &out, std::string_view text) { out.append(text); }
void append(std::string &out, const char *text) { out.append(text ? text : "(null)"); }
void append(std::string &out, const std::string &text) { out.append(text); }
void append(std::string &out, bool value) { out.append(value ? "true" : "false"); }
void append(std::string &out, char value) { out.push_back(value); }
void append(std::string &out, long long value) { out.append(std::to_string(value)); }
void append(std::string &out, unsigned long long value) { out.append(std::to_string(value)); }
void append(std::string &out, double value) { out.append(formatFloat(value)); }

std::string formatFloat(double value)
{
    if (std::isnan(value)) return "nan";
    char buffer[64];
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
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
    return std::fflush(stdout) == 0;
}

void writeLogLine(const std::string &line)
{
    if (writeAll(line)) return;
    int err = errno;
    std::clearerr(stdout);
    // Report the failure once in place of the line; if that fails too, drop it.
    std::string report = "INFO: ENGINE: ";
    report += std::strerror(err);
    report += '\n';
    if (!writeAll(report)) std::clearerr(stdout);
}

void writePlainLine(const std::string &text)
{
    std::string line = text;
    line += '\n';
    if (!writeAll(line)) std::clearerr(stdout);
}

void writeStats(int liveTextures, int luaKilobytes)
{
    const char *wanted = std::getenv("EMAKI_STATS");
    if (wanted == nullptr || *wanted == '\0') return;
    char line[96];
    int length = std::snprintf(line, sizeof line, "stats: live textures %d, Lua memory %d KB\n", liveTextures,
                               luaKilobytes);
    if (length <= 0) return;
    std::fwrite(line, 1, static_cast<size_t>(length), stderr);
    std::fflush(stderr);
}
