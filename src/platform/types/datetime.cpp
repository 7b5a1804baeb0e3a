/*
 * Converts between TDateTime (days since 1899-12-30 as a double, with the time of day as the
 * fraction) and calendar fields, Unix seconds and system_clock instants. Each operation first
 * turns the double into a whole count of milliseconds with DateTimeToMilliseconds and works on
 * integers. MillisecondsToDateTime turns the count back. Days are split off with floorDiv, so
 * instants before 1899-12-30 split the same way as later ones. Calendar work goes through
 * std::chrono's year_month_day, and local time goes through the C library's mktime and
 * localtime_r, so it follows the process's time zone.
 */
#include "platform/types/datetime.h"

#include "platform/exceptions.h"

#include <cmath>
#include <limits>

namespace orvo {

namespace {

using namespace std::chrono;

// Day number of 1899-12-30 in the system clock's day count (1970-01-01 = 0).
constexpr std::int64_t kEpochOffsetDays = 25569;
constexpr std::int64_t kMinMs = -693593LL * MSecsPerDay; // 0001-01-01 00:00
constexpr std::int64_t kMaxMs = 2958466LL * MSecsPerDay; // 10000-01-01 00:00

// Rounds toward negative infinity: floorDiv(-1, 1000) is -1, where plain division gives 0. This
// keeps the remainder non-negative for negative counts.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Shifts chrono's day count from 1970-01-01 to 1899-12-30, so 1899-12-30 gives 0.
std::int64_t dayNumber(int year, int month, int day) {
    const sys_days d =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    return d.time_since_epoch().count() + kEpochOffsetDays;
}

year_month_day civil(std::int64_t dayNum) {
    return year_month_day{sys_days{days{dayNum - kEpochOffsetDays}}};
}

// The upper bound is exclusive: 10000-01-01 00:00 itself is out of range.
void checkRange(std::int64_t ms) {
    if (ms < kMinMs || ms >= kMaxMs)
        throw EConvertError("Data fora do intervalo válido");
}

std::tm localTm(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        throw EConvertError("Data fora do intervalo válido");
    return tm;
}

// Seconds since 1970 of a local wall time, resolved by mktime.
std::time_t localWallToUnix(const DateTimeParts &p) {
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // A value of -1 lets mktime decide whether daylight saving applies at that wall time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime also returns -1 for the valid instant one second before 1970-01-01 UTC. Depending on
    // the zone, that instant has a local year of 1969 or 1970, so those years are not treated as
    // failures.
    if (t == std::time_t(-1) && !(p.year == 1969 || p.year == 1970))
        throw EConvertError("Data fora do intervalo válido");
    return t;
}

} // namespace

bool IsLeapYear(int year) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month yields 0 days, so every day of it fails IsValidDate.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
    // Second 60 is rejected, so a leap second has to be clamped before encoding.
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           millisecond >= 0 && millisecond < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &out) {
    if (!IsValidDate(year, month, day))
        return false;
    out = static_cast<double>(dayNumber(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &out) {
    if (!IsValidTime(hour, minute, second, millisecond))
        return false;
    // Example: 12:00:00.000 is 43200000 ms, half of MSecsPerDay, giving 0.5.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    out = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime &out) {
    if (!IsValidDate(year, month, day) || !IsValidTime(hour, minute, second, millisecond))
        return false;
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    // Encoding goes through milliseconds so that days before the epoch keep the time as a positive
    // fraction: 1899-12-29 06:00 gives -1.25.
    out = MillisecondsToDateTime(dayNumber(year, month, day) * MSecsPerDay + ms);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime out = 0;
    if (!TryEncodeDate(year, month, day, out))
        throw EConvertError("Data inválida");
    return out;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime out = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, out))
        throw EConvertError("Hora inválida");
    return out;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    if (!IsValidDate(year, month, day))
        throw EConvertError("Data inválida");
    if (!IsValidTime(hour, minute, second, millisecond))
        throw EConvertError("Hora inválida");
    TDateTime out = 0;
    // Both checks above already passed, so the call cannot fail and its result is ignored.
    TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, out);
    return out;
}

std::int64_t DateTimeToMilliseconds(TDateTime value) {
    // This bound only keeps the int64 conversion below from overflowing. The calendar range itself
    // is enforced by checkRange when decoding.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        throw EConvertError("Data fora do intervalo válido");
    const double day = std::trunc(value);
    // The time comes from the fraction's absolute value, rounded to the nearest millisecond to
    // absorb double error. For -1.25 that is day -1 plus 6 h, giving -64800000 ms.
    const auto fracMs =
        static_cast<std::int64_t>(std::llround(std::fabs(value - day) * MSecsPerDay));
    return static_cast<std::int64_t>(day) * MSecsPerDay + fracMs;
}

TDateTime MillisecondsToDateTime(std::int64_t ms) {
    const std::int64_t day = floorDiv(ms, MSecsPerDay);
    const std::int64_t frac = ms - day * MSecsPerDay;
    const double f = static_cast<double>(frac) / static_cast<double>(MSecsPerDay);
    // The inverse of DateTimeToMilliseconds: for a negative day the fraction is subtracted, so
    // -64800000 ms returns -1.25.
    return day >= 0 ? static_cast<double>(day) + f : static_cast<double>(day) - f;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    const std::int64_t ms = DateTimeToMilliseconds(value);
    // Range is checked only here, at decoding. The Inc functions can produce values that fail only
    // once decoded.
    checkRange(ms);
    const std::int64_t day = floorDiv(ms, MSecsPerDay);
    std::int64_t rest = ms - day * MSecsPerDay;
    // The remainder from floorDiv is in 0 to MSecsPerDay - 1, so the hour below is always 0 to 23.
    const year_month_day ymd = civil(day);
    DateTimeParts p;
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    p.second = static_cast<int>(rest % 60);
    rest /= 60;
    p.minute = static_cast<int>(rest % 60);
    p.hour = static_cast<int>(rest / 60);
    return p;
}

void DecodeDate(TDateTime value, int &year, int &month, int &day) {
    const DateTimeParts p = DecodeDateTime(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond) {
    const DateTimeParts p = DecodeDateTime(value);
    hour = p.hour;
    minute = p.minute;
    second = p.second;
    millisecond = p.millisecond;
}

TDateTime DateOf(TDateTime value) {
    // Floored day: -1.25 gives -1.0, the day that contains 06:00 on 1899-12-29.
    return static_cast<double>(floorDiv(DateTimeToMilliseconds(value), MSecsPerDay));
}

TDateTime TimeOf(TDateTime value) {
    const std::int64_t ms = DateTimeToMilliseconds(value);
    // Always a non-negative fraction of a day: -1.25 gives 0.25.
    return static_cast<double>(ms - floorDiv(ms, MSecsPerDay) * MSecsPerDay) /
           static_cast<double>(MSecsPerDay);
}

int YearOf(TDateTime value) {
    return DecodeDateTime(value).year;
}
int MonthOf(TDateTime value) {
    return DecodeDateTime(value).month;
}
int DayOf(TDateTime value) {
    return DecodeDateTime(value).day;
}

int DayOfWeek(TDateTime value) {
    const std::int64_t day = floorDiv(DateTimeToMilliseconds(value), MSecsPerDay);
    const weekday wd{sys_days{days{day - kEpochOffsetDays}}};
    // c_encoding counts Sunday as 0, so the result runs 1 (Sunday) to 7 (Saturday). Day 0,
    // 1899-12-30, gives 7.
    return static_cast<int>(wd.c_encoding()) + 1;
}

TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds) {
    return MillisecondsToDateTime(DateTimeToMilliseconds(value) + milliseconds);
}
TDateTime IncSecond(TDateTime value, std::int64_t seconds) {
    return IncMilliSecond(value, seconds * 1000);
}
TDateTime IncMinute(TDateTime value, std::int64_t minutes) {
    return IncMilliSecond(value, minutes * 60'000);
}
TDateTime IncHour(TDateTime value, std::int64_t hours) {
    return IncMilliSecond(value, hours * 3'600'000);
}
TDateTime IncDay(TDateTime value, std::int64_t days) {
    return IncMilliSecond(value, days * MSecsPerDay);
}

TDateTime IncMonth(TDateTime value, int months) {
    DateTimeParts p = DecodeDateTime(value);
    // Months are counted from year 0 so that floorDiv handles negative steps. 2024-01-31 plus one
    // month gives total 2024 × 12 + 1, which is February 2024. The day is then clamped to 29.
    const std::int64_t total = std::int64_t(p.year) * 12 + (p.month - 1) + months;
    const std::int64_t year = floorDiv(total, 12);
    if (year < 1 || year > 9999)
        throw EConvertError("Data fora do intervalo válido");
    p.year = static_cast<int>(year);
    p.month = static_cast<int>(total - year * 12) + 1;
    p.day = std::min(p.day, DaysInMonth(p.year, p.month));
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
}

TDateTime IncYear(TDateTime value, int years) {
    // A year step is twelve months, so 2024-02-29 plus one year gives 2025-02-28.
    return IncMonth(value, years * 12);
}

std::int64_t DaysBetween(TDateTime a, TDateTime b) {
    const std::int64_t diff = DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b);
    // Whole days of the absolute difference, truncated: 1.9 days apart gives 1.
    return (diff < 0 ? -diff : diff) / MSecsPerDay;
}

bool SameDate(TDateTime a, TDateTime b) {
    return floorDiv(DateTimeToMilliseconds(a), MSecsPerDay) ==
           floorDiv(DateTimeToMilliseconds(b), MSecsPerDay);
}

bool SameDateTime(TDateTime a, TDateTime b) {
    return DateTimeToMilliseconds(a) == DateTimeToMilliseconds(b);
}

namespace {

// Milliseconds since 1970 as a clock instant; a moment the clock's duration
// cannot hold (nanoseconds reach only the years 1678 to 2261) raises
// EConvertError instead of wrapping around.
system_clock::time_point instanteDe(std::int64_t ms) {
    constexpr std::int64_t limite =
        duration_cast<milliseconds>(system_clock::duration::max()).count() - 1000;
    if (ms > limite || ms < -limite)
        throw EConvertError("Data fora do intervalo válido");
    return system_clock::time_point{duration_cast<system_clock::duration>(milliseconds{ms})};
}

} // namespace

system_clock::time_point UtcDateTimeToTimePoint(TDateTime utc) {
    // Moves the count's origin from 1899-12-30 to 1970-01-01.
    return instanteDe(DateTimeToMilliseconds(utc) - kEpochOffsetDays * MSecsPerDay);
}

TDateTime TimePointToUtcDateTime(system_clock::time_point tp) {
    // Floors to whole milliseconds, so instants before 1970 with sub-millisecond parts move back
    // rather than toward zero.
    const auto ms = floor<milliseconds>(tp.time_since_epoch()).count();
    return MillisecondsToDateTime(ms + kEpochOffsetDays * MSecsPerDay);
}

system_clock::time_point LocalDateTimeToTimePoint(TDateTime local) {
    const DateTimeParts p = DecodeDateTime(local);
    const std::time_t t = localWallToUnix(p);
    // Keeps t × 1000 + milliseconds inside int64.
    if (t > std::numeric_limits<std::int64_t>::max() / 1000 - 1000 ||
        t < std::numeric_limits<std::int64_t>::min() / 1000 + 1000)
        throw EConvertError("Data fora do intervalo válido");
    return instanteDe(static_cast<std::int64_t>(t) * 1000 + p.millisecond);
}

TDateTime TimePointToLocalDateTime(system_clock::time_point tp) {
    const auto ms = floor<milliseconds>(tp.time_since_epoch()).count();
    // Floored seconds keep the millisecond remainder non-negative: an instant 0.5 s before 1970
    // becomes second -1 plus 500 ms.
    const std::time_t secs = static_cast<std::time_t>(floorDiv(ms, 1000));
    const std::tm tm = localTm(secs);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          std::min(tm.tm_sec, 59), static_cast<int>(ms - secs * 1000LL));
}

TDateTime UtcToLocal(TDateTime utc) {
    return TimePointToLocalDateTime(UtcDateTimeToTimePoint(utc));
}

TDateTime LocalToUtc(TDateTime local) {
    return TimePointToUtcDateTime(LocalDateTimeToTimePoint(local));
}

std::time_t DateTimeToUnix(TDateTime value, bool isUtc) {
    // The flag chooses whether the value is read as a UTC or as a local wall time.
    const auto tp = isUtc ? UtcDateTimeToTimePoint(value) : LocalDateTimeToTimePoint(value);
    return static_cast<std::time_t>(floor<seconds>(tp.time_since_epoch()).count());
}

TDateTime UnixToDateTime(std::time_t secs, bool returnUtc) {
    const auto tp = system_clock::time_point{seconds{secs}};
    // The flag chooses whether the instant is returned as a UTC or as a local wall time.
    return returnUtc ? TimePointToUtcDateTime(tp) : TimePointToLocalDateTime(tp);
}

int LocalUtcOffsetMinutes(TDateTime local) {
    // Straight from the wall time to the calendar's seconds: any year of a
    // TDateTime has an offset, also those the system clock cannot hold.
    const std::time_t t = localWallToUnix(DecodeDateTime(local));
    const std::tm tm = localTm(t);
    // tm_gmtoff is seconds east of UTC, so UTC-03:00 gives -10800 seconds, returned as -180
    // minutes.
    return static_cast<int>(tm.tm_gmtoff / 60);
}

} // namespace orvo
