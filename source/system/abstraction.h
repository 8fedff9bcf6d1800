// system.abstraction: the console log.
//
// debugWriteln(values...) writes one line to standard output: "INFO: ENGINE: "
// followed by the values with nothing between them. Each line is built first
// and then written and flushed as one write, so it interleaves cleanly with
// raylib's and Lua's own output and survives a crash.
#pragma once

#include <raylib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

struct TextureEngine;

namespace logfmt {
void append(std::string &out, std::string_view text);
void append(std::string &out, const char *text);
void append(std::string &out, const std::string &text);
void append(std::string &out, bool value);
void append(std::string &out, char value);
void append(std::string &out, long long value);
void append(std::string &out, unsigned long long value);
void append(std::string &out, double value);
void append(std::string &out, const Texture &texture);
void append(std::string &out, const Color &color);
void append(std::string &out, const TextureEngine &slot);

// Integers of every width go through the 64-bit forms, floats through the
// six-significant-digit form; 8-bit values print as numbers.
template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
void append(std::string &out, T value)
{
    if constexpr (std::is_signed_v<T>) append(out, static_cast<long long>(value));
    else append(out, static_cast<unsigned long long>(value));
}
inline void append(std::string &out, float value) { append(out, static_cast<double>(value)); }

// Formats a float as "%g" does (six significant digits, no trailing zeros),
// with "nan" for not-a-number.
std::string formatFloat(double value);
} // namespace logfmt

// Writes a finished line (prefix and line feed included) as one write.
void writeLogLine(const std::string &line);

// Writes a line without the log prefix (the script error line, the version check).
void writePlainLine(const std::string &text);

// raylib's own lines. routeRaylibLog hands raylib a log callback that writes
// each line as raylib would (its level prefix, the text, a line feed) as one
// flushed write. A thread that collects (captureRaylibLines with a text to
// append to; nullptr stops) keeps its lines instead: a worker decoding an
// image ahead of time, whose lines the main thread writes with
// writeRaylibLines when it takes the image, so the console reads as if the
// image had been loaded there and then.
void routeRaylibLog();
void captureRaylibLines(std::string *into);
void writeRaylibLines(const std::string &lines);

// Run statistics for tests that watch a long run: with the environment
// variable EMAKI_STATS set (not empty), writes "stats: live textures N, Lua
// memory K KB" (the counts given) to standard error as one line; otherwise nothing. The console
// log on standard output never shows it.
void writeStats(int liveTextures, int luaKilobytes);

template <typename... Args>
void debugWriteln(const Args &...args) noexcept
{
    try {
        std::string line = "INFO: ENGINE: ";
        (logfmt::append(line, args), ...);
        line += '\n';
        writeLogLine(line);
    } catch (...) {
        // Out of memory while formatting: the line is dropped.
    }
}
