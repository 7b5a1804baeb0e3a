/*
 * Checks the picture-mask formatter against one fixed table of values, masks and expected strings,
 * and checks the helper that builds a mask from a decimal count. The table runs once as is and
 * again under several process locales, so the output must not take its separators from the C
 * locale.
 */
#include "printing/base/picture_mask.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace orvo {
namespace {

struct MaskCase {
    double value;
    const char *mask;
    const char *expected;
};

// In a mask a comma asks for grouping and a dot marks the decimals, but the output uses dots
// between groups and a comma for decimals. Halves round away from zero: 0.125 gives "0,13" and
// -2.5 with "0" gives "-3". -0.001 rounds to "0,00" with no sign.
const std::vector<MaskCase> kCases = {
    {1234.5, ",0.00", "1.234,50"},
    {2.5, ",0.000", "2,500"},
    {0.12345, ",0.0000", "0,1235"},
    {1234567.891, ",0.00", "1.234.567,89"},
    {999.999, ",0.00", "1.000,00"},
    {0.125, ",0.00", "0,13"},
    {1.005, ",0.00", "1,01"},
    {-0.125, ",0.00", "-0,13"},
    {-1234.5, ",0.00", "-1.234,50"},
    {-0.001, ",0.00", "0,00"},
    {0, ",0.00", "0,00"},
    {3, "0", "3"},
    {2.5, "0", "3"},
    {-2.5, "0", "-3"},
    {1234, "0", "1234"},
    {12.5, "-,0.00", "-12,50"},
    {12.5, "+,0.00", "+12,50"},
    {1234, "000,000,000", "000.001.234"},
    {123456789, "000,000,000", "123.456.789"},
    {1234567.5, "#,###,###,###,##0.00", "1.234.567,50"},
    {0.5, "#,###,###,###,##0.00", "0,50"},
    {1234.5, "", "1.234,50"},
    {1234.5, "0.00", "1234,50"},
    {1.5, "0.0#", "1,5"},
    {1.567, "0.0#", "1,57"},
    {10, "R$ ,0.00", "R$ 10,00"},
    {7.25, "0.00%", "7,25%"},
};

void expectAllCases() {
    for (const MaskCase &c : kCases)
        EXPECT_EQ(formatPicture(c.value, c.mask), c.expected)
            << c.value << " with \"" << c.mask << "\"";
}

// Restores the process locale when the test ends, so the locale changes do not reach later tests.
class LocaleGuard {
public:
    // setlocale's returned pointer may be overwritten by later calls, so the name is copied.
    LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

TEST(PictureMask, FormatsByMaskWithBrazilianSeparators) {
    expectAllCases();
}

TEST(PictureMask, SameResultsUnderAnyProcessLocale) {
    LocaleGuard guard;
    for (const char *locale : {"C", "pt_BR.UTF-8", "en_US.UTF-8"}) {
        // A locale not installed makes setlocale return null and is skipped, not failed.
        if (!std::setlocale(LC_ALL, locale))
            continue;
        SCOPED_TRACE(locale);
        expectAllCases();
    }
}

TEST(PictureMask, MaskForDecimalCount) {
    EXPECT_EQ(pictureForDecimals(0), "0");
    EXPECT_EQ(pictureForDecimals(-1), "0");
    EXPECT_EQ(pictureForDecimals(2), ",0.00");
    EXPECT_EQ(pictureForDecimals(4), ",0.0000");
}

} // namespace
} // namespace orvo
