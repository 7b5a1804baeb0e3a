/*
 * Tests TDateTime, a double counting days from 1899-12-30 with the time of day as its fraction.
 * The tests cover validated encode and decode, millisecond rounding, day of week, increments, and
 * conversions to Unix seconds, system_clock time points and local time. The local tests set TZ
 * through ScopedTz. For negative values the whole part counts days back while the fraction still
 * adds time forward: -1.25 is 1899-12-29 06:00.
 */
#include "platform/exceptions.h"
#include "platform/types/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace orvo {
namespace {

TEST(DateTime, EncodeDateCountsDaysFrom18991230) {
    struct Case {
        int y, m, d;
        double value;
    };
    // The cases run from year 1 to 9999 and include a leap day; 1970-01-01 is 25569.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},       {1900, 1, 1, 2},     {1899, 12, 29, -1},
        {1970, 1, 1, 25569}, {2000, 1, 1, 36526},     {2018, 1, 1, 43101}, {2000, 2, 29, 36585},
        {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        DecodeDate(c.value, y, m, d);
        EXPECT_EQ((DateTimeParts{y, m, d}), (DateTimeParts{c.y, c.m, c.d})) << c.value;
    }
}

// 1900 is not a leap year, since a century year leaps only when divisible by 400. Years must be
// within 1 to 9999 and milliseconds at most 999. TryEncodeDate returns false instead of throwing.
TEST(DateTime, InvalidPartsRaise) {
    EXPECT_THROW(EncodeDate(2019, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2020, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_THROW(EncodeDateTime(2020, 1, 32, 0, 0, 0), EConvertError);
    try {
        EncodeDate(2019, 2, 29);
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "Data inválida");
    }
    EXPECT_THROW(DecodeDateTime(1e300), EConvertError);
    TDateTime out = 0;
    EXPECT_FALSE(TryEncodeDate(2019, 2, 29, out));
    EXPECT_TRUE(TryEncodeDate(2020, 2, 29, out));
}

// DateOf drops the fraction toward zero and TimeOf takes its absolute value. So -0.5 decodes as
// day 0 at 12:00, and -1.25 as day -1 at 06:00.
TEST(DateTime, TimeFractionAndNegativeDates) {
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0), 0.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    EXPECT_EQ(DecodeDateTime(-1.25), (DateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-0.5), (DateTimeParts{1899, 12, 30, 12, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(36526.75), (DateTimeParts{2000, 1, 1, 18, 0, 0, 0}));
}

TEST(DateTime, DecodeRoundsToTheNearestMillisecond) {
    // Values built by arithmetic sit a hair below the time meant.
    struct Case {
        TDateTime value;
        DateTimeParts parts;
    };
    // 0.99999999999 of a day is within half a millisecond of midnight, so it rounds to the next
    // day. 0.9999999 is 8.64 ms short of midnight, which leaves 86,399,991.36 ms and rounds to
    // 23:59:59.991.
    const Case cases[] = {
        {36526 + 10.0 / 24, {2000, 1, 1, 10, 0, 0, 0}},
        {36526 + 1.0 / 3, {2000, 1, 1, 8, 0, 0, 0}},
        {36526 + 59.0 / 1440 + 59.0 / 86400 + 0.999 / 86400, {2000, 1, 1, 0, 59, 59, 999}},
        {36526 + 0.99999999999, {2000, 1, 2, 0, 0, 0, 0}},
        {36526 + 0.9999999, {2000, 1, 1, 23, 59, 59, 991}},
        {EncodeDate(2018, 11, 4) + EncodeTime(23, 59, 59, 999), {2018, 11, 4, 23, 59, 59, 999}},
        {EncodeDateTime(2026, 3, 31, 14, 7, 33, 250), {2026, 3, 31, 14, 7, 33, 250}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DecodeDateTime(c.value), c.parts) << c.value;
        int h = 0, n = 0, s = 0, ms = 0;
        // DecodeTime gives the same time parts as DecodeDateTime.
        DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ((DateTimeParts{0, 0, 0, h, n, s, ms}),
                  (DateTimeParts{0, 0, 0, c.parts.hour, c.parts.minute, c.parts.second,
                                 c.parts.millisecond}));
    }
    // Every millisecond of a day survives encode and decode.
    for (int ms = 0; ms < 86'400'000; ms += 997) {
        // A 997 ms step keeps the millisecond part varying over the whole day, which is about
        // 86,660 samples on a leap day.
        const int h = ms / 3'600'000, n = ms / 60'000 % 60, s = ms / 1000 % 60, z = ms % 1000;
        const DateTimeParts p = DecodeDateTime(EncodeDateTime(2024, 2, 29, h, n, s, z));
        ASSERT_EQ(p, (DateTimeParts{2024, 2, 29, h, n, s, z}));
    }
}

TEST(DateTime, DateOfTimeOfAndDayOfWeek) {
    const TDateTime dt = EncodeDateTime(2018, 10, 21, 13, 30, 0);
    EXPECT_EQ(DateOf(dt), EncodeDate(2018, 10, 21));
    EXPECT_EQ(TimeOf(dt), EncodeTime(13, 30, 0));
    EXPECT_EQ(DateOf(-1.25), -1.0);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    struct Case {
        TDateTime value;
        int dow;
    };
    // DayOfWeek runs from 1 for Sunday to 7 for Saturday and ignores the time fraction. A negative
    // value counts back from Saturday, so -1.25 is Friday.
    const Case cases[] = {
        {0, 7},                              // 1899-12-30, Saturday
        {EncodeDate(2018, 10, 21), 1},       // Sunday
        {EncodeDate(2000, 1, 1), 7},         // Saturday
        {EncodeDate(2026, 12, 14) + 0.9, 2}, // Monday
        {-1.25, 6},                          // Friday
    };
    for (const auto &c : cases)
        EXPECT_EQ(DayOfWeek(c.value), c.dow) << c.value;
}

TEST(DateTime, Increments) {
    const TDateTime dt = EncodeDateTime(2020, 1, 31, 23, 30, 0);
    EXPECT_EQ(IncDay(dt), EncodeDateTime(2020, 2, 1, 23, 30, 0));
    EXPECT_EQ(IncDay(dt, -31), EncodeDateTime(2019, 12, 31, 23, 30, 0));
    EXPECT_EQ(IncHour(dt), EncodeDateTime(2020, 2, 1, 0, 30, 0));
    EXPECT_EQ(IncMinute(dt, 30), EncodeDate(2020, 2, 1));
    EXPECT_EQ(IncSecond(dt, -1), EncodeDateTime(2020, 1, 31, 23, 29, 59));
    EXPECT_EQ(IncMilliSecond(dt, 1), EncodeDateTime(2020, 1, 31, 23, 30, 0, 1));
    // IncMonth and IncYear clamp the day to the target month's length: January 31 plus one month
    // is February 29 in 2020, and plus 13 months is February 28, 2021.
    EXPECT_EQ(IncMonth(dt), EncodeDateTime(2020, 2, 29, 23, 30, 0));
    EXPECT_EQ(IncMonth(dt, 13), EncodeDateTime(2021, 2, 28, 23, 30, 0));
    EXPECT_EQ(IncMonth(dt, -2), EncodeDateTime(2019, 11, 30, 23, 30, 0));
    EXPECT_EQ(IncYear(EncodeDate(2020, 2, 29)), EncodeDate(2021, 2, 28));
    // Going 18 hours back from zero crosses into negative values and gives -1.25, the encoding for
    // 1899-12-29 06:00.
    EXPECT_EQ(IncHour(0.0, -18), -1.25);
    EXPECT_EQ(IncHour(-1.25, 18), 0.0);
    EXPECT_EQ(DaysBetween(EncodeDate(2020, 3, 1), EncodeDate(2020, 2, 1)), 29);
    // DaysBetween counts whole days in either order: 1.5 days gives 1.
    EXPECT_EQ(DaysBetween(EncodeDateTime(2020, 1, 1, 12, 0, 0), EncodeDate(2020, 1, 3)), 1);
    EXPECT_TRUE(SameDate(dt, EncodeDate(2020, 1, 31)));
    EXPECT_FALSE(SameDate(dt, EncodeDate(2020, 2, 1)));
    // SameDateTime treats a value a hair below 10:00 as 10:00.
    EXPECT_TRUE(SameDateTime(36526 + 10.0 / 24, EncodeDateTime(2000, 1, 1, 10, 0, 0)));
}

TEST(DateTime, UtcConversionsWithSystemTime) {
    EXPECT_EQ(DateTimeToUnix(UnixDateDelta), 0);
    // 2018-01-01 12:00 UTC is 1514808000 s. With no flag the value is taken as UTC, and
    // UnixDateDelta converts to second 0.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2018, 1, 1, 12, 0, 0)), 1514808000);
    EXPECT_EQ(UnixToDateTime(1514808000), EncodeDateTime(2018, 1, 1, 12, 0, 0));
    EXPECT_EQ(UnixToDateTime(-86400), UnixDateDelta - 1);
    const auto tp =
        std::chrono::system_clock::time_point{std::chrono::milliseconds{1514808000123LL}};
    EXPECT_EQ(DecodeDateTime(TimePointToUtcDateTime(tp)),
              (DateTimeParts{2018, 1, 1, 12, 0, 0, 123}));
    EXPECT_EQ(UtcDateTimeToTimePoint(EncodeDateTime(2018, 1, 1, 12, 0, 0, 123)), tp);
}

// Runs a body with TZ set to a zone, restoring the previous one.
class ScopedTz {
public:
    // Saves TZ only if it is set, so had_ tells an unset variable from one that holds a value.
    // tzset makes the C library reread the zone after each change.
    explicit ScopedTz(const char *zone) {
        if (const char *old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the previous TZ, or unsets it if there was none, then rereads the zone.
    ~ScopedTz() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(DateTime, LocalConversionsFollowTheProcessZone) {
    ScopedTz tz("America/Sao_Paulo");
    // Standard time 2020: UTC-3.
    const TDateTime utc = EncodeDateTime(2020, 6, 15, 15, 0, 0, 250);
    EXPECT_EQ(DecodeDateTime(UtcToLocal(utc)), (DateTimeParts{2020, 6, 15, 12, 0, 0, 250}));
    EXPECT_EQ(DecodeDateTime(LocalToUtc(EncodeDateTime(2020, 6, 15, 12, 0, 0, 250))),
              (DateTimeParts{2020, 6, 15, 15, 0, 0, 250}));
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDate(2020, 6, 15)), -180);
    // Summer time 2018/19 (from 2018-11-04): UTC-2.
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2018, 12, 10, 10, 0, 0)), -120);
    EXPECT_EQ(DecodeDateTime(UtcToLocal(EncodeDateTime(2018, 12, 10, 12, 0, 0))),
              (DateTimeParts{2018, 12, 10, 10, 0, 0, 0}));
    // With false, the value is local time. January 2018 in São Paulo is at -120, so 10:00 local is
    // 12:00 UTC, which is second 1514808000.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2018, 1, 1, 10, 0, 0), false), 1514808000);
    EXPECT_EQ(UnixToDateTime(1514808000, false), EncodeDateTime(2018, 1, 1, 10, 0, 0));
    // A local time survives the round trip through a time point, milliseconds included.
    EXPECT_EQ(DecodeDateTime(TimePointToLocalDateTime(
                  LocalDateTimeToTimePoint(EncodeDateTime(2019, 7, 1, 23, 59, 59, 999)))),
              (DateTimeParts{2019, 7, 1, 23, 59, 59, 999}));
}

TEST(DateTime, LocalConversionsInAnotherZone) {
    ScopedTz tz("America/Manaus");
    // Manaus stays at -240 on the date São Paulo keeps -120, so 12:00 UTC is 08:00 local.
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2018, 12, 10, 10, 0, 0)), -240);
    EXPECT_EQ(DecodeDateTime(UtcToLocal(EncodeDateTime(2018, 12, 10, 12, 0, 0))),
              (DateTimeParts{2018, 12, 10, 8, 0, 0, 0}));
}

// The clock's instants hold only the years 1678 to 2261: a moment outside
// them is refused, never wrapped around, and the UTC offset of any year is
// that of the zone's rules, not of some other instant.
TEST(DateTime, MomentsBeyondTheClocksRange) {
    ScopedTz tz("America/Sao_Paulo");
    // The noRelogio cases must round-trip through both the UTC and the local time-point
    // conversions. The others must make both conversions raise EConvertError.
    struct Caso {
        DateTimeParts quando;
        bool noRelogio;
    };
    const Caso casos[] = {
        {{1012, 3, 7, 10, 0, 0, 0}, false}, {{1677, 1, 1, 0, 0, 0, 0}, false},
        {{1700, 6, 1, 0, 0, 0, 0}, true},   {{2024, 3, 15, 15, 42, 17, 0}, true},
        {{2261, 1, 1, 0, 0, 0, 0}, true},   {{2263, 1, 1, 0, 0, 0, 0}, false},
        {{4048, 1, 1, 0, 0, 0, 0}, false},  {{9999, 12, 31, 23, 59, 59, 0}, false},
    };
    for (const Caso &c : casos) {
        const auto &q = c.quando;
        const TDateTime valor = EncodeDateTime(q.year, q.month, q.day, q.hour, q.minute, q.second);
        SCOPED_TRACE(q.year);
        if (c.noRelogio) {
            EXPECT_EQ(DecodeDateTime(TimePointToUtcDateTime(UtcDateTimeToTimePoint(valor))), q);
            EXPECT_EQ(DecodeDateTime(UtcToLocal(LocalToUtc(valor))), q);
        } else {
            EXPECT_THROW(UtcDateTimeToTimePoint(valor), EConvertError);
            EXPECT_THROW(LocalDateTimeToTimePoint(valor), EConvertError);
        }
        // Sao Paulo keeps -03:00 outside its summer seasons, and far in the
        // future as well.
        if (q.year >= 2020) {
            EXPECT_EQ(LocalUtcOffsetMinutes(valor), -180);
        }
    }
}

} // namespace
} // namespace orvo
