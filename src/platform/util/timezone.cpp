/*
 * Turns a Brazilian state abbreviation and a local date-time into a UTC offset text, following a
 * process-wide TTimeZoneConf. That setting lives in a function-local static guarded by a
 * function-local mutex. Readers get a copy, so a later setProcessTimeZoneConf affects only calls
 * made after it. utcOffsetTextFor chooses between the state table (base offsets plus the summer
 * seasons), the manual text and the computer's own offset. dateTimeToIsoForState joins the chosen
 * offset to the date-time through dateTimeToIsoWithOffset.
 */
#include "platform/util/timezone.h"

#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"

#include <array>
#include <mutex>

namespace orvo {
namespace {

struct Season {
    int startYear, startMonth, startDay; // clocks moved forward at 00:00
    int endYear, endMonth, endDay;       // clocks moved back at 00:00
};

// The Brazilian summer-time seasons by decree, 2006/07 to 2018/19; it was
// abolished in 2019.
constexpr std::array<Season, 13> kSeasons = {{
    {2006, 11, 5, 2007, 2, 25},
    {2007, 10, 14, 2008, 2, 17},
    {2008, 10, 19, 2009, 2, 15},
    {2009, 10, 18, 2010, 2, 21},
    {2010, 10, 17, 2011, 2, 20},
    {2011, 10, 16, 2012, 2, 26},
    {2012, 10, 21, 2013, 2, 17},
    {2013, 10, 20, 2014, 2, 16},
    {2014, 10, 19, 2015, 2, 22},
    {2015, 10, 18, 2016, 2, 21},
    {2016, 10, 16, 2017, 2, 19},
    {2017, 10, 15, 2018, 2, 18},
    {2018, 11, 4, 2019, 2, 17},
}};

// MT and MS are in both lists, so in summer their -04:00 base becomes -03:00.
constexpr std::array<std::string_view, 11> kSummerStates = {"MT", "MS", "GO", "MG", "ES", "RJ",
                                                            "SP", "PR", "SC", "RS", "DF"};
constexpr std::array<std::string_view, 5> kMinus4States = {"AM", "RR", "RO", "MT", "MS"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N> &list, std::string_view uf) {
    for (auto s : list)
        if (s == uf)
            return true;
    return false;
}

std::mutex &confMutex() {
    static std::mutex m;
    return m;
}

TTimeZoneConf &confInstance() {
    static TTimeZoneConf conf;
    return conf;
}

} // namespace

void TTimeZoneConf::SetTimeZoneStr(std::string_view value) {
    const std::string v = trim(value);
    // An empty text is accepted and clears the manual offset; anything else must be six characters
    // with ':' at index 3 and be accepted by tryUtcOffsetMinutes. The error quotes the untrimmed
    // input, while the trimmed text is what is stored (" -03:00 " is stored as "-03:00").
    if (!v.empty() && (v.size() != 6 || v[3] != ':' || !tryUtcOffsetMinutes(v)))
        throw EOrvoException("Fuso horário inválido: \"" + std::string(value) +
                             "\". Use o formato -03:00");
    timeZoneStr_ = v;
}

TTimeZoneConf processTimeZoneConf() {
    std::lock_guard lock(confMutex());
    // Returns a copy made under the lock, so the caller reads it without holding the lock.
    return confInstance();
}

void setProcessTimeZoneConf(const TTimeZoneConf &conf) {
    std::lock_guard lock(confMutex());
    confInstance() = conf;
}

bool isBrazilianSummerTime(TDateTime localDateTime) {
    // Each season is half-open: its first day from 00:00 is inside, and its last date at 00:00 is
    // already outside.
    for (const auto &s : kSeasons) {
        const TDateTime start = EncodeDate(s.startYear, s.startMonth, s.startDay);
        const TDateTime end = EncodeDate(s.endYear, s.endMonth, s.endDay);
        if (localDateTime >= start && localDateTime < end)
            return true;
    }
    return false;
}

std::string stateUtcOffsetText(std::string_view uf, TDateTime localDateTime) {
    const std::string state = upperAscii(trim(uf));
    // An unknown or empty text falls to -180; "sp" on a summer date gives -180 + 60 = -120,
    // written in the "-02:00" form.
    int minutes = -180;
    if (state == "AC")
        minutes = -300;
    else if (contains(kMinus4States, state))
        minutes = -240;
    if (contains(kSummerStates, state) && isBrazilianSummerTime(localDateTime))
        minutes += 60;
    return utcOffsetText(minutes);
}

std::string systemUtcOffsetText(TDateTime localDateTime) {
    return utcOffsetText(LocalUtcOffsetMinutes(localDateTime));
}

std::string utcOffsetTextFor(const TTimeZoneConf &conf, std::string_view uf,
                             TDateTime localDateTime) {
    switch (conf.ModoDeteccao()) {
    case TTimeZoneModoDeteccao::tzPCN:
        return stateUtcOffsetText(uf, localDateTime);
    case TTimeZoneModoDeteccao::tzManual:
        if (!conf.TimeZoneStr().empty())
            return conf.TimeZoneStr();
        // tzManual with an empty TimeZoneStr falls through to the system offset, the same as
        // tzSistema.
        break;
    case TTimeZoneModoDeteccao::tzSistema:
        break;
    }
    return systemUtcOffsetText(localDateTime);
}

std::string utcOffsetTextFor(std::string_view uf, TDateTime localDateTime) {
    return utcOffsetTextFor(processTimeZoneConf(), uf, localDateTime);
}

std::string dateTimeToIsoForState(TDateTime localDateTime, std::string_view uf) {
    return dateTimeToIsoWithOffset(localDateTime, utcOffsetTextFor(uf, localDateTime));
}

} // namespace orvo
