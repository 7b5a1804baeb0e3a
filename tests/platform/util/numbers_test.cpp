/*
 * Checks the number helpers against tables of cases, each printed on failure. Two fixed-point
 * formatters differ in where rounding starts: formatDecimal keeps fifteen significant digits,
 * while formatDecimalShortest starts from the shortest text of the double. Strict parsers accept
 * one optional sign, digits and either '.' or ',' as the mark; the lenient parser also takes
 * grouping and surrounding spaces. The last test checks that none of this follows the process
 * locale.
 */
#include "platform/exceptions.h"
#include "platform/util/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace orvo {
namespace {

// Halves go away from zero even where the double sits just below the half, as 1.005 and 2.675 do,
// because rounding works on the fifteen-digit text. -0.001 comes out "0.00" with no minus sign,
// and NaN gives zeros.
TEST(Numbers, FormatDecimalRoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        char sep;
        const char *expected;
    };
    const Case cases[] = {
        {0.125, 2, '.', "0.13"},
        {-0.125, 2, '.', "-0.13"},
        {1.005, 2, '.', "1.01"},
        {2.675, 2, '.', "2.68"},
        {1.0050, 2, ',', "1,01"},
        {12.5, 0, '.', "13"},
        {-12.5, 0, '.', "-13"},
        {0.0, 2, '.', "0.00"},
        {-0.001, 2, '.', "0.00"},
        {0.005, 2, '.', "0.01"},
        {0.0049, 2, '.', "0.00"},
        {9.995, 2, '.', "10.00"},
        {999.9999, 2, '.', "1000.00"},
        {1234567.891, 2, ',', "1234567,89"},
        {1e15, 2, '.', "1000000000000000.00"},
        {123.456, 10, '.', "123.4560000000"},
        {0.1, 4, '.', "0.1000"},
        {1.23e-7, 8, '.', "0.00000012"},
        {5e-9, 8, '.', "0.00000001"},
        {3, 3, '.', "3.000"},
        {std::numeric_limits<double>::quiet_NaN(), 2, '.', "0.00"},
    };
    // Streaming c.value names the failing case, since the table has no other label.
    for (const auto &c : cases)
        EXPECT_EQ(formatDecimal(c.value, c.decimals, c.sep), c.expected) << c.value;
}

// Rounding starts from the shortest text of the double, so every digit of 0.1 + 0.2 survives at 17
// places. Infinity, like NaN above, gives zeros.
TEST(Numbers, FormatDecimalShortestRoundsFromTheShortestText) {
    struct Case {
        double value;
        int decimals;
        char sep;
        const char *expected;
    };
    const Case cases[] = {
        {0.125, 2, '.', "0.13"},
        {-0.125, 2, '.', "-0.13"},
        {1.005, 2, '.', "1.01"},
        {2.675, 2, ',', "2,68"},
        {12.5, 0, '.', "13"},
        {-0.001, 2, '.', "0.00"},
        {9.995, 2, '.', "10.00"},
        {3, 3, '.', "3.000"},
        {std::numeric_limits<double>::infinity(), 2, '.', "0.00"},
        // Digits past the fifteenth count here, where formatDecimal drops them.
        {0.1 + 0.2, 17, '.', "0.30000000000000004"},
        {1234567890.123456, 6, '.', "1234567890.123456"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDecimalShortest(c.value, c.decimals, c.sep), c.expected) << c.value;
    // The same value has 16 significant digits. formatDecimal keeps 15, giving 1234567890.12346,
    // then pads to six places, so "1234567890.123460" differs from the shortest form in the last
    // digit.
    EXPECT_EQ(formatDecimal(1234567890.123456, 6), "1234567890.123460");
}

// formatGeneral drops trailing zeros and the mark for whole numbers. 0.1 + 0.2 prints "0.3", so it
// keeps fewer digits than formatDecimalShortest does at 17 places.
TEST(Numbers, FormatGeneral) {
    EXPECT_EQ(formatGeneral(12.5), "12.5");
    EXPECT_EQ(formatGeneral(12.5, ','), "12,5");
    EXPECT_EQ(formatGeneral(3), "3");
    EXPECT_EQ(formatGeneral(0), "0");
    EXPECT_EQ(formatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatGeneral(-1234.5678), "-1234.5678");
}

// Either mark is taken, and so are an exponent and a missing integer or fraction part. Spaces,
// grouping such as "1.234,56", words such as inf or nan, hex, an unfinished exponent, a value past
// double range and a lone sign or mark all fail.
TEST(Numbers, StrictDecimalParsing) {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12.5", true, 12.5}, {"12,5", true, 12.5}, {"-0,75", true, -0.75}, {"+3", true, 3},
        {".5", true, 0.5},    {"5.", true, 5},      {"1e3", true, 1000},    {"1,5E-2", true, 0.015},
        {"", false, 0},       {" 1", false, 0},     {"1 ", false, 0},       {"1.234,56", false, 0},
        {"abc", false, 0},    {"inf", false, 0},    {"nan", false, 0},      {"0x10", false, 0},
        {"1e", false, 0},     {"-", false, 0},      {"1e999", false, 0},    {",", false, 0},
    };
    for (const auto &c : cases) {
        const auto v = tryParseDecimal(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The value is checked only for cases meant to parse; a wrong acceptance is already
        // reported by the has_value check above.
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
    // parseDecimal follows the same grammar but throws EConvertError instead of returning empty.
    EXPECT_DOUBLE_EQ(parseDecimal("7,25"), 7.25);
    EXPECT_THROW(parseDecimal("7x"), EConvertError);
}

// In "1.234,56", "1,234.56" and "1.234.567", only the last mark counts as the decimal point.
// Spaces around the number are ignored, and failure returns the given default (-1 here).
TEST(Numbers, LenientDecimalParsing) {
    struct Case {
        const char *text;
        double value;
    };
    const Case cases[] = {
        {"12.5", 12.5},
        {"12,5", 12.5},
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1.234.567", 1234.567},
        {" 3,5 ", 3.5},
        {"", -1},
        {"abc", -1},
        {"   ", -1},
        {"-0,5", -0.5},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(parseDecimalLenient(c.text, -1), c.value) << c.text;
    // Without a default, a failure gives 0.0.
    EXPECT_DOUBLE_EQ(parseDecimalLenient(""), 0.0);
}

// A single optional sign and leading zeros are accepted. 9223372036854775807 is INT64_MAX, and one
// more fails instead of wrapping.
TEST(Numbers, IntegerParsing) {
    struct Case {
        const char *text;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-42", true, -42},
        {"+42", true, 42},
        {"007", true, 7},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"1.0", false, 0},
        {" 1", false, 0},
        {"12a", false, 0},
    };
    for (const auto &c : cases) {
        const auto v = tryParseInt64(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (v && c.ok) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
    // tryParseInt has the 32-bit range: 2147483648 fails, while -2147483648 is exactly INT32_MIN.
    EXPECT_FALSE(tryParseInt("2147483648").has_value());
    EXPECT_EQ(tryParseInt("-2147483648"), INT32_MIN);
    // Unlike tryParseInt64, which rejects " 1", parseIntDef ignores the surrounding spaces.
    EXPECT_EQ(parseIntDef(" 15 ", -1), 15);
    EXPECT_EQ(parseIntDef("x", -1), -1);
    EXPECT_EQ(parseInt64Def("", 9), 9);
    EXPECT_EQ(parseInt("-3"), -3);
    EXPECT_THROW(parseInt("3.5"), EConvertError);
    EXPECT_THROW(parseInt64("abc"), EConvertError);
}

// Formatting and parsing stay the same under a locale whose decimal mark is a comma.
TEST(Numbers, IndependentOfProcessLocale) {
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping needs no restore.
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8"))
        GTEST_SKIP() << "pt_BR.UTF-8 locale is not installed";
    // Confirms the C library now uses a comma, so any helper that relied on the locale would fail
    // the checks below.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(formatDecimal(1234.5, 2), "1234.50");
    EXPECT_EQ(formatGeneral(12.5), "12.5");
    EXPECT_DOUBLE_EQ(*tryParseDecimal("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(*tryParseDecimal("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(parseDecimalLenient("1.234,56"), 1234.56);
    EXPECT_EQ(parseInt("1234"), 1234);
    // Only EXPECT checks come before this line, so the restore runs even when they fail, and later
    // tests get the locale back.
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
} // namespace orvo
