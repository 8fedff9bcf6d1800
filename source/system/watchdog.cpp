// system.watchdog: a clock thread that watches the main thread's script calls.
#include "system/watchdog.h"

#include "system/abstraction.h"
#include "system/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void endProcess(const std::string &line)
{
    debugWriteln(line);
    // The main thread is inside work that never returns: nothing of the
    // engine can be shut down from here, and static destructors would run
    // under its feet. The system releases the window and the files.
    _exit(1);
}

// Everything the thread shares with the main thread.
struct Watchdog {
    std::mutex lock;
    std::condition_variable wake;
    bool running = false;   // the thread runs until the program ends
    std::thread thread;

    // The open span (under lock).
    bool open = false;
    unsigned long generation = 0; // which span: a new one replaces an earlier one
    Clock::time_point start;
    double stopAfter = 0, endAfter = 0;
    char label[256] = {};
    unsigned long endedGeneration = 0; // a span whose end was already called
    Clock::time_point waitingUntil = Clock::time_point::max(); // when the thread wakes by itself

    std::atomic<bool> stopRequested{false};
    std::atomic<WatchdogEnd> end{endProcess};

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            running = false;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    // Waits until then, or until the main thread opens a span that is due
    // earlier (it wakes the thread only then: not once a frame).
    void sleepUntil(std::unique_lock<std::mutex> &hold, Clock::time_point then)
    {
        waitingUntil = then;
        if (then == Clock::time_point::max()) wake.wait(hold);
        else wake.wait_until(hold, then);
        waitingUntil = Clock::time_point::max();
    }

    void run()
    {
        std::unique_lock<std::mutex> hold(lock);
        while (running) {
            if (!open) {
                sleepUntil(hold, Clock::time_point::max());
                continue;
            }
            const unsigned long watched = generation;
            const bool stopping = stopRequested.load(std::memory_order_relaxed);
            const double bound = stopping ? endAfter : stopAfter;
            const Clock::time_point due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound));
            if (Clock::now() < due) {
                sleepUntil(hold, due);
                continue;
            }
            if (!stopping) {
                stopRequested.store(true, std::memory_order_release);
                continue;
            }
            if (endedGeneration == watched) {
                sleepUntil(hold, Clock::time_point::max());
                continue;
            }
            endedGeneration = watched;
            const std::string line = watchdogEndLine(label, endAfter);
            WatchdogEnd action = end.load();
            hold.unlock();
            action(line);
            hold.lock();
        }
    }
};

Watchdog &watchdog()
{
    static Watchdog dog;
    return dog;
}

} // namespace

void watchBegin(const char *label, double stopAfter, double endAfter)
{
    Watchdog &dog = watchdog();
    std::lock_guard<std::mutex> hold(dog.lock);
    // Without threads (the browser build) only the hook's limits apply; the
    // browser has its own answer to a page that stops responding.
    if (!dog.running && threadsAvailable()) {
        dog.running = true;
        dog.thread = std::thread([&dog] { dog.run(); });
    }
    dog.open = true;
    dog.generation++;
    dog.start = Clock::now();
    dog.stopAfter = stopAfter;
    dog.endAfter = endAfter;
    if (std::strncmp(dog.label, label, sizeof dog.label - 1) != 0) {
        std::strncpy(dog.label, label, sizeof dog.label - 1);
        dog.label[sizeof dog.label - 1] = '\0';
    }
    dog.stopRequested.store(false, std::memory_order_relaxed);
    const Clock::time_point due =
        dog.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(stopAfter));
    if (due < dog.waitingUntil) dog.wake.notify_one();
}

void watchEnd()
{
    Watchdog &dog = watchdog();
    std::lock_guard<std::mutex> hold(dog.lock);
    dog.open = false;
    dog.stopRequested.store(false, std::memory_order_relaxed);
}

bool watchStopRequested() { return watchdog().stopRequested.load(std::memory_order_acquire); }

void setWatchdogEnd(WatchdogEnd end) { watchdog().end.store(end ? end : endProcess); }

std::string watchdogEndLine(const std::string &label, double endAfter)
{
    return "Lua error: " + label + ": the script has not returned to the engine for " + logfmt::formatFloat(endAfter) +
           " seconds and cannot be stopped where it is (inside a library function such as a long pattern match, or "
           "a collector); the engine ends";
}
