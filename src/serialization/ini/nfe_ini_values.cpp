/*
 * Converts the lenient texts of the invoice INI form into numbers, amounts and date-times, and
 * reads typed values from one section through IniSection. An IniSection looks its section id up
 * once at construction. All reads but integer go through first, which tries the keys in order. The
 * callers preset the value to their fallback and then convert what is left with the free functions
 * above. Dates are checked for shape here before parseDateTime sees them, and every rejection
 * raises the same "Data inválida" error.
 */
#include "serialization/ini/nfe_ini_values.h"

#include "platform/exceptions.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <cmath>
#include <limits>

namespace orvo::nfeini {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A sign, two digits, ":" and two digits.
bool isUtcOffset(std::string_view s) {
    // Only the colon form is recognised: "-03:00" passes, while a compact "-0300" never matches,
    // because the size must be exactly six.
    return s.size() == 6 && (s[0] == '+' || s[0] == '-') && isDigit(s[1]) && isDigit(s[2]) &&
           s[3] == ':' && isDigit(s[4]) && isDigit(s[5]);
}

// Digits only, between `least` and `most` of them.
bool digitRun(std::string_view s, std::size_t least, std::size_t most) {
    // Every caller passes least of at least 1, so an empty run fails; this rejects "1//2024" and a
    // leading or trailing ":".
    return s.size() >= least && s.size() <= most && isDigitsOnly(s);
}

// "d/m/yyyy" with one or two digits for day and month.
bool isDayMonthYear(std::string_view s) {
    // Only the first two slashes split the text, so a third slash lands in the year part and fails
    // its four-digit test ("1/2/20/24").
    const auto first = s.find('/');
    if (first == s.npos)
        return false;
    const auto second = s.find('/', first + 1);
    if (second == s.npos)
        return false;
    return digitRun(s.substr(0, first), 1, 2) &&
           digitRun(s.substr(first + 1, second - first - 1), 1, 2) &&
           digitRun(s.substr(second + 1), 4, 4);
}

// "h:n" or "h:n:s" with one or two digits each.
bool isClockTime(std::string_view s) {
    std::size_t parts = 0;
    std::size_t start = 0;
    // Runs one past the end so that the last part is checked like the others: "10:30" gives 2
    // parts, while "10:30:" ends in an empty part and fails.
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ':') {
            if (!digitRun(s.substr(start, i - start), 1, 2))
                return false;
            ++parts;
            start = i + 1;
        }
    return parts == 2 || parts == 3;
}

// A plain decimal ("-12.5", "0", "7.25") of at most 15 digits: a double
// keeps 15 significant digits, so such a text gives the same amount read
// exactly as read through a double, and is read exactly.
bool plainDecimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    // The limit of 16 allows 15 digits plus one point; "5." or ".5" is refused here and takes the
    // lenient path in iniMoney instead.
    if (digits.empty() || digits.size() > 16 || digits.front() == '.' || digits.back() == '.')
        return false;
    std::size_t count = 0;
    bool point = false;
    // A second point, a comma or a "+" makes the text not plain.
    for (char c : digits) {
        if (isDigit(c))
            ++count;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return count <= 15;
}

[[noreturn]] void invalidDate(std::string_view text) {
    // The text is shortened before it goes into the message.
    throw EConvertError("Data inválida: " + truncatedForMessage(text));
}

} // namespace

double iniNumber(std::string_view text, double fallback) {
    return parseDecimalLenient(text, fallback);
}

Currency iniMoney(std::string_view text, Currency fallback) {
    // A plain decimal is read exactly by Currency::TryFromString; any other text, or a plain one
    // it refuses, goes through a double.
    if (plainDecimal(text))
        if (const auto exact = Currency::TryFromString(text))
            return *exact;
    // NaN as the fallback marks an unreadable text, so that a text that really reads as zero is
    // not mistaken for it.
    const double value = iniNumber(text, std::numeric_limits<double>::quiet_NaN());
    return std::isnan(value) ? fallback : Currency(value);
}

TDateTime iniDateTime(std::string_view text) {
    std::string t = trim(text);
    // The text is trimmed before the "0" test, so " 0 " also gives zero.
    if (t.empty() || t == "0")
        return 0;
    // Only one suffix is dropped: either a "Z" or an offset, never both.
    if (t.back() == 'Z' || t.back() == 'z')
        t.pop_back();
    else if (t.size() >= 6 && isUtcOffset(std::string_view(t).substr(t.size() - 6)))
        t = replaceAll(t, t.substr(t.size() - 6), "");
    // Runs after the offset is dropped; otherwise the offset's "-" would already be a "/" and the
    // offset test would miss it. A year-first "2024-12-25" becomes "2024/12/25" and then fails
    // isDayMonthYear, because its first part has four digits.
    for (char &c : t)
        if (c == '-' || c == '.')
            c = '/';
    // Day, month and year, and optionally a blank and the time; nothing else.
    const auto blank = t.find(' ');
    const std::string_view date = std::string_view(t).substr(0, blank);
    std::string_view time;
    if (blank != std::string::npos) {
        time = std::string_view(t).substr(blank + 1);
        // Extra blanks before the time are skipped for the shape check only; t still holds them
        // when it reaches parseDateTime.
        while (!time.empty() && time.front() == ' ')
            time.remove_prefix(1);
    }
    // Only the two allowed shapes reach parseDateTime. If parseDateTime still rejects a
    // well-shaped text, such as "31/02/2024", its error is rethrown below with the same message.
    if (!isDayMonthYear(date) || (blank != std::string::npos && !isClockTime(time)))
        invalidDate(text);
    try {
        return parseDateTime(t, DateOrder::DayMonthYear);
    } catch (const EConvertError &) {
        invalidDate(text);
    }
}

bool IniSection::first(Keys keys, std::string_view &value) const {
    // A section missing from the file answers as if none of the keys were present.
    if (id_ == IniFile::kNoSection)
        return false;
    for (const IniFile::Key &key : keys)
        if (ini_.FindValue(id_, key, value))
            return true;
    return false;
}

std::string IniSection::text(Keys keys, std::string_view fallback) const {
    // Preset to the fallback for the case where first finds no key.
    std::string_view value = fallback;
    first(keys, value);
    return std::string(value);
}

int IniSection::integer(Keys keys, int fallback) const {
    if (id_ == IniFile::kNoSection)
        return fallback;
    // A present value that is empty or not an integer passes on to the
    // next key.
    for (const IniFile::Key &key : keys) {
        std::string_view value;
        std::int64_t number = 0;
        // Unlike the other reads, this one does not stop at the first present key. A value that
        // fails tryParseIniInteger passes on to the next key, so with keys {"a", "b"}, a="" and
        // b="7" the result is 7.
        if (ini_.FindValue(id_, key, value) && tryParseIniInteger(value, 32, number))
            return static_cast<int>(number);
    }
    return fallback;
}

int IniSection::strictInteger(Keys keys) const {
    // An absent key gives an empty text, and the header says parseInt raises for it.
    return parseInt(text(keys));
}

Currency IniSection::money(Keys keys, Currency fallback) const {
    std::string_view text;
    // An absent key leaves text empty, and iniMoney then returns fallback.
    first(keys, text);
    return iniMoney(text, fallback);
}

double IniSection::number(Keys keys, double fallback) const {
    std::string_view text;
    first(keys, text);
    return iniNumber(text, fallback);
}

TDateTime IniSection::date(Keys keys) const {
    // Presetting "0" makes an absent key give the zero date instead of an error.
    return iniDateTime(text(keys, "0"));
}

std::string IniSection::digits(Keys keys) const {
    return onlyDigits(text(keys));
}

bool IniSection::present(Keys keys) const {
    std::string_view value;
    // True even for an empty value, unlike informed.
    return first(keys, value);
}

bool IniSection::informed(Keys keys) const {
    // With Fim preset, an absent key and a key whose value is literally "FIM" both read as not
    // informed.
    std::string_view value = Fim;
    first(keys, value);
    return value != Fim && !value.empty();
}

} // namespace orvo::nfeini
