// author.devscreen: the error screen, the EventLoop overlay and F5.
//
// Drawn with raylib's own font, which is always there: the script may have
// unloaded or replaced the game's.
#include "author/devscreen.h"

#include "graphics/pacing.h"
#include "scripts/lua.h"
#include "system/abstraction.h"
#include "system/notices.h"

#include <raylib.h>

#include <algorithm>
#include <vector>

bool devMode = false;

namespace {

constexpr int KEY_CODE_F5 = 294;
constexpr int KEY_CODE_ESCAPE = 256;
constexpr const char *RELOAD_HINT = "F5 reload \xC2\xB7 Esc quit";

// The EventLoop errors since the script started, each distinct message once
// with how often it came (the latest last), and the messages already logged.
struct RepeatedError {
    std::string message;
    unsigned long count = 0;
};
std::vector<RepeatedError> eventLoopErrors;
unsigned long errorsCounted = 0;
std::vector<std::string> errorsLogged;
constexpr size_t MAX_DISTINCT_ERRORS = 64;

// How many of the missed loads have had their "dev: " line.
size_t missedLoadsLogged = 0;

// Set when the error screen took an F5 press: raylib reports the press until
// its next poll of input, and the frame loop must not take it a second time.
bool reloadKeyTaken = false;

} // namespace

void setDevMode(bool on) { devMode = on; }

void resetDevScreen()
{
    devMode = false;
    eventLoopErrors.clear();
    errorsCounted = 0;
    errorsLogged.clear();
    missedLoadsLogged = 0;
    reloadKeyTaken = false;
}

namespace {

float fontSize()
{
    return std::max(20.0f, static_cast<float>(GetScreenHeight()) / 32.0f);
}

// Lines of text no wider than width, broken at spaces (a longer word is cut).
std::vector<std::string> wrap(const std::string &text, float width, float size, size_t maxLines)
{
    std::vector<std::string> lines;
    const Font font = GetFontDefault();
    const float spacing = size / 10.0f;
    size_t at = 0;
    while (at < text.size() && lines.size() < maxLines) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, std::min<size_t>(end - at, 400));
        while (line.size() > 1 && MeasureTextEx(font, line.c_str(), size, spacing).x > width) {
            const size_t space = line.rfind(' ', line.size() - 2);
            line.resize(space != std::string::npos && space > 0 ? space : line.size() - 1);
        }
        lines.push_back(line);
        at += line.size();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) at++;
    }
    if (at < text.size() && !lines.empty()) lines.back() += " ...";
    return lines;
}

void drawLine(const std::string &text, float x, float y, float size, Color color)
{
    DrawTextEx(GetFontDefault(), text.c_str(), Vector2{x, y}, size, size / 10.0f, color);
}

} // namespace

ErrorParts splitErrorText(const std::string &text)
{
    // "file:LINE: message", as Lua writes the place of an error.
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        size_t end = colon + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') end++;
        if (end > colon + 1 && text.compare(end, 2, ": ") == 0 && colon > 0)
            return {text.substr(0, end), text.substr(end + 2)};
        if (text.compare(colon, 2, ": ") == 0 && colon > 0 && text.find(' ') > colon)
            return {text.substr(0, colon), text.substr(colon + 2)}; // "path: message"
    }
    return {"", text};
}

DevChoice showScriptError()
{
    const ErrorParts parts = splitErrorText(scriptErrors.loadError);
    debugWriteln("dev: script error shown in the window (", RELOAD_HINT, "): ", scriptErrors.loadError);
    for (;;) {
        // A frame first: its end polls input, so a press from before (the F5
        // that ran the failing script) is not taken for a new one.
        const float width = static_cast<float>(GetScreenWidth());
        const float height = static_cast<float>(GetScreenHeight());
        const float size = fontSize();
        const float margin = size * 1.5f;
        BeginDrawing();
        ClearBackground(Color{40, 16, 16, 255});
        float y = margin;
        drawLine(parts.place.empty() ? "Script error" : parts.place, margin, y, size * 1.5f, Color{255, 200, 80, 255});
        y += size * 2.5f;
        const size_t room = static_cast<size_t>(std::max(1.0f, (height - y - margin * 2) / (size * 1.3f)));
        for (const std::string &line : wrap(parts.message, width - 2 * margin, size, room)) {
            drawLine(line, margin, y, size, Color{255, 255, 255, 255});
            y += size * 1.3f;
        }
        drawLine(RELOAD_HINT, margin, height - margin - size, size, Color{180, 180, 180, 255});
        endFrame();
        if (WindowShouldClose() || IsKeyPressed(KEY_CODE_ESCAPE)) return DevChoice::Quit;
        if (IsKeyPressed(KEY_CODE_F5)) {
            reloadKeyTaken = true;
            return DevChoice::Reload;
        }
    }
}

bool devReloadPressed(const char *path)
{
    if (!devMode || reloadKeyTaken || !IsKeyPressed(KEY_CODE_F5)) return false;
    debugWriteln("dev: reloading ", path);
    return true;
}

namespace {

// Counts the errors of the frames since the last call under their messages:
// EventLoop runs once a frame, so what came since is the latest message's.
void countEventLoopErrors()
{
    if (scriptErrors.eventLoopErrors < errorsCounted) {
        eventLoopErrors.clear(); // a new script: its own count
        errorsCounted = 0;
    }
    const unsigned long added = scriptErrors.eventLoopErrors - errorsCounted;
    errorsCounted = scriptErrors.eventLoopErrors;
    if (added == 0) return;
    const std::string &message = scriptErrors.eventLoopError;
    auto same = std::find_if(eventLoopErrors.begin(), eventLoopErrors.end(),
                             [&](const RepeatedError &e) { return e.message == message; });
    RepeatedError entry{message, 0};
    if (same != eventLoopErrors.end()) {
        entry = *same;
        eventLoopErrors.erase(same);
    } else if (eventLoopErrors.size() >= MAX_DISTINCT_ERRORS) {
        eventLoopErrors.erase(eventLoopErrors.begin());
    }
    entry.count += added;
    eventLoopErrors.push_back(std::move(entry));
    if (errorsLogged.size() < MAX_DISTINCT_ERRORS &&
        std::find(errorsLogged.begin(), errorsLogged.end(), message) == errorsLogged.end()) {
        errorsLogged.push_back(message);
        debugWriteln("dev: EventLoop error shown in the window: ", message);
    }
}

std::string times(unsigned long count) { return std::to_string(count) + (count == 1 ? " time" : " times"); }

// The band at the top: files a load found nothing in.
void drawMissedLoads(float width, float size, float pad)
{
    const std::vector<MissedLoad> &missed = missedLoads();
    for (; missedLoadsLogged < missed.size(); missedLoadsLogged++) {
        const MissedLoad &entry = missed[missedLoadsLogged];
        debugWriteln("dev: shown in the window: ", entry.kind, " ", entry.path, " could not be loaded");
    }
    if (missed.empty()) return;
    constexpr size_t SHOWN = 4;
    std::vector<std::string> lines;
    for (size_t k = missed.size() > SHOWN ? missed.size() - SHOWN : 0; k < missed.size(); k++) {
        const MissedLoad &entry = missed[k];
        lines.push_back(entry.kind + " " + entry.path + (entry.count > 1 ? " (" + times(entry.count) + ")" : ""));
    }
    const size_t more = (missed.size() > SHOWN ? missed.size() - SHOWN : 0) + missedLoadsNotKept();
    const float band = pad * 2 + size * 1.3f * static_cast<float>(lines.size() + 1 + (more ? 1 : 0));
    DrawRectangleRec(Rectangle{0, 0, width, band}, Color{0, 0, 0, 200});
    float y = pad;
    drawLine("Could not be loaded (missing or unreadable):", pad, y, size, Color{255, 200, 80, 255});
    for (const std::string &line : lines) {
        y += size * 1.3f;
        drawLine(wrap(line, width - 2 * pad, size, 1).front(), pad, y, size, Color{255, 255, 255, 255});
    }
    if (more) drawLine("and " + std::to_string(more) + " more", pad, y + size * 1.3f, size, Color{180, 180, 180, 255});
}

} // namespace

void drawDevOverlay()
{
    if (!devMode) return;
    reloadKeyTaken = false; // this frame's end polls input anew
    const float width = static_cast<float>(GetScreenWidth());
    const float height = static_cast<float>(GetScreenHeight());
    const float size = fontSize() * 0.8f;
    const float pad = size * 0.6f;
    drawMissedLoads(width, size, pad);
    countEventLoopErrors();
    if (scriptErrors.eventLoopErrors == 0 || eventLoopErrors.empty()) return;
    const RepeatedError &latest = eventLoopErrors.back();
    const std::vector<std::string> lines = wrap(latest.message, width - 2 * pad, size, 3);
    const bool others = eventLoopErrors.size() > 1;
    const float band = pad * 2 + size * 1.3f * static_cast<float>(lines.size() + 1 + (others ? 1 : 0));
    DrawRectangleRec(Rectangle{0, height - band, width, band}, Color{0, 0, 0, 200});
    float y = height - band + pad;
    drawLine("Error in EventLoop (" + times(latest.count) + ") - F5 reload", pad, y, size, Color{255, 120, 100, 255});
    for (const std::string &line : lines) {
        y += size * 1.3f;
        drawLine(line, pad, y, size, Color{255, 255, 255, 255});
    }
    if (others) {
        unsigned long count = 0;
        for (size_t k = 0; k + 1 < eventLoopErrors.size(); k++) count += eventLoopErrors[k].count;
        drawLine("and " + std::to_string(eventLoopErrors.size() - 1) + " other error" +
                     (eventLoopErrors.size() > 2 ? "s" : "") + " (" + times(count) + ")",
                 pad, y + size * 1.3f, size, Color{180, 180, 180, 255});
    }
}
