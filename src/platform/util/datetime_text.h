#pragma once
// Date-time texts in the fixed forms the system writes and reads. Day, month
// and year order is always the one asked for, never the process locale's.

#include "platform/types/datetime.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// Formats by pattern. Tokens (any case): "yyyy" year in four digits, "yy"
// the last two, "mm" month (minutes right after an hour token), "dd" day,
// "hh" hour, "nn" minutes, "ss" seconds, "zzz" milliseconds; text between
// double quotes and every other character is copied as it stands. Every part
// is zero-padded. Example: formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", v).
std::string formatDateTime(std::string_view pattern, TDateTime value);

// The fixed forms.
std::string dateToIso(TDateTime value);     // yyyy-mm-dd
std::string dateTimeToIso(TDateTime value); // yyyy-mm-ddThh:nn:ss
std::string timeToText(TDateTime value);    // hh:nn:ss
std::string dateToBr(TDateTime value);      // dd/mm/yyyy
std::string dateTimeToBr(TDateTime value);  // dd/mm/yyyy hh:nn:ss
// yyyy-mm-ddThh:nn:ss followed by the offset text ("-03:00").
std::string dateTimeToIsoWithOffset(TDateTime value, std::string_view offsetText);

// UTC offset in minutes as text: -180 -> "-03:00", 0 -> "+00:00", 330 -> "+05:30".
std::string utcOffsetText(int minutes);

// "-03:00", "+0530", "-03" or "Z" to minutes; empty when the text is none of
// these or the offset is beyond 14 hours.
std::optional<int> tryUtcOffsetMinutes(std::string_view text);
// As above; raises EConvertError on a bad text.
int utcOffsetMinutes(std::string_view text);

enum class DateOrder { YearMonthDay, DayMonthYear };

struct ParsedDateTime {
    TDateTime value = 0;                 // the clock time as written
    std::optional<int> utcOffsetMinutes; // present when the text carried "Z" or an offset
};

// The date parser. The text is trimmed; the date parts come in `order` and
// are separated by "-", "/" or "."; a date part of 8 digits is yyyymmdd and
// one of 6 digits yyyymm (day 1); a date whose first part has four digits is
// always read year first. A "T" or a blank separates an optional time
// hh:nn[:ss[.fff...]] (fractions dropped). A trailing "Z" or offset ±hh:mm is
// kept aside, not applied. Year 0000 gives 0. Raises EConvertError
// ("Data inválida: " + text) when the text does not read.
ParsedDateTime parseDateTimeText(std::string_view text, DateOrder order);
TDateTime parseDateTime(std::string_view text, DateOrder order);

// As parseDateTime, but "" and "0" give 0 and day-month-year is the default
// order (request INI files).
TDateTime parseDateTimeLenient(std::string_view text, DateOrder order = DateOrder::DayMonthYear);

} // namespace orvo
