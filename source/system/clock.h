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
    // Whether the frame that starts next is looked at (its pixels read);
    // nullptr: every frame is. Asked after afterFrame, under an unpaced
    // fixed clock only.
    bool (*looksAtNextFrame)() = nullptr;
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

// Whether the frame being drawn needs its pixels. Under an unpaced fixed
// clock, a frame the driver does not look at is not rasterised: the game runs
// it all the same (scripts, input, the console, what is drawn and where), but
// the renderer skips the pixels, most of a frame's time on a software
// renderer. Every frame is drawn from a cleared window, so the frames that
// are looked at have the same pixels as when every frame is drawn. Anything
// that reads the window's pixels must run in a frame the driver asked for.
bool framePixelsWanted();

// Called by the end of every frame: before the present, and after the events.
void frameBeforePresent();
void frameEnded();
