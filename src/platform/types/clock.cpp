/*
 * Reads the system clock as local and as UTC TDateTime; DefaultClock hands out one SystemClock
 * built on first use.
 */
#include "platform/types/clock.h"

namespace orvo {

TDateTime SystemClock::Now() const {
    return TimePointToLocalDateTime(std::chrono::system_clock::now());
}

TDateTime SystemClock::UtcNow() const {
    return TimePointToUtcDateTime(std::chrono::system_clock::now());
}

const Clock &DefaultClock() {
    static const SystemClock clock;
    return clock;
}

} // namespace orvo
