// system.platform: what differs between the desktop and the browser build.
//
// Each function has two definitions: platform.cpp (Linux and other POSIX
// desktops) and platform_web.cpp (the browser, built with emscripten); the
// build compiles one of them. The rest of the engine calls these instead of
// the system directly.
#pragma once

#include <cstdint>

// Nanoseconds on a monotonic clock.
int64_t monotonicNanoseconds();

// Waits until the monotonic clock reaches deadline. In the browser the wait
// hands control back to the page, which draws the frame and delivers input.
void sleepUntilNanoseconds(int64_t deadline);

// A window-system function the raylib library carries (GLFW's), by name;
// nullptr when there is none.
void *windowSystemFunction(const char *name);

// The processors this process may run on (at least 1).
unsigned processorCount();

// Whether the engine may start threads of its own (not in the browser: a
// page that runs threads needs headers plain hosting cannot give).
bool threadsAvailable();

// Called once a file the player keeps (values, settings, saves) has been
// written in full and renamed into place. The desktop has nothing to do; the
// browser keeps the data folder in IndexedDB and the page copies it there.
void playerFileWritten();
