// system.platform: the desktop side (Linux and other POSIX systems).
#include "system/platform.h"

#include <cerrno>
#include <thread>

#include <dlfcn.h>
#include <sched.h>
#include <time.h>

namespace {
constexpr int64_t NS_PER_S = 1000000000;
}

int64_t monotonicNanoseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A reading of 3 s and 250 ns gives 3000000250.
    return static_cast<int64_t>(now.tv_sec) * NS_PER_S + now.tv_nsec;
}

void sleepUntilNanoseconds(int64_t deadline)
{
    // The deadline is absolute. A sleep cut short by a signal (EINTR, which clock_nanosleep
    // returns rather than setting errno) therefore resumes toward the same instant, and a deadline
    // already past returns at once.
    struct timespec until = {static_cast<time_t>(deadline / NS_PER_S), static_cast<long>(deadline % NS_PER_S)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void *windowSystemFunction(const char *name)
{
    // RTLD_DEFAULT searches the symbols already loaded into the process, raylib's among them.
    return dlsym(RTLD_DEFAULT, name);
}

unsigned processorCount()
{
    cpu_set_t cores;
    int count = 0;
    // The affinity mask counts the cores this process may use. If it cannot be read,
    // hardware_concurrency is used, and 1 if that is also unknown.
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) count = CPU_COUNT(&cores);
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

bool threadsAvailable()
{
    return true;
}

void playerFileWritten()
{
}
