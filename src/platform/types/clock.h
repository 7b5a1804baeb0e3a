#pragma once
// The clock seam: everything whose result depends on the current time takes a
// Clock. SystemClock reads the system; FixedClock returns what a test set.

#include "platform/types/datetime.h"

#include <chrono>

namespace orvo {

class Clock {
public:
    virtual ~Clock() = default;
    // Local wall time of the process's time zone.
    virtual TDateTime Now() const = 0;
    // UTC wall time.
    virtual TDateTime UtcNow() const = 0;
    // Monotonic time for deadlines: never jumps with the wall clock. The
    // system's steady clock unless a test steps its own.
    virtual std::chrono::steady_clock::time_point SteadyNow() const {
        return std::chrono::steady_clock::now();
    }
};

class SystemClock final : public Clock {
public:
    TDateTime Now() const override;
    TDateTime UtcNow() const override;
};

// A clock whose wall readings stand still at a set moment (its monotonic
// reading is the system's). The UTC reading is the local one
// minus the offset given (in minutes, -180 for UTC-03:00).
class FixedClock final : public Clock {
public:
    explicit FixedClock(TDateTime local = 0, int utcOffsetMinutes = -180)
        : local_(local), offsetMinutes_(utcOffsetMinutes) {}
    void Set(TDateTime local) { local_ = local; }
    void SetUtcOffset(int minutes) { offsetMinutes_ = minutes; }
    void Advance(std::int64_t milliseconds) { local_ = IncMilliSecond(local_, milliseconds); }
    TDateTime Now() const override { return local_; }
    TDateTime UtcNow() const override { return IncMinute(local_, -offsetMinutes_); }

private:
    TDateTime local_;
    int offsetMinutes_;
};

// The process-wide system clock, the default where none is passed in.
const Clock &DefaultClock();

} // namespace orvo
