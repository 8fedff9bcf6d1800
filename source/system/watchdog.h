// system.watchdog: a clock thread that watches the main thread's script calls.
//
// The main thread marks a span of work it cannot interrupt from outside (a
// script call, the closing of a script state) with watchBegin and watchEnd.
// A span still open stopAfter seconds after it began gets a stop request,
// which the main thread reads with watchStopRequested wherever it can stop
// the work gently. A span still open endAfter seconds after it began (work
// that cannot be stopped gently: a long pattern match in C, a collector that
// never returns) ends the process: the watchdog writes one log line naming
// the span and exits with status 1, so the window never stands frozen for
// good.
//
// The thread starts with the first span and is joined when the program ends.
// It shares with the main thread only this module's own record, under its
// mutex, and the stop request, an atomic; it touches no engine global.
#pragma once

#include <string>

// Opens a span now. label names it in the line written at its end (the
// script's path); at most 255 bytes of it are kept. Replaces an open span.
void watchBegin(const char *label, double stopAfter, double endAfter);

// Closes the open span, if any, and withdraws its stop request.
void watchEnd();

// True once the open span has run past its stopAfter. Cheap: one atomic read.
bool watchStopRequested();

// What ends the process at endAfter: by default writes the line and calls
// _exit(1). Tests put a recorder in its place (nullptr puts the default back);
// a recorder that returns leaves the span open and is not called again for it.
using WatchdogEnd = void (*)(const std::string &line);
void setWatchdogEnd(WatchdogEnd end);

// The log line written when a span passes its endAfter (without the log prefix).
std::string watchdogEndLine(const std::string &label, double endAfter);
