#include "graphics/pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacing, EachDeadlineIsOnePeriodAfterTheLastUnlessAFrameRanAWholePeriodLate)
{
    constexpr long long P = 16666667; // 1/60 s in nanoseconds
    struct Row {
        const char *what;
        long long last, now, expected;
    };
    const Row rows[] = {
        {"first frame: the count starts now", 0, 5 * P, 5 * P},
        {"early: sleep to one period after the last deadline", 10 * P, 10 * P + P / 2, 11 * P},
        // Waking late does not move the next deadline: oversleeping is not carried on.
        {"a little late: the deadline stays, the next frame makes it up", 10 * P, 11 * P + P / 3, 11 * P},
        {"late by exactly a period: still made up", 10 * P, 12 * P, 11 * P},
        {"later than a period: the count starts again from now", 10 * P, 12 * P + 1, 12 * P + 1},
    };
    for (const Row &row : rows) EXPECT_EQ(nextFrameDeadline(row.last, row.now, P), row.expected) << row.what;

    // Frames that wake 1 ms late every time still average exactly one period.
    long long deadline = 0, now = 1000;
    deadline = nextFrameDeadline(deadline, now, P);
    const long long start = deadline;
    for (int frame = 0; frame < 600; frame++) {
        now = deadline + 1000000; // drew, slept to the deadline, woke 1 ms late
        deadline = nextFrameDeadline(deadline, now, P);
    }
    EXPECT_EQ(deadline - start, 600 * P);
}

TEST(FramePacing, AHandOverFrameSkipsItsWaitAtMostOnceASecond)
{
    constexpr long long S = 1000000000;
    struct Row {
        const char *what;
        long long lastHandOver, now;
        bool skips;
    };
    const Row rows[] = {
        {"the first hand-over", 0, 5 * S, true},
        {"a second after the last", 5 * S, 6 * S, true},
        {"the next frame after one", 5 * S, 5 * S + S / 60, false},
        {"just under a second after", 5 * S, 6 * S - 1, false},
    };
    for (const Row &row : rows) EXPECT_EQ(handOverSkipsWait(row.lastHandOver, row.now), row.skips) << row.what;
}

} // namespace
