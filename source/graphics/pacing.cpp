// graphics.pacing: the end of each frame, paced to the frame rate.
#include "graphics/pacing.h"

#include "graphics/unseen.h"

#include "system/abstraction.h"
#include "system/clock.h"
#include "system/platform.h"

#include <raylib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int64_t NS_PER_S = 1000000000;

struct Pacing {
    bool active = false;
    int64_t period = 0;       // nanoseconds per frame
    int64_t deadline = 0;     // end of the current frame, CLOCK_MONOTONIC
    int64_t lastHandOver = 0; // when a frame last skipped its wait
    void (*pollEvents)() = nullptr;
};
Pacing pacing;

bool raylibPaces()
{
    const char *setting = std::getenv("EMAKI_PACING");
    return setting != nullptr && std::strcmp(setting, "raylib") == 0;
}

} // namespace

void setFrameRate(int fps)
{
    SetTargetFPS(fps);
    if (!framesPaced()) {
        // A run under test goes as fast as frames are drawn.
        std::string quiet;
        captureRaylibLines(&quiet);
        SetTargetFPS(0);
        captureRaylibLines(nullptr);
    }
    if (fps <= 0 || raylibPaces()) {
        pacing.active = false;
        return;
    }
    // GLFW's event poll, which raylib exports with the rest of GLFW; without
    // it raylib keeps pacing, since input would be read a frame late.
    auto poll = reinterpret_cast<void (*)()>(windowSystemFunction("glfwPollEvents"));
    if (poll == nullptr) return;
    // raylib's wait off; the line SetTargetFPS writes about it is not news.
    std::string quiet;
    captureRaylibLines(&quiet);
    SetTargetFPS(0);
    captureRaylibLines(nullptr);
    pacing = Pacing{true, NS_PER_S / fps, 0, 0, poll};
}

long long nextFrameDeadline(long long lastDeadline, long long now, long long period)
{
    long long deadline = lastDeadline + period;
    return lastDeadline == 0 || now - deadline > period ? now : deadline;
}

bool handOverSkipsWait(long long lastHandOver, long long now)
{
    return lastHandOver == 0 || now - lastHandOver >= NS_PER_S;
}

void endFrame()
{
    frameBeforePresent();
    EndDrawing();
    if (pacing.active) {
        if (framesPaced()) {
            const int64_t now = monotonicNanoseconds();
            pacing.deadline = nextFrameDeadline(pacing.deadline, now, pacing.period);
            // A deadline already past returns at once (in the browser, after a yield).
            sleepUntilNanoseconds(pacing.deadline);
        } else {
            sleepUntilNanoseconds(0);
        }
        pacing.pollEvents();
    }
    frameEnded();
    drawPixels(framePixelsWanted());
}

void endHandOverFrame()
{
    if (!pacing.active || !handOverSkipsWait(pacing.lastHandOver, monotonicNanoseconds())) {
        endFrame();
        return;
    }
    frameBeforePresent();
    EndDrawing();
    pacing.lastHandOver = monotonicNanoseconds();
    pacing.deadline = 0;
    sleepUntilNanoseconds(0);
    pacing.pollEvents();
    frameEnded();
    drawPixels(framePixelsWanted());
}
