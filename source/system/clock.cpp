// system.clock: raylib's clock, or a fixed one of 60 frames a second.
#include "system/clock.h"

#include <raylib.h>

namespace {

constexpr int FIXED_FPS = 60;

// pixelsWanted starts true, so frames are drawn until frameEnded decides otherwise.
struct Clock {
    bool fixed = false;
    bool paced = true;
    long long frames = 0;
    bool pixelsWanted = true;
    FrameDriver driver;
};
Clock frameClock;

} // namespace

void useFixedClock(bool paced)
{
    frameClock.fixed = true;
    frameClock.paced = paced;
    // Restarting the count starts clockTime again from 0.
    frameClock.frames = 0;
}

bool fixedClock() { return frameClock.fixed; }

bool framesPaced() { return !frameClock.fixed || frameClock.paced; }

double clockTime()
{
    if (!frameClock.fixed) return GetTime();
    // Frames ended over 60: after 90 frames the time is 1.5 s.
    return static_cast<double>(frameClock.frames) / FIXED_FPS;
}

float clockFrameTime()
{
    if (!frameClock.fixed) return GetFrameTime();
    return 1.0f / FIXED_FPS;
}

long long clockFrames() { return frameClock.frames; }

void setFrameDriver(const FrameDriver &driver) { frameClock.driver = driver; }

void frameBeforePresent()
{
    if (frameClock.driver.beforePresent) frameClock.driver.beforePresent();
}

void frameEnded()
{
    // Counted only under the fixed clock, so clockFrames stays 0 on raylib's clock.
    if (frameClock.fixed) frameClock.frames++;
    if (frameClock.driver.afterFrame) frameClock.driver.afterFrame();
    // Decided for the next frame: true if paced, with no looksAtNextFrame, or when it answers yes.
    frameClock.pixelsWanted = framesPaced() || !frameClock.driver.looksAtNextFrame || frameClock.driver.looksAtNextFrame();
}

bool framePixelsWanted() { return frameClock.pixelsWanted; }
