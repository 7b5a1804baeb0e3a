// Money, doubles, versions and dates read and write the same whatever the
// process locale: here one whose decimal mark is a comma.

#include "platform/types/currency.h"
#include "platform/types/ini_file.h"
#include "platform/types/version.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace orvo {
namespace {

// Switches both the C locale (setlocale) and the C++ global locale to pt_BR, so code that consults
// either one sees a comma decimal mark; the test is skipped on hosts without that locale.
class UnderBrazilianLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a std::string because the text setlocale returns may be overwritten by the
        // next setlocale call.
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "pt_BR.UTF-8"))
            GTEST_SKIP() << "pt_BR.UTF-8 locale is not installed";
        previousGlobal_ = std::locale::global(std::locale("pt_BR.UTF-8"));
        switched_ = true;
    }
    // TearDown runs even after GTEST_SKIP in SetUp, so switched_ limits restoring to the case
    // where SetUp really changed both locales.
    void TearDown() override {
        if (!switched_)
            return;
        std::locale::global(previousGlobal_);
        std::setlocale(LC_ALL, previous_.c_str());
    }

private:
    std::string previous_;
    std::locale previousGlobal_;
    bool switched_ = false;
};

TEST_F(UnderBrazilianLocale, MoneyDoublesVersionsAndDates) {
    // An assert, so the checks below run only when a comma is actually in effect; under a point
    // locale they would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(Currency(1234.5).Format(2), "1234.50");
    EXPECT_EQ(Currency(0.125).Format(2), "0.13");
    EXPECT_EQ(Currency(-0.125).Format(2, ','), "-0,13");
    EXPECT_EQ(Currency::FromString("1.5"), Currency::FromString("1,5"));
    // Raw keeps four decimal places, so 1.005 becomes 10050 even though the double is slightly
    // below 1.005.
    EXPECT_EQ(Currency(1.005).Raw(), 10050);
    EXPECT_DOUBLE_EQ(Currency(12.3456).ToDouble(), 12.3456);
    EXPECT_EQ(VersionHundredths(4.0), 400);
    EXPECT_EQ(VersionHundredths(std::string_view("3.10")), 310);
    EXPECT_EQ(FormatVersion(400), "4.00");

    IniFile ini;
    // Written with a point and read back from either mark.
    ini.WriteFloat("N", "d", 1234.5);
    EXPECT_EQ(ini.ReadString("N", "d", ""), "1234.5");
    ini.WriteString("N", "p", "12.5");
    ini.WriteString("N", "c", "12,5");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "p", 0), 12.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", "c", 0), 12.5);
    ini.WriteDateTime("N", "dt", EncodeDateTime(2018, 10, 21, 13, 45, 10));
    // Dates are written as day/month/year with a 24-hour clock, whatever the locale.
    EXPECT_EQ(ini.ReadString("N", "dt", ""), "21/10/2018 13:45:10");
    EXPECT_EQ(ini.ReadDateTime("N", "dt", 0), EncodeDateTime(2018, 10, 21, 13, 45, 10));
}

} // namespace
} // namespace orvo
