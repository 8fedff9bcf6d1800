// Fuzz target: the console log's formatting of every value kind it takes:
// text (with NUL bytes and invalid UTF-8), C strings (null included),
// booleans, characters, integers of every width, floats and doubles (NaN,
// infinities, subnormals), and the Texture, Color and TextureEngine records.
// Each value is formatted on its own and checked against what its kind must
// look like; then the whole sequence goes through debugWriteln as one line.
#include "fuzz_support.h"

#include "system/abstraction.h"
#include "variables/variables.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using fuzzsupport::check;

namespace {

// Formats one value alone through logfmt::append into an empty string, so its text can be judged
// apart from a whole line.
std::string formatted(auto value)
{
    std::string out;
    logfmt::append(out, value);
    return out;
}

template <typename T>
void checkInteger(T value)
{
    // The text must read back with std::from_chars, use up every byte and give the same value. So
    // a uint8_t must print as digits: 65 gives "65", not "A".
    std::string text = formatted(value);
    T back{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    check(error == std::errc() && end == text.data() + text.size() && back == value,
          "integer does not read back: " + text);
}

void checkFloat(double value, double tolerance)
{
    std::string text = logfmt::formatFloat(value);
    if (std::isnan(value)) {
        check(text == "nan", "NaN prints as " + text);
        return;
    }
    if (std::isinf(value)) {
        check(text == (value > 0 ? "inf" : "-inf"), "infinity prints as " + text);
        return;
    }
    // Thirteen characters fit the longest six-digit form, for example "-1.23457e-308": a sign, one
    // digit, a point, five digits, "e", an exponent sign and three digits.
    check(text.find('\n') == std::string::npos && !text.empty(), "float text is empty or multi-line");
    check(text.size() <= 13, "float text longer than six significant digits allow: " + text);
    double back = std::strtod(text.c_str(), nullptr);
    double error = std::fabs(back - value);
    // A relative error up to the tolerance passes. Values so tiny that the absolute error is under
    // 1e-300 pass whatever their relative error.
    check(error <= std::fabs(value) * tolerance || error < 1e-300, "float does not read back: " + text);
    // No trailing zeros after a decimal point.
    size_t point = text.find('.');
    if (point != std::string::npos) {
        size_t e = text.find('e');
        // The last digit before an exponent, or at the end, is checked: "2.50", "3." and
        // "1.50e+10" all fail.
        size_t last = (e == std::string::npos ? text.size() : e) - 1;
        check(text[last] != '0' && text[last] != '.', "trailing zero in " + text);
    }
}

Texture pickTexture(FuzzedDataProvider &in)
{
    Texture t;
    t.id = in.ConsumeIntegral<unsigned>();
    t.width = in.ConsumeIntegral<int>();
    t.height = in.ConsumeIntegral<int>();
    t.mipmaps = in.ConsumeIntegral<int>();
    t.format = in.ConsumeIntegral<int>();
    return t;
}

Color pickColor(FuzzedDataProvider &in)
{
    return Color{in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                 in.ConsumeIntegral<uint8_t>()};
}

float pickFloat(FuzzedDataProvider &in)
{
    // Raw bits let NaN payloads, both infinities, subnormals and negative zero all come up.
    uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    static_assert(sizeof f == sizeof bits);
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double pickDouble(FuzzedDataProvider &in)
{
    uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::quietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::string line;
    int values = 0;
    // The count is tested before the increment, so each input formats at most 64 values.
    while (in.remaining_bytes() > 0 && values++ < 64) {
        switch (in.ConsumeIntegralInRange<int>(0, 12)) {
        case 0: {
            std::string text = in.ConsumeRandomLengthString(256);
            // Text must come out byte for byte, NUL bytes and invalid UTF-8 included. Only these
            // texts are collected into the final line.
            check(formatted(std::string_view(text)) == text, "text is not written unchanged");
            line += text;
            break;
        }
        case 1: {
            std::string text = in.ConsumeRandomLengthString(64);
            const char *c = in.ConsumeBool() ? text.c_str() : nullptr;
            std::string out = formatted(c);
            // A null C string only has to produce some non-empty text.
            check(c ? out == std::string(c) : !out.empty(), "C string");
            break;
        }
        case 2: {
            bool b = in.ConsumeBool();
            check(formatted(b) == (b ? "true" : "false"), "bool");
            break;
        }
        case 3: checkInteger(in.ConsumeIntegral<uint8_t>()); break;
        case 4: checkInteger(in.ConsumeIntegral<int16_t>()); break;
        case 5: checkInteger(in.ConsumeIntegral<int32_t>()); break;
        case 6: checkInteger(in.ConsumeIntegral<uint32_t>()); break;
        case 7: checkInteger(in.ConsumeIntegral<int64_t>()); break;
        case 8: checkInteger(in.ConsumeIntegral<uint64_t>()); break;
        case 9: {
            float f = pickFloat(in);
            checkFloat(f, 5e-6);
            // Here the float is widened to double for formatFloat, and the float overload must
            // print it the same way.
            check(formatted(f) == logfmt::formatFloat(f), "float and double forms differ");
            break;
        }
        case 10: checkFloat(pickDouble(in), 5e-6); break;
        case 11: {
            Texture t = pickTexture(in);
            Color c = pickColor(in);
            std::string text = formatted(t) + formatted(c);
            // Each record is bracketed by its own name and parentheses, so the two joined must
            // meet as ")Color(".
            check(text.rfind("Texture(", 0) == 0 && text.find(")Color(") != std::string::npos && text.back() == ')',
                  "record form: " + text);
            break;
        }
        case 12: {
            TextureEngine slot;
            slot.drawTexture = in.ConsumeBool();
            slot.justDrawn = in.ConsumeBool();
            slot.width = pickFloat(in);
            slot.height = pickFloat(in);
            slot.x = pickFloat(in);
            slot.y = pickFloat(in);
            slot.texture = pickTexture(in);
            slot.scale = pickFloat(in);
            slot.color = pickColor(in);
            slot.alpha = pickFloat(in);
            slot.targetAlpha = pickFloat(in);
            slot.fadeSpeed = pickFloat(in);
            slot.isFading = in.ConsumeBool();
            std::string text = formatted(slot);
            // Thirteen fields, the texture's five and the colour's four: 12 + 4 + 3 separators.
            size_t separators = 0;
            for (size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at + 1)) separators++;
            check(text.rfind("TextureEngine(", 0) == 0 && text.back() == ')' && separators == 19,
                  "slot form: " + text);
            // The slot also goes through a whole log line behind a text prefix.
            debugWriteln("slot: ", slot);
            break;
        }
        }
    }
    // One line mixes the collected text with a float, a bool, a byte, a 64-bit integer and a
    // double. It is written even when no values were consumed.
    debugWriteln(line, 1.5f, true, uint8_t(7), int64_t(-1), 0.016);
    return 0;
}
