/*
 * Formats TDateTime values by a small token pattern and reads date-time texts back without
 * consulting the locale. parseDateTimeText trims the text and splits the date from the time at the
 * first "T", "t" or blank. It sets aside a "Z" or numeric offset through takeOffset, reads the
 * parts with readDate and readTime, and leaves range checks to TryEncodeDateTime. The offset
 * helpers serve both the parser and callers that write offsets.
 */
#include "platform/util/datetime_text.h"

#include "platform/exceptions.h"
#include "platform/util/strings.h"

#include <cstdlib>
#include <vector>

namespace orvo {
namespace {

void put(std::string &out, int value, int width) {
    // The sign is dropped and the digits are left-padded to width. Wider values are not cut, so
    // year 12345 under "yyyy" stays five digits.
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view token) {
    return text.size() - pos >= token.size() &&
           equalsIgnoreCaseAscii(text.substr(pos, token.size()), token);
}

bool allDigits(std::string_view s) {
    return isDigitsOnly(s);
}

// There is no digit check here: callers pass only text that allDigits accepted, at most eight
// digits long, so the value cannot overflow.
int toInt(std::string_view s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

[[noreturn]] void badDate(std::string_view text) {
    throw EConvertError("Data inválida: " + truncatedForMessage(text));
}

// Splits off a trailing "Z" or ±hh:mm / ±hhmm of the time part.
std::optional<int> takeOffset(std::string_view &timePart) {
    if (!timePart.empty() && (timePart.back() == 'Z' || timePart.back() == 'z')) {
        timePart.remove_suffix(1);
        return 0;
    }
    const auto sign = timePart.find_last_of("+-");
    // A sign at position 0 would make the whole time part an offset, so it is not taken. If the
    // suffix is not a valid offset the text is left as it was, and its sign then makes readTime
    // fail. Example: "10:30-03:00" keeps "10:30" and gives -180.
    if (sign == std::string_view::npos || sign == 0)
        return std::nullopt;
    const auto offset = tryUtcOffsetMinutes(timePart.substr(sign));
    if (offset)
        timePart = timePart.substr(0, sign);
    return offset;
}

// Date part to year, month, day.
bool readDate(std::string_view d, DateOrder order, int &y, int &m, int &day) {
    // The compact forms come first: "20240305" is 2024-03-05 and "202403" is 2024-03-01. Month and
    // day ranges are not checked here.
    if (allDigits(d) && d.size() == 8) {
        y = toInt(d.substr(0, 4));
        m = toInt(d.substr(4, 2));
        day = toInt(d.substr(6, 2));
        return true;
    }
    if (allDigits(d) && d.size() == 6) {
        y = toInt(d.substr(0, 4));
        m = toInt(d.substr(4, 2));
        day = 1;
        return true;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= d.size(); ++i)
        if (i == d.size() || d[i] == '-' || d[i] == '/' || d[i] == '.') {
            parts.push_back(d.substr(start, i - start));
            start = i + 1;
        }
    if (parts.size() != 3)
        return false;
    for (auto p : parts)
        if (!allDigits(p) || p.size() > 4)
            return false;
    std::string_view ys, ms, ds;
    // A four-digit first part overrides the requested order, so "2024-03-05" reads the same under
    // DayMonthYear. Otherwise, under DayMonthYear, "05/03/2024" is day 5, month 3.
    if (order == DateOrder::YearMonthDay || parts[0].size() == 4) {
        ys = parts[0], ms = parts[1], ds = parts[2];
    } else {
        ds = parts[0], ms = parts[1], ys = parts[2];
    }
    // The year must have exactly four digits, so a two-digit year such as "05/03/24" fails.
    if (ys.size() != 4 || ms.size() > 2 || ds.size() > 2)
        return false;
    y = toInt(ys);
    m = toInt(ms);
    day = toInt(ds);
    return true;
}

bool readTime(std::string_view t, int &h, int &n, int &s) {
    h = n = s = 0;
    if (t.empty())
        return true;
    const auto dot = t.find_first_of(".,");
    if (dot != std::string_view::npos) {
        // Any run of digits after "." or "," is allowed and then ignored, so "10:30:15,250" reads
        // as 10:30:15.
        if (!allDigits(t.substr(dot + 1)))
            return false;
        t = t.substr(0, dot); // fractions of a second are dropped
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i)
        if (i == t.size() || t[i] == ':') {
            parts.push_back(t.substr(start, i - start));
            start = i + 1;
        }
    // Hours and minutes are required, so "10" alone fails. Values such as 25 pass here and are
    // left to TryEncodeDateTime.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (auto p : parts)
        if (!allDigits(p) || p.size() > 2)
            return false;
    h = toInt(parts[0]);
    n = toInt(parts[1]);
    s = parts.size() == 3 ? toInt(parts[2]) : 0;
    return true;
}

} // namespace

std::string formatDateTime(std::string_view pattern, TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    std::string out;
    bool afterHour = false;
    // Tokens are tested longest first, so "yyyy" is never read as two "yy". Matching ignores case,
    // so "MM" is also month.
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        // Quoted text is copied without its quotes. An unclosed quote copies the rest of the
        // pattern.
        if (c == '"') {
            const auto close = pattern.find('"', i + 1);
            const auto end = close == std::string_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = end == pattern.size() ? end : end + 1;
        } else if (startsWithNoCase(pattern, i, "yyyy")) {
            put(out, p.year, 4);
            i += 4;
        } else if (startsWithNoCase(pattern, i, "yy")) {
            put(out, p.year % 100, 2);
            i += 2;
        } else if (startsWithNoCase(pattern, i, "mm")) {
            // afterHour stays set across separators until a minutes token, so "hh:mm" prints
            // minutes and a later "mm" prints the month again.
            put(out, afterHour ? p.minute : p.month, 2);
            afterHour = false;
            i += 2;
        } else if (startsWithNoCase(pattern, i, "dd")) {
            put(out, p.day, 2);
            i += 2;
        } else if (startsWithNoCase(pattern, i, "hh")) {
            put(out, p.hour, 2);
            afterHour = true;
            i += 2;
        } else if (startsWithNoCase(pattern, i, "nn")) {
            put(out, p.minute, 2);
            afterHour = false;
            i += 2;
        } else if (startsWithNoCase(pattern, i, "ss")) {
            put(out, p.second, 2);
            i += 2;
        } else if (startsWithNoCase(pattern, i, "zzz")) {
            put(out, p.millisecond, 3);
            i += 3;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string dateToIso(TDateTime value) {
    return formatDateTime("yyyy-mm-dd", value);
}
std::string dateTimeToIso(TDateTime value) {
    return formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", value);
}
std::string timeToText(TDateTime value) {
    return formatDateTime("hh:nn:ss", value);
}
std::string dateToBr(TDateTime value) {
    return formatDateTime("dd/mm/yyyy", value);
}
std::string dateTimeToBr(TDateTime value) {
    return formatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

std::string dateTimeToIsoWithOffset(TDateTime value, std::string_view offsetText) {
    return dateTimeToIso(value) + std::string(offsetText);
}

std::string utcOffsetText(int minutes) {
    std::string out(minutes < 0 ? "-" : "+");
    const int m = std::abs(minutes);
    put(out, m / 60, 2);
    out += ':';
    put(out, m % 60, 2);
    return out;
}

std::optional<int> tryUtcOffsetMinutes(std::string_view text) {
    if (text == "Z" || text == "z")
        return 0;
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    auto rest = text.substr(1);
    std::string_view hh, mm;
    if (rest.size() == 5 && rest[2] == ':')
        hh = rest.substr(0, 2), mm = rest.substr(3, 2);
    else if (rest.size() == 4)
        hh = rest.substr(0, 2), mm = rest.substr(2, 2);
    else if (rest.size() == 2)
        hh = rest, mm = "00";
    else
        return std::nullopt;
    if (!allDigits(hh) || !allDigits(mm))
        return std::nullopt;
    const int h = toInt(hh), m = toInt(mm);
    // The accepted shapes after the sign are hh:mm, hhmm and hh. "+14:00" (840 minutes) is
    // allowed, while "+14:01" and any minutes above 59 are refused.
    if (m > 59 || h * 60 + m > 14 * 60)
        return std::nullopt;
    return sign * (h * 60 + m);
}

int utcOffsetMinutes(std::string_view text) {
    if (auto v = tryUtcOffsetMinutes(text))
        return *v;
    throw EConvertError("Fuso horário inválido: " + truncatedForMessage(text));
}

ParsedDateTime parseDateTimeText(std::string_view text, DateOrder order) {
    const std::string trimmed = trim(text);
    std::string_view t = trimmed;
    if (t.empty())
        badDate(text);
    ParsedDateTime result;
    std::string_view datePart = t, timePart;
    // Only the first separator splits, so everything after it, other blanks included, belongs to
    // the time part.
    const auto sep = t.find_first_of("Tt ");
    if (sep != std::string_view::npos) {
        datePart = t.substr(0, sep);
        timePart = t.substr(sep + 1);
        while (!timePart.empty() && timePart.front() == ' ')
            timePart.remove_prefix(1);
        // The offset is taken before trailing blanks are trimmed. So "2024-03-05 10:00 -03:00"
        // leaves "10:00 " and then "10:00".
        result.utcOffsetMinutes = takeOffset(timePart);
        while (!timePart.empty() && timePart.back() == ' ')
            timePart.remove_suffix(1);
    } else if (!datePart.empty() && (datePart.back() == 'Z' || datePart.back() == 'z')) {
        // Without a time part, a trailing "Z" on the date itself still records a zero offset.
        datePart.remove_suffix(1);
        result.utcOffsetMinutes = 0;
    }
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
    if (!readDate(datePart, order, y, m, d) || !readTime(timePart, h, n, s))
        badDate(text);
    // Year 0000 returns value 0 before month and day are checked, so "0000-00-00" reads without
    // error.
    if (y == 0)
        return result; // year 0000: no date
    if (!TryEncodeDateTime(y, m, d, h, n, s, 0, result.value))
        badDate(text);
    return result;
}

TDateTime parseDateTime(std::string_view text, DateOrder order) {
    return parseDateTimeText(text, order).value;
}

TDateTime parseDateTimeLenient(std::string_view text, DateOrder order) {
    const std::string t = trim(text);
    // "0" means no date only here; parseDateTime itself rejects it, because a single part is not a
    // date.
    if (t.empty() || t == "0")
        return 0;
    return parseDateTime(t, order);
}

} // namespace orvo
