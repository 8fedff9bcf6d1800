// system.clock: the time the game sees, and the driver of a run under test.
//
// Normally the clock is raylib's (GetTime, GetFrameTime) and nothing drives
// the frames. A run under test, a replay or a recording uses the fixed clock
// instead: every frame lasts exactly 1/60 s, the time is the count of frames
// ended over 60, and (for tests and replays) frames are not paced. A frame
// driver, when one is set, sees each frame just before it is presented and
// just after the window's events were read, the one place where it may feed
// input for the next frame.
#pragma once

struct FrameDriver {
    void (*beforePresent)() = nullptr; // the frame is drawn, not yet shown
    void (*afterFrame)() = nullptr;    // shown and the events read
};

// The fixed clock from now on; paced: whether frames still wait for their time.
void useFixedClock(bool paced);
bool fixedClock();
// Whether endFrame waits for the frame's deadline (false under an unpaced fixed clock).
bool framesPaced();

// The time since the start in seconds, and the last frame's length.
double clockTime();
float clockFrameTime();
// Frames ended so far under the fixed clock.
long long clockFrames();

void setFrameDriver(const FrameDriver &driver);

// Called by the end of every frame: before the present, and after the events.
void frameBeforePresent();
void frameEnded();
