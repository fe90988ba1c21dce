/*
 * Splits signed 100-nanosecond times with two exported functions, one ending in frames and one in
 * milliseconds. The first test runs each table row through both; the second puts a null in each
 * output position in turn and checks that the call fails without storing anything.
 */
#include "automation/exports/AutomationExports.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TimeCase {
    int64_t time;
    int32_t fps;
    int32_t hours, minutes, seconds, frames, milliseconds;
};

}  // namespace

TEST(TimeExports, SplitsHundredNanosecondTimes) {
    // 36615000000 units are 3661.5 s: 1 h, 1 min, 1 s and a rest of 0.5 s, which gives 500 ms.
    const TimeCase cases[] = {
        {36615000000LL, 25, 1, 1, 1, 12, 500},   // frame 12.5 truncated
        {36615000000LL, 0, 1, 1, 1, 0, 500},     // no frame rate: frame 0
        {-15000000LL, 25, 0, 0, -1, -12, -500},  // the sign stays with seconds and fraction
        {37230400000LL, 25, 1, 2, 3, 0, 39},     // 0.04 s is held as slightly less
        {0, 30, 0, 0, 0, 0, 0},
        {-36615000000LL, 25, -1, -1, -1, -12, -500},
        {INT64_MAX, 25, 256204778, 48, 5, 11, 477},  // no overflow at the far end
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.time);
        // No row expects 99, so an output the first call leaves unwritten shows up as a mismatch.
        int32_t h = 99, m = 99, s = 99, f = 99, ms = 99;
        ASSERT_TRUE(GetHoursMinutesSecondsFramesFromHiResTime(c.time, c.fps, &h, &m, &s, &f));
        EXPECT_EQ(h, c.hours);
        EXPECT_EQ(m, c.minutes);
        EXPECT_EQ(s, c.seconds);
        EXPECT_EQ(f, c.frames);
        ASSERT_TRUE(GetHoursMinutesSecondsMsFromHiResTime(c.time, &h, &m, &s, &ms));
        EXPECT_EQ(h, c.hours);
        EXPECT_EQ(m, c.minutes);
        EXPECT_EQ(s, c.seconds);
        EXPECT_EQ(ms, c.milliseconds);
    }
}

TEST(TimeExports, ANullOutPointerWritesNothing) {
    int32_t a = 7, b = 7, c = 7, d = 7;
    int32_t* const outs[4] = {&a, &b, &c, &d};
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        int32_t* p[4] = {outs[0], outs[1], outs[2], outs[3]};
        p[missing] = nullptr;
        EXPECT_FALSE(GetHoursMinutesSecondsFramesFromHiResTime(36615000000LL, 25, p[0], p[1], p[2], p[3]));
        EXPECT_FALSE(GetHoursMinutesSecondsMsFromHiResTime(36615000000LL, p[0], p[1], p[2], p[3]));
    }
    // Four untouched sevens make 28. The non-null outputs count too, so no field may be stored
    // before all four pointers are checked.
    EXPECT_EQ(a + b + c + d, 28);
}
