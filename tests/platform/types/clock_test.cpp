/*
 * Tests the system clock against system_clock and the local zone, and a FixedClock whose time
 * moves only when it is advanced.
 */
#include "platform/types/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvo {
namespace {

TEST(Clock, SystemClockReadsTheSystemTime) {
    const Clock &clock = DefaultClock();
    const TDateTime utc = clock.UtcNow();
    const TDateTime expected = TimePointToUtcDateTime(std::chrono::system_clock::now());
    // TDateTime differences are in days; multiplying by 86400 gives seconds, and a 5-second
    // tolerance allows for the delay between the two reads.
    EXPECT_LT(std::fabs(utc - expected) * 86400, 5.0);
    EXPECT_GT(utc, EncodeDate(2024, 1, 1));
    EXPECT_LT(std::fabs(UtcToLocal(utc) - clock.Now()) * 86400, 5.0);
}

TEST(Clock, FixedClockStandsStillUntilMoved) {
    // The offset is in minutes: local 10:00 at -120 is 12:00 UTC.
    FixedClock clock(EncodeDateTime(2018, 12, 10, 10, 0, 0), -120);
    EXPECT_EQ(clock.Now(), EncodeDateTime(2018, 12, 10, 10, 0, 0));
    EXPECT_EQ(clock.UtcNow(), EncodeDateTime(2018, 12, 10, 12, 0, 0));
    // 90,000 ms is 1 min 30 s.
    clock.Advance(90'000);
    EXPECT_EQ(clock.Now(), EncodeDateTime(2018, 12, 10, 10, 1, 30));
    // The local time stays 10:01:30, so at -300 minutes the UTC time moves to 15:01:30.
    clock.SetUtcOffset(-300);
    EXPECT_EQ(clock.UtcNow(), EncodeDateTime(2018, 12, 10, 15, 1, 30));
}

} // namespace
} // namespace orvo
