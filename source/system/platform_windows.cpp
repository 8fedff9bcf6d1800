// system.platform: the Windows side (mingw-w64).
#include "system/platform.h"

#include <windows.h>
#include <timeapi.h>

#include <GLFW/glfw3.h>

#include <cstring>
#include <thread>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

constexpr int64_t NS_PER_S = 1000000000;

int64_t counterFrequency()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    return frequency;
}

// A high-resolution waitable timer for this thread (Windows 10 1803 and
// later); nullptr where there is none, and sleeps fall back to Sleep at
// the 1 ms timer resolution asked for below.
HANDLE threadTimer()
{
    thread_local HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (made == nullptr) timeBeginPeriod(1);
        return made;
    }();
    return timer;
}

} // namespace

int64_t monotonicNanoseconds()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t frequency = counterFrequency();
    const int64_t ticks = static_cast<int64_t>(now.QuadPart);
    return ticks / frequency * NS_PER_S + ticks % frequency * NS_PER_S / frequency;
}

void sleepUntilNanoseconds(int64_t deadline)
{
    // The timer sleeps to within a fraction of a millisecond of the deadline;
    // the rest is waited out by yielding, so frames are paced as on Linux.
    constexpr int64_t SPIN_NS = 1000000;
    const HANDLE timer = threadTimer();
    for (;;) {
        const int64_t left = deadline - monotonicNanoseconds();
        if (left <= 0) return;
        if (left <= SPIN_NS) {
            SwitchToThread();
            continue;
        }
        const int64_t sleep = left - SPIN_NS;
        if (timer != nullptr) {
            LARGE_INTEGER due;
            due.QuadPart = -(sleep / 100); // relative, in 100 ns units
            if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
                WaitForSingleObject(timer, INFINITE);
                continue;
            }
        }
        Sleep(static_cast<DWORD>(sleep / 1000000));
    }
}

void *windowSystemFunction(const char *name)
{
    // GLFW is linked into the program, which exports nothing: the functions
    // the engine asks for by name are listed here.
    struct Named {
        const char *name;
        void *function;
    };
    static const Named known[] = {
        {"glfwPollEvents", reinterpret_cast<void *>(&glfwPollEvents)},
        {"glfwGetProcAddress", reinterpret_cast<void *>(&glfwGetProcAddress)},
        {"glfwGetCurrentContext", reinterpret_cast<void *>(&glfwGetCurrentContext)},
        {"glfwSetWindowShouldClose", reinterpret_cast<void *>(&glfwSetWindowShouldClose)},
        {"glfwSetKeyCallback", reinterpret_cast<void *>(&glfwSetKeyCallback)},
        {"glfwSetCharCallback", reinterpret_cast<void *>(&glfwSetCharCallback)},
        {"glfwSetMouseButtonCallback", reinterpret_cast<void *>(&glfwSetMouseButtonCallback)},
        {"glfwSetCursorPosCallback", reinterpret_cast<void *>(&glfwSetCursorPosCallback)},
    };
    for (const Named &each : known)
        if (std::strcmp(each.name, name) == 0) return each.function;
    return nullptr;
}

unsigned processorCount()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    int count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) count = __builtin_popcountll(process);
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

bool threadsAvailable()
{
    return true;
}
