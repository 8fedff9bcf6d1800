// graphics.pacing: the end of each frame, paced to the frame rate.
//
// raylib 6.0 ends a frame by sleeping most of what is left of the frame
// period and spinning on the CPU for the last part. The engine paces frames
// itself instead: each frame has an absolute deadline one period after the
// last one, and the main thread sleeps until it (clock_nanosleep), so a
// late wake-up is not carried into the next frame and nothing spins. After
// the sleep the window's events are read, so the next frame sees input as
// fresh as after raylib's own wait. raylib still measures every frame
// (GetFrameTime) from one frame end to the next. EMAKI_PACING=raylib leaves
// the pacing to raylib, for comparison and as a way out.
#pragma once

// SetTargetFPS(fps) as always (raylib writes its line), then, unless raylib
// is to pace, switches raylib's wait off and paces endFrame instead.
void setFrameRate(int fps);

// EndDrawing, then the wait for the frame's deadline when the engine paces.
void endFrame();

// The end of a frame after which other work starts at once: the menu handing
// over to the game (or back), a chained script, the shutdown. Waiting out the
// period first would only delay that work and the first frame after it, so
// the frame is not paced and the count of deadlines starts again with the
// next frame. At most one frame a second skips its wait; a script that hands
// over in every frame is still paced.
void endHandOverFrame();

// Whether a hand-over frame at now may skip its wait, the last one having
// skipped at lastHandOver (0: none yet).
bool handOverSkipsWait(long long lastHandOver, long long now);

// The deadline of the frame that ends now (nanoseconds on one clock), one
// period after the last one. A frame late by less than a period keeps it (the
// next frame makes the time up); one later than that starts the count again
// from now, instead of hurrying the frames after it. The first frame (last
// deadline 0) starts the count.
long long nextFrameDeadline(long long lastDeadline, long long now, long long period);
