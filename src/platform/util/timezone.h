#pragma once
// The time-zone setting of the date-time texts and the UTC offset of each
// Brazilian state.

#include "platform/enum_names.h"
#include "platform/types/datetime.h"

#include <string>
#include <string_view>

namespace orvo {

// How the UTC offset of a date-time text is found: the computer's own zone,
// the state's official zone, or a fixed text.
ORVO_ENUM(TTimeZoneModoDeteccao, tzSistema, tzPCN, tzManual)

class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
    void SetModoDeteccao(TTimeZoneModoDeteccao modo) { modo_ = modo; }

    // The manual offset, "-03:00" form. Setting anything else (but the empty
    // text) raises EOrvoException.
    const std::string &TimeZoneStr() const { return timeZoneStr_; }
    void SetTimeZoneStr(std::string_view value);

    void Assign(const TTimeZoneConf &source) { *this = source; }
    bool operator==(const TTimeZoneConf &) const = default;

private:
    TTimeZoneModoDeteccao modo_ = TTimeZoneModoDeteccao::tzSistema;
    std::string timeZoneStr_;
};

// The process-wide setting that the date-time writers follow (copied in by
// the component before it writes). Guarded by a lock.
TTimeZoneConf processTimeZoneConf();
void setProcessTimeZoneConf(const TTimeZoneConf &conf);

// Official offset of a state (two-letter abbreviation, any case) at a local
// date-time: "-05:00" for AC; "-04:00" for AM, RR, RO, MT and MS; "-03:00"
// for every other text; one hour less in MT, MS, GO, MG, ES, RJ, SP, PR, SC,
// RS and DF while the summer time of the seasons 2006/07 to 2018/19 was in
// force (from 00:00 of its first day up to 00:00 of its last day).
std::string stateUtcOffsetText(std::string_view uf, TDateTime localDateTime);

// True when the summer time of those seasons was in force at the local date-time.
bool isBrazilianSummerTime(TDateTime localDateTime);

// The computer's own offset at a local date-time ("-03:00" form).
std::string systemUtcOffsetText(TDateTime localDateTime);

// The offset the setting gives for a state at a local date-time: the
// system's (tzSistema), the state's (tzPCN) or TimeZoneStr (tzManual; the
// system's when TimeZoneStr is empty).
std::string utcOffsetTextFor(const TTimeZoneConf &conf, std::string_view uf,
                             TDateTime localDateTime);
// The same with the process-wide setting.
std::string utcOffsetTextFor(std::string_view uf, TDateTime localDateTime);

// yyyy-mm-ddThh:nn:ss with the offset of the process-wide setting for the state.
std::string dateTimeToIsoForState(TDateTime localDateTime, std::string_view uf);

} // namespace orvo
