/*
 * Checks conversion of layout versions to whole hundredths, from a double and from text, and back
 * again. The double cases show that values drifting slightly from the exact decimal still land on
 * the intended hundredth. The text cases show that either '.' or ',' is accepted as the separator
 * and that surrounding spaces are allowed.
 */
#include "platform/exceptions.h"
#include "platform/types/version.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvo {
namespace {

TEST(Version, FromDoubleToHundredths) {
    struct Case {
        double version;
        int hundredths;
    };
    const Case cases[] = {{2.00, 200}, {3.10, 310}, {4.00, 400}, {4.0, 400},  {1.10, 110},
                          {0.0, 0},    {3.1, 310},  {2.01, 201}, {4.005, 401}};
    for (const auto &c : cases)
        EXPECT_EQ(VersionHundredths(c.version), c.hundredths) << c.version;
    // Arithmetic that drifts off the exact double still lands on the version.
    EXPECT_EQ(VersionHundredths(0.1 + 0.2 + 2.8), 310);
    EXPECT_EQ(VersionHundredths(3.0999999999999996), 310);
    // Negative numbers and NaN throw rather than yield a number.
    EXPECT_THROW(VersionHundredths(-1.0), EConvertError);
    EXPECT_THROW(VersionHundredths(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(Version, FromTextToHundredths) {
    struct Case {
        const char *text;
        int hundredths;
    };
    const Case cases[] = {{"4.00", 400}, {"4,00", 400}, {"4", 400},      {"3.10", 310},
                          {"3.1", 310},  {"2.00", 200}, {" 1.10 ", 110}, {"4.005", 401}};
    for (const auto &c : cases)
        EXPECT_EQ(VersionHundredths(std::string_view(c.text)), c.hundredths) << c.text;
    // These are refused: empty text, a leading letter, trailing letters, a sign and two
    // separators. On failure TryVersionHundredths leaves its output untouched, here 7.
    for (const char *bad : {"", "v4", "4.00a", "-4.00", "4.0.0"}) {
        int out = 7;
        EXPECT_FALSE(TryVersionHundredths(bad, out)) << bad;
        EXPECT_EQ(out, 7);
        EXPECT_THROW(VersionHundredths(std::string_view(bad)), EConvertError) << bad;
    }
}

TEST(Version, BackToNumberAndText) {
    EXPECT_EQ(FormatVersion(400), "4.00");
    EXPECT_EQ(FormatVersion(310), "3.10");
    EXPECT_EQ(FormatVersion(110), "1.10");
    // Turning hundredths into a double and reading it back gives the same hundredths.
    EXPECT_EQ(VersionHundredths(VersionFromHundredths(310)), 310);
    EXPECT_DOUBLE_EQ(VersionFromHundredths(400), 4.0);
}

} // namespace
} // namespace orvo
