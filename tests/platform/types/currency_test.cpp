/*
 * Tests Currency, a fixed-point money value whose Raw() is an int64 count of ten-thousandths, so
 * 0.125 is raw 1250. The tests cover construction from double, integer and text, formatting,
 * arithmetic and rounding. Every rounding goes half away from zero, and results beyond the int64
 * range raise exceptions rather than wrap.
 */
#include "platform/exceptions.h"
#include "platform/types/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>

namespace orvo {
namespace {

TEST(Currency, FromDoubleRoundsHalfAwayFromZeroToFourDecimals) {
    struct Case {
        double in;
        std::int64_t raw;
    };
    // A double is rounded at the fourth decimal as its written decimal: 1.00005 gives 10001 and
    // 2.675 gives 26750, though neither has an exact binary form. Denormals and 1e-9 give 0.
    const Case cases[] = {
        {0.0, 0},
        {0.125, 1250},
        {-0.125, -1250},
        {1.005, 10050},
        {1.00005, 10001},
        {-1.00005, -10001},
        {1.00004, 10000},
        {0.00005, 1},
        {-0.00005, -1},
        {0.1, 1000},
        {2.675, 26750},
        {123456.78905, 1234567891},
        {0.30000000000000004, 3000},
        {5e-324, 0},
        {-5e-324, 0},
        {1e-9, 0},
        {922337203685477.5, 9223372036854775000},
        {-922337203685477.5, -9223372036854775000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency(c.in).Raw(), c.raw) << c.in;
}

// 1e15 would be raw 1e19, which is above the int64 maximum of about 9.22e18.
TEST(Currency, FromDoubleRejectsNonFiniteAndOutOfRange) {
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_THROW(Currency(1e15), EConvertError);
    EXPECT_THROW(Currency(-1e300), EConvertError);
}

TEST(Currency, FromStringAcceptsDotOrCommaAndRounds) {
    struct Case {
        const char *in;
        std::int64_t raw;
    };
    // The parser accepts a dot or a comma as the decimal point, a leading sign, surrounding
    // spaces, leading zeros, and an empty integer or fraction part. Digits past the fourth decimal
    // round the value: "1,000049999" has 4 in the fifth place and stays 10000. The text can reach
    // the exact int64 limits, which a double cannot.
    const Case cases[] = {
        {"0", 0},
        {"12", 120000},
        {"0.125", 1250},
        {"0,125", 1250},
        {"-0,125", -1250},
        {"+3.5", 35000},
        {" 3.25 ", 32500},
        {"1.00005", 10001},
        {"1,000049999", 10000},
        {"-1.00005", -10001},
        {".5", 5000},
        {"5.", 50000},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
        {"0000000000000000000001.25", 12500},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Currency::FromString(c.in).Raw(), c.raw) << c.in;
        // TryFromString yields the same value as an optional instead of throwing.
        EXPECT_EQ(Currency::TryFromString(c.in), Currency::FromRaw(c.raw)) << c.in;
    }
}

TEST(Currency, FromStringRejectsMalformedAndOutOfRange) {
    // Rejected inputs include repeated or mixed separators, inner spaces, exponents and hex.
    // "922337203685477.5808" is raw max+1. "-922337203685477.58085" rounds away from zero to raw
    // min-1.
    for (const char *bad :
         {"", " ", "-", ".", "1.2.3", "1,2,3", "1.000,00", "1 000", "abc", "1e5", "12a", "0x10",
          "922337203685477.5808", "-922337203685477.58085", "99999999999999999999"}) {
        EXPECT_THROW(Currency::FromString(bad), EConvertError) << bad;
        EXPECT_FALSE(Currency::TryFromString(bad).has_value()) << bad;
    }
    // The message quotes the input.
    try {
        Currency::FromString("12x");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'12x' não é um valor monetário válido");
    }
}

TEST(Currency, FormatIsExactAndRoundsHalfAwayFromZero) {
    struct Case {
        const char *value;
        int decimals;
        char sep;
        const char *out;
    };
    // A negative value that rounds to zero prints without a sign ("-0.0049" gives "0.00").
    // Decimals beyond four are padded with zeros. At 0 decimals the limits round to
    // 922337203685478, which shows that formatting does not overflow.
    const Case cases[] = {
        {"0.125", 2, '.', "0.13"},
        {"-0.125", 2, '.', "-0.13"},
        {"1.0050", 2, '.', "1.01"},
        {"1.0049", 2, '.', "1.00"},
        {"-1.0049", 2, '.', "-1.00"},
        {"-0.0049", 2, '.', "0.00"},
        {"-0.0050", 2, ',', "-0,01"},
        {"1234567.5", 2, ',', "1234567,50"},
        {"0.5", 0, '.', "1"},
        {"-0.5", 0, '.', "-1"},
        {"2.4999", 0, '.', "2"},
        {"9.9999", 3, '.', "10.000"},
        {"0.0001", 4, '.', "0.0001"},
        {"1.5", 10, '.', "1.5000000000"},
        {"922337203685477.5807", 4, '.', "922337203685477.5807"},
        {"922337203685477.5807", 2, '.', "922337203685477.58"},
        {"922337203685477.5807", 0, '.', "922337203685478"},
        {"-922337203685477.5808", 4, ',', "-922337203685477,5808"},
        {"-922337203685477.5808", 3, '.', "-922337203685477.581"},
        {"-922337203685477.5808", 0, '.', "-922337203685478"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Currency::FromString(c.value).Format(c.decimals, c.sep), c.out)
            << c.value << " / " << c.decimals;
    EXPECT_THROW(Currency(1).Format(-1), EArgumentOutOfRange);
}

// Trailing zeros are dropped, and so is a bare decimal point.
TEST(Currency, ToStringDropsTrailingZeros) {
    EXPECT_EQ(Currency(0).ToString(), "0");
    EXPECT_EQ(Currency(-3).ToString(), "-3");
    EXPECT_EQ(Currency(1.5).ToString(','), "1,5");
    EXPECT_EQ(Currency::FromRaw(1250).ToString(), "0.125");
    EXPECT_EQ(Currency::FromRaw(-1).ToString(), "-0.0001");
}

// 0.1 is exactly raw 1000, so ten of them sum to exactly 1. -Min() throws because the magnitude of
// the minimum is one above Max(). An integer argument is scaled by 10000, so int64 max overflows,
// while 922337203685477 fits as 9223372036854770000.
TEST(Currency, AdditionSubtractionAndComparisonAreExact) {
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += Currency(0.1);
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ(Currency(0.1) + Currency(0.2), Currency(0.3));
    EXPECT_EQ(Currency(5) - Currency(7.25), Currency(-2.25));
    EXPECT_LT(Currency(-0.0001), Currency(0));
    EXPECT_GT(Currency(1), 0);
    EXPECT_TRUE(0 < Currency(0.0001));
    EXPECT_EQ(-Currency(2.5), Currency(-2.5));
    EXPECT_THROW(Currency::Max() + Currency::FromRaw(1), Exception);
    EXPECT_THROW(Currency::Min() - Currency::FromRaw(1), Exception);
    EXPECT_THROW(-Currency::Min(), Exception);
    EXPECT_THROW((void)Currency(std::numeric_limits<std::int64_t>::max()), Exception);
    EXPECT_EQ(Currency(922337203685477LL).Raw(), 9223372036854770000LL);
}

TEST(Currency, MultiplyAndDivideRoundHalfAwayFromZero) {
    struct Case {
        const char *a;
        char op;
        const char *b;
        const char *result;
    };
    // Products and quotients round at the fourth decimal, half away from zero: 0.0001 × 0.5 is
    // 0.00005, which becomes 0.0001, and 2/3 becomes 0.6667.
    const Case cases[] = {
        {"0.0001", '*', "0.5", "0.0001"},   // 0.00005 -> 0.0001
        {"-0.0001", '*', "0.5", "-0.0001"}, // -0.00005 -> -0.0001
        {"0.0001", '*', "0.4999", "0"},     // 0.00004999
        {"10.50", '*', "3", "31.5"},
        {"100", '*', "0.18", "18"},
        {"33.33", '*', "-1.5", "-49.995"},
        {"1", '/', "3", "0.3333"},
        {"2", '/', "3", "0.6667"},
        {"-2", '/', "3", "-0.6667"},
        {"0.0001", '/', "2", "0.0001"},
        {"-0.0001", '/', "2", "-0.0001"},
        {"100", '/', "0.0003", "333333.3333"},
        {"922337203685477", '*', "0.0001", "92233720368.5477"},
    };
    for (const auto &c : cases) {
        const Currency a = Currency::FromString(c.a), b = Currency::FromString(c.b);
        const Currency r = c.op == '*' ? a * b : a / b;
        EXPECT_EQ(r, Currency::FromString(c.result)) << c.a << c.op << c.b;
    }
    // Integer operands work on either side. 0.0003 / -2 is -0.00015, which rounds away from zero
    // to -0.0002.
    EXPECT_EQ(Currency(10.5) * 3, Currency(31.5));
    EXPECT_EQ(3 * Currency(-0.0001), Currency(-0.0003));
    EXPECT_EQ(Currency(1) / 3, Currency(0.3333));
    EXPECT_EQ(Currency(0.0001) / 2, Currency(0.0001));
    EXPECT_EQ(Currency(-0.0001) / 2, Currency(-0.0001));
    EXPECT_EQ(Currency(0.0003) / -2, Currency(-0.0002));
    // Division by zero throws, whether the zero is an integer or a default Currency. Min / -1
    // overflows. Multiplying by the uint64 maximum throws instead of wrapping.
    EXPECT_THROW(Currency(1) / 0, Exception);
    EXPECT_THROW(Currency(1) / Currency(), Exception);
    EXPECT_THROW(Currency::Max() * 2, Exception);
    EXPECT_THROW(Currency::Max() * Currency(1.0001), Exception);
    EXPECT_THROW(Currency::Min() / -1, Exception);
    EXPECT_EQ(Currency::Max() * Currency(1), Currency::Max());
    EXPECT_THROW(Currency(1) * std::numeric_limits<std::uint64_t>::max(), Exception);
}

TEST(Currency, RoundToDecimals) {
    EXPECT_EQ(Currency(0.125).Round(2), Currency(0.13));
    EXPECT_EQ(Currency(-0.125).Round(2), Currency(-0.13));
    EXPECT_EQ(Currency(1.0049).Round(2), Currency(1));
    EXPECT_EQ(Currency(2.5).Round(0), Currency(3));
    // Rounding Max() to 0 decimals gives 922337203685478, which does not fit.
    EXPECT_THROW(Currency::Max().Round(0), Exception);
}

TEST(Currency, StreamsItsText) {
    std::ostringstream out;
    // Streaming writes the same text as ToString.
    out << Currency(-1234.5) << ' ' << Currency::FromRaw(1);
    EXPECT_EQ(out.str(), "-1234.5 0.0001");
}

TEST(Currency, ToDouble) {
    EXPECT_DOUBLE_EQ(Currency(0.125).ToDouble(), 0.125);
    EXPECT_DOUBLE_EQ(Currency(-1234.5678).ToDouble(), -1234.5678);
    EXPECT_EQ(Currency().ToDouble(), 0.0);
}

} // namespace
} // namespace orvo
