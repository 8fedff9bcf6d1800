// author.playthrough: reading a play-through file.
#include "author/playthrough.h"

#include "system/keynames.h"

#include <raylib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace {

// words and quoted run in parallel, one entry per word at the same index. problem keeps the last
// splitting message, and the words read so far are still returned.
struct Words {
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::string problem;
};

// Splits a line into words; "..." is one word (\" and \\ inside), # starts a comment.
Words splitLine(std::string_view line)
{
    Words out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            i++;
            continue;
        }
        // A '#' starts a comment only where a word would begin; inside an unquoted word such as
        // a#b it stays part of that word.
        if (c == '#') break;
        if (c == '"') {
            std::string word;
            i++;
            bool closed = false;
            while (i < line.size()) {
                // A backslash takes the next character literally, whatever it is, so \n inside
                // quotes becomes a plain 'n'. A backslash that ends the line is kept as itself.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    i++;
                    break;
                } else {
                    word += line[i++];
                }
            }
            // The unclosed word is still pushed, but parsePlayThrough skips any line whose split
            // reports a problem.
            if (!closed) out.problem = "a text in quotes is not closed";
            out.words.push_back(word);
            out.quoted.push_back(true);
            continue;
        }
        // An unquoted word runs to the next space, so a quote in its middle, as in ab"c, stays
        // part of it.
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) i++;
        out.words.emplace_back(line.substr(start, i - start));
        out.quoted.push_back(false);
    }
    return out;
}

// from_chars takes a leading '-' but not '+' or spaces, and the whole word must be used: "30x" and
// " 30" both fail. On failure out is left unchanged.
bool readNumber(const std::string &word, long long &out, long long low, long long high)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < low || value > high) return false;
    out = value;
    return true;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// 60*60*60*24 is 5,184,000 frames, a day at 60 frames a second.
constexpr long long MAX_FRAMES = 60LL * 60 * 60 * 24; // a day of frames
// 1<<20 is 1,048,576. Bounding coordinates by it keeps the later casts to int in range.
constexpr long long MAX_COORD = 1 << 20;

} // namespace

// The name is lowercased first, so "Ctrl" matches the alias and becomes
// keyCodeByName("leftcontrol"). For a name with no alias, a code of 0 from keyCodeByName counts as
// unknown and gives -1.
int keyByName(std::string_view name)
{
    // The script's key names, and the names people write for the same keys.
    static const std::pair<const char *, const char *> aliases[] = {
        {"return", "enter"}, {"esc", "escape"},     {"control", "leftcontrol"}, {"ctrl", "leftcontrol"},
        {"shift", "leftshift"}, {"alt", "leftalt"},
    };
    const std::string n = lower(name);
    for (const auto &[alias, keyName] : aliases)
        if (n == alias) return keyCodeByName(keyName);
    const int code = keyCodeByName(n);
    return code == 0 ? -1 : code;
}

PlayThrough parsePlayThrough(std::string_view text)
{
    PlayThrough out;
    int lineNumber = 0;
    size_t start = 0;
    // The test is <= so that text after the last newline still forms a line, and empty text gives
    // one blank line. A trailing newline gives a final empty line, which is skipped as blank.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        lineNumber++;
        // CRLF files lose the '\r', so "press Enter\r" still reads Enter.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const Words split = splitLine(line);
        auto problem = [&](const std::string &message) { out.errors.emplace_back(lineNumber, message); };
        // A splitting problem drops the whole line: no step is added for it.
        if (!split.problem.empty()) {
            problem(split.problem);
            continue;
        }
        const std::vector<std::string> &w = split.words;
        if (w.empty()) continue;
        // Only the verb is lowercased here. Arguments keep their case, so quoted texts and
        // screenshot names stay as written.
        const std::string verb = lower(w[0]);
        const size_t args = w.size() - 1;
        Step step;
        step.line = lineNumber;
        long long a = 0, b = 0;
        if (verb == "press") {
            step.kind = StepKind::Press;
            // The step is still appended after a problem. runPlayThroughs refuses any plan with
            // errors before running it, so such steps are never played.
            if (args == 0) problem("press needs at least one key, as in: press Enter");
            for (size_t i = 1; i < w.size(); i++) {
                const int key = keyByName(w[i]);
                if (key < 0) problem("unknown key '" + w[i] + "'");
                // An unknown key pushes -1, keeping the position of each key in step.keys.
                step.keys.push_back(key);
            }
        } else if (verb == "hold") {
            step.kind = StepKind::Hold;
            // The key is looked up only when there are exactly two arguments; otherwise it stays
            // -1 and the problem is reported.
            const int key = args == 2 ? keyByName(w[1]) : -1;
            if (args != 2 || key < 0 || !readNumber(w[2], step.frames, 1, MAX_FRAMES))
                problem("hold needs a key and a number of frames, as in: hold Control 90");
            step.keys.push_back(key);
        } else if (verb == "click" || verb == "move") {
            step.kind = verb == "click" ? StepKind::Click : StepKind::Move;
            if (args != 2 || !readNumber(w[1], a, -MAX_COORD, MAX_COORD) || !readNumber(w[2], b, -MAX_COORD, MAX_COORD))
                problem(verb + " needs a window position in pixels, as in: " + verb + " 640 480");
            step.x = static_cast<int>(a);
            step.y = static_cast<int>(b);
        } else if (verb == "choose") {
            step.kind = StepKind::Choose;
            // A quoted word is a label, so choose "2" looks for an answer labelled 2. A bare
            // number is 1-based: choose 1 stores index 0.
            if (args == 1 && split.quoted[1]) step.text = w[1];
            else if (args == 1 && readNumber(w[1], a, 1, 1 << 30)) step.choice = static_cast<int>(a - 1);
            else problem("choose needs an answer's number from 1 or its label in quotes, as in: choose 2");
        } else if (verb == "type") {
            step.kind = StepKind::Type;
            if (args != 1 || !split.quoted[1]) problem("type needs a text in quotes, as in: type \"Ada\"");
            else step.text = w[1];
        } else if (verb == "wait" && args == 1 && !split.quoted[1]) {
            step.kind = StepKind::WaitFrames;
            if (!readNumber(w[1], step.frames, 0, MAX_FRAMES)) problem("wait needs a number of frames, as in: wait 30");
        } else if (verb == "wait") {
            step.kind = StepKind::WaitLine;
            step.frames = DEFAULT_WAIT_FRAMES;
            // The form is wait for "text" with an optional frame count. When the count is missing,
            // frames keeps the 600 set just above.
            const bool form = (args == 2 || args == 3) && lower(w[1]) == "for" && split.quoted[2];
            if (!form || (args == 3 && !readNumber(w[3], step.frames, 1, MAX_FRAMES)))
                problem("wait needs a number of frames or a line, as in: wait 30, or: wait for \"demo: title\" 600");
            else step.text = w[2];
        } else if (verb == "expect" && args >= 1 && !split.quoted[1] && lower(w[1]) == "end") {
            step.kind = StepKind::ExpectEnd;
            step.frames = DEFAULT_END_FRAMES;
            if (args > 2 || (args == 2 && !readNumber(w[2], step.frames, 1, MAX_FRAMES)))
                problem("expect end takes at most a number of frames, as in: expect end 600");
        } else if (verb == "expect") {
            step.kind = StepKind::ExpectLine;
            if (args != 1 || !split.quoted[1]) problem("expect needs a line's text in quotes, or end");
            else step.text = w[1];
        } else if (verb == "screenshot") {
            step.kind = StepKind::Screenshot;
            bool ok = args == 1 || args == 2;
            if (ok) {
                step.text = w[1];
                // The name may not hold a slash or backslash or begin with a dot, so it cannot
                // name a folder or reach outside the screenshot folder as .. would.
                ok = !step.text.empty() && step.text.find_first_of("/\\") == std::string::npos && step.text[0] != '.';
            }
            if (ok && args == 2) {
                std::string share = w[2];
                // The percent sign is optional: "0.5%" and "0.5" give the same share.
                if (!share.empty() && share.back() == '%') share.pop_back();
                // Digits and one point only: strtod alone would also take "inf", "0x1p3" and spaces.
                ok = !share.empty() && share.find_first_not_of("0123456789.") == std::string::npos;
                char *last = nullptr;
                const double percent = ok ? std::strtod(share.c_str(), &last) : -1.0;
                // The digit check lets "1.2.3" through, but strtod stops at the second point, so
                // the end test rejects it. "0.5" gives a tolerance of 0.005.
                ok = ok && last == share.c_str() + share.size() && percent >= 0 && percent <= 100;
                step.tolerance = percent / 100.0;
            }
            if (!ok) problem("screenshot needs a name (no folders) and may take a share of pixels, as in: screenshot title 0.5%");
        } else if (verb == "allow" && args == 1 && lower(w[1]) == "errors") {
            // allow errors adds no step, and a repeated line only sets the flag again.
            out.allowErrors = true;
            continue;
        } else {
            // This also catches allow without errors, and any other verb.
            problem("unknown step '" + w[0] + "'");
            continue;
        }
        // Each recognised line becomes one step, even when it reported a problem.
        out.steps.push_back(step);
    }
    return out;
}
