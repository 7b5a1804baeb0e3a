/*
 * Checks the date and time text helpers. These cover fixed ISO and day/month/year output, pattern
 * formatting and UTC offset text both ways. They also cover strict parsing with a stated field
 * order, lenient parsing, and independence from the process locale. A parsed offset is returned
 * alongside the value and never applied to it, so the wall-clock time written is what comes back.
 */
#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace orvo {
namespace {

TEST(DateTimeText, FixedForms) {
    // 45 ms is given, and every second-precision form drops it.
    const TDateTime v = EncodeDateTime(2018, 11, 5, 9, 7, 3, 45);
    EXPECT_EQ(dateToIso(v), "2018-11-05");
    EXPECT_EQ(dateTimeToIso(v), "2018-11-05T09:07:03");
    EXPECT_EQ(timeToText(v), "09:07:03");
    EXPECT_EQ(dateToBr(v), "05/11/2018");
    EXPECT_EQ(dateTimeToBr(v), "05/11/2018 09:07:03");
    EXPECT_EQ(dateTimeToIsoWithOffset(v, "-02:00"), "2018-11-05T09:07:03-02:00");
    // Value 0 is 1899-12-30, and years below 1000 are padded to four digits.
    EXPECT_EQ(dateToIso(0), "1899-12-30");
    EXPECT_EQ(dateToIso(EncodeDate(7, 1, 2)), "0007-01-02");
}

TEST(DateTimeText, Patterns) {
    const TDateTime v = EncodeDateTime(2024, 3, 9, 14, 25, 36, 7);
    struct Case {
        const char *pattern;
        const char *out;
    };
    // Pattern letters ignore case. "mm" after an hour is minutes and elsewhere month, so "yymm"
    // gives 2403. "nn" is always minutes, "zzz" is milliseconds padded to three digits, and quoted
    // text is copied as it stands.
    const Case cases[] = {
        {"yyyymmdd", "20240309"}, {"YYYY-MM-DD\"T\"hh:mm:ss", "2024-03-09T14:25:36"},
        {"yymm", "2403"},         {"hh:nn:ss.zzz", "14:25:36.007"},
        {"hhnnss", "142536"},     {"dd/mm/yyyy hh:nn", "09/03/2024 14:25"},
        {"\"dia\" dd", "dia 09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, v), c.out) << c.pattern;
}

TEST(DateTimeText, UtcOffsetTexts) {
    EXPECT_EQ(utcOffsetText(-180), "-03:00");
    EXPECT_EQ(utcOffsetText(-120), "-02:00");
    EXPECT_EQ(utcOffsetText(-300), "-05:00");
    // A zero offset is written with '+'.
    EXPECT_EQ(utcOffsetText(0), "+00:00");
    EXPECT_EQ(utcOffsetText(330), "+05:30");
    EXPECT_EQ(utcOffsetText(-570), "-09:30");
    struct Case {
        const char *text;
        std::optional<int> minutes;
    };
    // These are accepted: ±hh:mm, ±hhmm, ±hh and Z. +14:00 passes but +15:00 does not. A sign, a
    // two-digit hour, minutes under 60 and no trailing space are all required.
    const Case cases[] = {
        {"-03:00", -180}, {"+05:30", 330}, {"-0200", -120}, {"-04", -240},  {"Z", 0},
        {"+14:00", 840},  {"03:00", {}},   {"-3:00", {}},   {"-03:60", {}}, {"+15:00", {}},
        {"-03:0a", {}},   {"", {}},        {"-03:00 ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tryUtcOffsetMinutes(c.text), c.minutes) << c.text;
    EXPECT_THROW(utcOffsetMinutes("abc"), EConvertError);
}

TEST(DateTimeText, ParsesTheFormsInUse) {
    struct Case {
        const char *text;
        DateOrder order;
        TDateTime value;
        std::optional<int> offset;
    };
    // The value keeps the written time: 10:00 with -02:00 stays 10:00, and a fraction of a second
    // is dropped. Z reads as offset 0, and no offset leaves it empty. Year-first and compact
    // eight-digit text reads even under DayMonthYear. Six digits give the first of the month, and
    // an all-zero date gives 0.
    const Case cases[] = {
        {"2018-11-05T10:00:00-02:00", DateOrder::YearMonthDay,
         EncodeDateTime(2018, 11, 5, 10, 0, 0), -120},
        {"2018-11-05T10:00:00+00:00", DateOrder::YearMonthDay,
         EncodeDateTime(2018, 11, 5, 10, 0, 0), 0},
        {"2018-11-05T10:00:00Z", DateOrder::YearMonthDay, EncodeDateTime(2018, 11, 5, 10, 0, 0), 0},
        {"2018-11-05T10:00:00.123-03:00", DateOrder::YearMonthDay,
         EncodeDateTime(2018, 11, 5, 10, 0, 0), -180},
        {"2018-11-05 10:00", DateOrder::YearMonthDay, EncodeDateTime(2018, 11, 5, 10, 0, 0), {}},
        {"2018/11/05", DateOrder::YearMonthDay, EncodeDate(2018, 11, 5), {}},
        {" 2018.11.05 ", DateOrder::YearMonthDay, EncodeDate(2018, 11, 5), {}},
        {"05/11/2018", DateOrder::DayMonthYear, EncodeDate(2018, 11, 5), {}},
        {"5/1/2018", DateOrder::DayMonthYear, EncodeDate(2018, 1, 5), {}},
        {"05/11/2018 23:59:59",
         DateOrder::DayMonthYear,
         EncodeDateTime(2018, 11, 5, 23, 59, 59),
         {}},
        {"05-11-2018T08:30:00", DateOrder::DayMonthYear, EncodeDateTime(2018, 11, 5, 8, 30, 0), {}},
        {"2018-11-05", DateOrder::DayMonthYear, EncodeDate(2018, 11, 5), {}},
        {"20181105", DateOrder::DayMonthYear, EncodeDate(2018, 11, 5), {}},
        {"201811", DateOrder::YearMonthDay, EncodeDate(2018, 11, 1), {}},
        {"0000-00-00", DateOrder::YearMonthDay, 0, {}},
        {"0000-00-00T00:00:00", DateOrder::YearMonthDay, 0, {}},
    };
    for (const auto &c : cases) {
        const auto p = parseDateTimeText(c.text, c.order);
        // Comparing ISO text first gives a readable failure message. DOUBLE_EQ then confirms that
        // no fraction of a second remains.
        EXPECT_EQ(dateTimeToIso(p.value), dateTimeToIso(c.value)) << c.text;
        EXPECT_DOUBLE_EQ(p.value, c.value) << c.text;
        EXPECT_EQ(p.utcOffsetMinutes, c.offset) << c.text;
    }
}

TEST(DateTimeText, RejectsWhatDoesNotRead) {
    // These are refused: impossible months and days, two-digit years, hour 25 or minute 60, an
    // hour with no minutes, year-month with a separator, seven digits, a stray character and a
    // one-digit offset hour.
    for (const char *bad : {"", "abc", "2018-13-01", "2018-02-30", "31/04/2018", "05/11/18",
                            "2018-11-05T25:00:00", "2018-11-05T10:60", "2018-11-05T10", "2018-11",
                            "1234567", "05/11/2018 10:00:0x", "2018-11-05T10:00:00-3"})
        EXPECT_THROW(parseDateTime(bad, DateOrder::YearMonthDay), EConvertError) << bad;
    try {
        parseDateTime("32/01/2018", DateOrder::DayMonthYear);
        FAIL();
    } catch (const EConvertError &e) {
        // The message names the text that failed to read.
        EXPECT_STREQ(e.what(), "Data inválida: 32/01/2018");
    }
}

TEST(DateTimeText, LenientReading) {
    // Empty text and a zero, spaces aside, both read as 0. The day order is guessed and any offset
    // is dropped.
    EXPECT_EQ(parseDateTimeLenient(""), 0);
    EXPECT_EQ(parseDateTimeLenient(" 0 "), 0);
    EXPECT_DOUBLE_EQ(parseDateTimeLenient("05/11/2018 10:00:00"),
                     EncodeDateTime(2018, 11, 5, 10, 0, 0));
    EXPECT_DOUBLE_EQ(parseDateTimeLenient("2018-11-05T10:00:00-02:00"),
                     EncodeDateTime(2018, 11, 5, 10, 0, 0));
    EXPECT_THROW(parseDateTimeLenient("ontem"), EConvertError);
}

TEST(DateTimeText, IndependentOfProcessLocale) {
    // The text is copied, because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8"))
        GTEST_SKIP() << "pt_BR.UTF-8 locale is not installed";
    const TDateTime v = EncodeDateTime(2018, 11, 5, 10, 0, 0);
    EXPECT_EQ(dateTimeToIso(v), "2018-11-05T10:00:00");
    EXPECT_EQ(dateToBr(v), "05/11/2018");
    EXPECT_DOUBLE_EQ(parseDateTime("2018-11-05T10:00:00", DateOrder::YearMonthDay), v);
    EXPECT_DOUBLE_EQ(parseDateTime("05/11/2018 10:00:00", DateOrder::DayMonthYear), v);
    // pt_BR uses a decimal comma, so formatting must still write a dot, and lenient parsing must
    // accept the comma.
    EXPECT_EQ(formatDecimal(0.5, 2), "0.50");
    EXPECT_DOUBLE_EQ(parseDecimalLenient("0,5"), 0.5);
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
} // namespace orvo
