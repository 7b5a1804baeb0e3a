/*
 * Checks the per-state UTC offset table against fixed dates, season edges and the system's
 * zoneinfo, and checks how a TTimeZoneConf chooses between the system zone, the state table and a
 * manual offset. ZoneInfo sets the process's TZ for the length of a scope and reads offsets
 * through localtime_r, so the tests that build one need the system to hold those zones. The last
 * test replaces the process-wide setting and puts the saved one back before it ends.
 */
#include "platform/exceptions.h"
#include "platform/types/datetime.h"
#include "platform/util/datetime_text.h"
#include "platform/util/timezone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orvo {
namespace {

TEST(TimeZone, StateOffsets) {
    // December 2018 falls inside the 2018/19 season and July 2018 does not. December 2020 gets no
    // season for SP, as its row shows.
    const TDateTime summer2018 = EncodeDateTime(2018, 12, 10, 10, 0, 0);
    const TDateTime winter2018 = EncodeDateTime(2018, 7, 10, 10, 0, 0);
    const TDateTime in2020 = EncodeDateTime(2020, 12, 10, 10, 0, 0);
    struct Case {
        const char *uf;
        TDateTime when;
        const char *offset;
    };
    // States without a season keep their fixed offset in December, and MT moves from -03:00 in
    // 2018 to -04:00 in 2020. The state code matches regardless of case ("sp"), and an unknown or
    // empty code falls back to -03:00.
    const Case cases[] = {
        {"SP", summer2018, "-02:00"},
        {"AM", summer2018, "-04:00"},
        {"SP", in2020, "-03:00"},
        {"SP", winter2018, "-03:00"},
        {"AC", summer2018, "-05:00"},
        {"MT", summer2018, "-03:00"},
        {"MS", summer2018, "-03:00"},
        {"MT", in2020, "-04:00"},
        {"RO", summer2018, "-04:00"},
        {"RR", summer2018, "-04:00"},
        {"BA", summer2018, "-03:00"},
        {"PE", summer2018, "-03:00"},
        {"DF", summer2018, "-02:00"},
        {"RS", summer2018, "-02:00"},
        {"GO", summer2018, "-02:00"},
        {"sp", summer2018, "-02:00"},
        {"EX", summer2018, "-03:00"},
        {"", summer2018, "-03:00"},
        {"SP", EncodeDateTime(2005, 12, 10, 10, 0, 0), "-03:00"},
    };
    // The state and ISO date streamed on failure name the row that failed.
    for (const auto &c : cases)
        EXPECT_EQ(stateUtcOffsetText(c.uf, c.when), c.offset) << c.uf << " " << dateToIso(c.when);
}

TEST(TimeZone, SeasonBoundariesAtMidnight) {
    // 2018/19: from 2018-11-04 00:00 up to 2019-02-17 00:00.
    EXPECT_EQ(stateUtcOffsetText("SP", EncodeDateTime(2018, 11, 3, 23, 59, 59)), "-03:00");
    EXPECT_EQ(stateUtcOffsetText("SP", EncodeDateTime(2018, 11, 4, 1, 0, 0)), "-02:00");
    EXPECT_EQ(stateUtcOffsetText("SP", EncodeDateTime(2019, 2, 16, 23, 30, 0)), "-02:00");
    // The end instant itself is already standard time, so the season is half-open.
    EXPECT_EQ(stateUtcOffsetText("SP", EncodeDateTime(2019, 2, 17, 0, 0, 0)), "-03:00");
}

// Offset of a zone at a UTC instant, from the system's zoneinfo.
class ZoneInfo {
public:
    // Keeps any prior TZ so the destructor can restore it; tzset makes the C library reread TZ
    // before the next localtime_r.
    explicit ZoneInfo(const char *zone) {
        if (const char *tz = std::getenv("TZ"))
            saved_ = tz;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // With no prior TZ the variable is removed rather than set to an empty value.
    ~ZoneInfo() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore TZ a second time from its own destructor.
    ZoneInfo(const ZoneInfo &) = delete;
    ZoneInfo &operator=(const ZoneInfo &) = delete;
    static int offsetMinutes(std::time_t t) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        // tm_gmtoff is in seconds east of UTC; dividing by 60 gives, e.g., -180 for -03:00.
        return static_cast<int>(tm.tm_gmtoff / 60);
    }

private:
    std::optional<std::string> saved_;
};

// Every day from mid-2006 to mid-2019, at 15:00 UTC, the table gives what the
// system's zoneinfo gives for the state's zone.
TEST(TimeZone, SeasonTableMatchesZoneinfo) {
    struct Zone {
        const char *name;
        const char *uf;
    };
    // Only these three zones are compared day by day with the table.
    for (const Zone z : {Zone{"America/Sao_Paulo", "SP"}, Zone{"America/Cuiaba", "MT"},
                         Zone{"America/Campo_Grande", "MS"}}) {
        ZoneInfo zone(z.name);
        int mismatches = 0, summerDays = 0;
        const TDateTime first = EncodeDateTime(2006, 7, 1, 15, 0, 0);
        const TDateTime last = EncodeDateTime(2019, 6, 30, 15, 0, 0);
        for (TDateTime utc = first; utc <= last; utc = IncDay(utc)) {
            const std::time_t t = DateTimeToUnix(utc, true);
            const int minutes = ZoneInfo::offsetMinutes(t);
            // Shifting by the offset found at the UTC instant gives the local time that
            // stateUtcOffsetText takes; e.g. 15:00 UTC at -180 minutes becomes 12:00 local.
            const TDateTime local = IncMinute(utc, minutes);
            const std::string expected = utcOffsetText(minutes);
            // The && short-circuits, so mismatches counts only failing days and only the first
            // five print a message; the full count still reaches the check below.
            if (stateUtcOffsetText(z.uf, local) != expected && ++mismatches <= 5)
                ADD_FAILURE() << z.name << " " << dateTimeToIso(local) << " zoneinfo " << expected
                              << " table " << stateUtcOffsetText(z.uf, local);
            if (isBrazilianSummerTime(local))
                ++summerDays;
        }
        EXPECT_EQ(mismatches, 0) << z.name;
        // The span holds thirteen seasons, so the bound asks for more than 110 summer days per
        // season on average.
        EXPECT_GT(summerDays, 13 * 110) << z.name; // the table is not empty
    }
}

TEST(TimeZone, SettingSelectsTheSource) {
    const TDateTime when = EncodeDateTime(2018, 12, 10, 10, 0, 0);
    TTimeZoneConf conf;
    // A fresh setting reads the system zone.
    EXPECT_EQ(conf.ModoDeteccao(), TTimeZoneModoDeteccao::tzSistema);
    {
        ZoneInfo zone("America/Manaus");
        // In system mode the state is ignored: under Manaus, SP also gets -04:00, and the scope's
        // end restores TZ.
        EXPECT_EQ(utcOffsetTextFor(conf, "SP", when), "-04:00");
        EXPECT_EQ(systemUtcOffsetText(when), "-04:00");
    }
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    // tzPCN reads the state table, so SP and AM differ again.
    EXPECT_EQ(utcOffsetTextFor(conf, "SP", when), "-02:00");
    EXPECT_EQ(utcOffsetTextFor(conf, "AM", when), "-04:00");
    conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    conf.SetTimeZoneStr("-01:00");
    // tzManual returns the stored text whatever the state.
    EXPECT_EQ(utcOffsetTextFor(conf, "SP", when), "-01:00");

    // Both malformed values throw and the stored value stays -01:00, while surrounding blanks are
    // trimmed and the value is accepted.
    EXPECT_THROW(conf.SetTimeZoneStr("-3"), EOrvoException);
    EXPECT_THROW(conf.SetTimeZoneStr("-03:00</dhEmi>"), EOrvoException);
    EXPECT_EQ(conf.TimeZoneStr(), "-01:00");
    conf.SetTimeZoneStr(" +05:30 ");
    EXPECT_EQ(conf.TimeZoneStr(), "+05:30");

    // The process-wide setting is a copy.
    const TTimeZoneConf saved = processTimeZoneConf();
    TTimeZoneConf pcn;
    pcn.SetModoDeteccao(TTimeZoneModoDeteccao::tzPCN);
    setProcessTimeZoneConf(pcn);
    EXPECT_EQ(processTimeZoneConf(), pcn);
    // The overload without a setting reads the process-wide one.
    EXPECT_EQ(utcOffsetTextFor("MS", when), "-03:00");
    // The appended offset follows the date, so the 2020 date gets -03:00 for SP.
    EXPECT_EQ(dateTimeToIsoForState(when, "SP"), "2018-12-10T10:00:00-02:00");
    EXPECT_EQ(dateTimeToIsoForState(EncodeDateTime(2020, 1, 2, 3, 4, 5), "SP"),
              "2020-01-02T03:04:05-03:00");
    setProcessTimeZoneConf(saved);
    EXPECT_EQ(enumName(TTimeZoneModoDeteccao::tzManual), "tzManual");
}

} // namespace
} // namespace orvo
