#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction being the time
// of day; 0 means "not set". Before 1899-12-30 the value is negative and the
// fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
// Decoding rounds to the nearest millisecond, so values built by arithmetic
// (10:00 as 0.41666...) decode to the time meant. Valid years: 1 to 9999.

#include <chrono>
#include <cstdint>
#include <ctime>

namespace orvo {

using TDateTime = double;

constexpr std::int64_t MSecsPerDay = 86'400'000;
// 1970-01-01 as TDateTime.
constexpr double UnixDateDelta = 25569.0;

struct DateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const DateTimeParts &) const = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);

// Raise EConvertError ("Data inválida" / "Hora inválida") on invalid parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime &out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime &out);

DateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &millisecond);

// Milliseconds since 1899-12-30 00:00 on a linear scale (rounded), and back.
std::int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(std::int64_t ms);

TDateTime DateOf(TDateTime value); // midnight of the same day
TDateTime TimeOf(TDateTime value); // time of day only
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

TDateTime IncDay(TDateTime value, std::int64_t days = 1);
TDateTime IncHour(TDateTime value, std::int64_t hours = 1);
TDateTime IncMinute(TDateTime value, std::int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, std::int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, std::int64_t milliseconds = 1);
// Same day of the month, clamped to the month's last day (31/01 + 1 -> 28/02).
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncYear(TDateTime value, int years = 1);
// Whole days between the two moments (time of day counts).
std::int64_t DaysBetween(TDateTime a, TDateTime b);
// Same calendar day.
bool SameDate(TDateTime a, TDateTime b);
// Same moment to the millisecond.
bool SameDateTime(TDateTime a, TDateTime b);

// A TDateTime read as UTC wall time <-> a system-clock instant.
std::chrono::system_clock::time_point UtcDateTimeToTimePoint(TDateTime utc);
TDateTime TimePointToUtcDateTime(std::chrono::system_clock::time_point tp);
// A TDateTime read as local wall time (TZ of the process) <-> an instant. A
// wall time skipped or repeated by a summer-time change resolves as mktime does.
std::chrono::system_clock::time_point LocalDateTimeToTimePoint(TDateTime local);
TDateTime TimePointToLocalDateTime(std::chrono::system_clock::time_point tp);

TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);

// Seconds since 1970-01-01 UTC. `isUtc` says whether the TDateTime is UTC
// wall time (true) or local wall time.
std::time_t DateTimeToUnix(TDateTime value, bool isUtc = true);
TDateTime UnixToDateTime(std::time_t seconds, bool returnUtc = true);

// Offset of local time from UTC at the given local wall time, in minutes
// (-180 for Brasília standard time).
int LocalUtcOffsetMinutes(TDateTime local);

} // namespace orvo
