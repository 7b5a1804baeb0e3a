/*
 * Parses a date-time text by the order in which "YY", "MM" and "DD" appear in a layout, ignoring
 * case. Month-first texts are first rewritten to day-first by swapping the first two parts of the
 * date, so the date parser only ever gets the DayMonthYear or YearMonthDay order. Any time of day
 * after a 'T' or a space passes through unchanged.
 */
#include "serialization/dom/date_layout.h"

#include "platform/util/datetime_text.h"
#include "platform/util/strings.h"

#include <string>

namespace orvo {

namespace {

bool IsDateSeparator(char c) {
    return c == '-' || c == '/' || c == '.';
}

// "MM/DD/YYYY..." -> "DD/MM/YYYY...": the first two parts of the date swap.
std::string MonthFirstToDayFirst(const std::string &text) {
    // The date ends at the first 'T' or space, so "12/31/2023 10:00" splits into "12/31/2023" and
    // " 10:00".
    const auto dateEnd = text.find_first_of("T ");
    const std::string date = text.substr(0, dateEnd);
    const std::string rest = dateEnd == std::string::npos ? std::string() : text.substr(dateEnd);
    std::size_t first = 0;
    while (first < date.size() && !IsDateSeparator(date[first]))
        ++first;
    std::size_t second = first + 1;
    while (second < date.size() && !IsDateSeparator(date[second]))
        ++second;
    // A date with fewer than two separators is returned unchanged and left for the parser to
    // judge.
    if (first >= date.size() || second >= date.size())
        return text;
    // For "12/31/2023 10:00", first is 2 and second is 5, which gives "31" + "/" + "12" + "/2023"
    // + " 10:00" = "31/12/2023 10:00"; the separator at first is reused between the swapped parts.
    return date.substr(first + 1, second - first - 1) + date[first] + date.substr(0, first) +
           date.substr(second) + rest;
}

} // namespace

TDateTime ParseDateByLayout(std::string_view text, std::string_view layout) {
    const std::string value = trim(text);
    if (value.empty() || value == "0")
        return 0;
    // Uppercasing makes "dd/mm/yyyy" read the same as "DD/MM/YYYY".
    const std::string upper = upperAscii(layout);
    const auto year = upper.find("YY");
    const auto month = upper.find("MM");
    const auto day = upper.find("DD");
    // A part missing from the layout is npos, which compares above every position, so "MM/YYYY"
    // also counts as month-first.
    if (month != std::string::npos && month < day && month < year)
        return parseDateTime(MonthFirstToDayFirst(value), DateOrder::DayMonthYear);
    if (day != std::string::npos && day < year)
        return parseDateTime(value, DateOrder::DayMonthYear);
    // Every other layout, including an empty one, reads year first.
    return parseDateTime(value, DateOrder::YearMonthDay);
}

} // namespace orvo
