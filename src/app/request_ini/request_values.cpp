/*
 * Reads the values of a request INI through a ProfileFile and a Clock, together with small text
 * helpers for documents, blanks, digits and dates. Each RequestValues method fetches the raw text
 * with ini_.Value or Text, then converts it with the host readers. Absent or empty input gives the
 * caller's default, and a text that fails to convert raises EConvertError naming the section and
 * key. Date and ShortDateTime also limit the year to limites::AnoMinimo..AnoMaximo. DateAndTime
 * and DataHoraIni add the clock's current time of day, whole seconds only, to a date read by
 * DataIni.
 */
#include "app/request_ini/request_values.h"

#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

namespace orvo {
namespace {

// Only ASCII '0' to '9' count, whatever the locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<TDateTime> requestShortDateTime(std::string_view text) {
    // A text without "/" returns nothing before any parse is tried, so a "YYYY-MM-DD" text is
    // never taken as a short date.
    if (text.find('/') == std::string_view::npos)
        return std::nullopt;
    TDateTime value = 0;
    if (!tryParseIniDateTime(text, true, true, value))
        return std::nullopt;
    return value;
}

std::optional<TDateTime> requestTime(std::string_view text) {
    TDateTime value = 0;
    if (!tryParseIniDateTime(text, false, true, value))
        return std::nullopt;
    return value;
}

// For example, "12.345-6/7 " becomes "1234567". The trim runs after the removal.
std::string LimparDocumento(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '.' && c != '-' && c != '/')
            out.push_back(c);
    return trim(out);
}

std::string CompactarEspacos(std::string_view text) {
    std::string out;
    // Starting as blank drops leading blanks. Only a trailing run is kept as one blank, so "  a  b
    // " gives "a b ".
    bool blank = true; // leading blanks are dropped
    for (char c : text) {
        if (c == ' ') {
            if (!blank)
                out.push_back(c);
            blank = true;
        } else {
            out.push_back(c);
            blank = false;
        }
    }
    return out;
}

std::string SomenteNumeros(std::string_view text) {
    return onlyDigits(text);
}

TDateTime DataIni(std::string_view text) {
    // Each part must lie fully inside the text and be all digits. A text shorter than 10
    // characters gives no day and raises. The separators at positions 4 and 7 are never checked.
    auto number = [&](std::size_t pos, std::size_t len) -> std::optional<int> {
        if (text.size() < pos + len)
            return std::nullopt;
        const std::string_view part = text.substr(pos, len);
        for (char c : part)
            if (!isDigit(c))
                return std::nullopt;
        return parseInt(part);
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    TDateTime value = 0;
    // TryEncodeDate rejects impossible dates such as month 13 or day 31 in a 30-day month, and
    // those raise the same message.
    if (!year || !month || !day || !TryEncodeDate(*year, *month, *day, value))
        throw EConvertError(concat({"'", text, "' não é uma data válida"}));
    return value;
}

TDateTime DataHoraIni(std::string_view text, const Clock &clock) {
    const DateTimeParts now = DecodeDateTime(clock.Now());
    // Milliseconds of the current time are dropped.
    return DataIni(text) + EncodeTime(now.hour, now.minute, now.second);
}

bool CodigoParaIndPag(std::string_view text) {
    return hostInteger(text).value_or(0) != 0;
}

bool SecaoPreenchida(const ProfileFile &ini, std::string_view section) {
    for (const std::string &key : ini.Keys(section))
        if (!trim(ini.ReadString(section, key, "")).empty())
            return true;
    return false;
}

int requestNumber(const ProfileFile &ini, std::string_view section, std::string_view key,
                  int defaultValue) {
    // An absent key gives the default. A present value that is empty reads as no integer, which
    // also gives the default.
    const auto value = ini.Value(section, key);
    if (!value)
        return defaultValue;
    return static_cast<int>(readHostInteger(section, key, *value).value_or(defaultValue));
}

int RequestValues::Count(std::string_view section, std::string_view key, int defaultValue,
                         int limit) const {
    // The limit is checked before clamping. With limit 990, 991 raises, while -3 reads as 0.
    const int count = Number(section, key, defaultValue);
    if (count > limit)
        throw EConvertError(concat({"[", section, "] ", key, ": ", std::to_string(count),
                                    " excede o limite de ", std::to_string(limit), " do leiaute"}));
    return count < 0 ? 0 : count;
}

void RequestValues::invalidDate(std::string_view section, std::string_view key,
                                std::string_view text) {
    // The echoed text is shortened by truncatedForMessage before it goes into the message.
    throw EConvertError(concat(
        {"[", section, "] ", key, ": '", truncatedForMessage(text), "' não é uma data válida"}));
}

TDateTime RequestValues::Date(std::string_view section, std::string_view key) const {
    const std::string text = Text(section, key);
    TDateTime value = 0;
    try {
        value = DataIni(text);
    } catch (const EConvertError &) {
        invalidDate(section, key, text);
    }
    // A date DataIni accepts can still be refused here for its year.
    const int year = DecodeDateTime(value).year;
    if (year < limites::AnoMinimo || year > limites::AnoMaximo)
        invalidDate(section, key, text);
    return value;
}

TDateTime RequestValues::DateAndTime(std::string_view section, std::string_view key) const {
    // The clock is read once and only its time of day is used.
    const DateTimeParts now = DecodeDateTime(clock_.Now());
    return Date(section, key) + EncodeTime(now.hour, now.minute, now.second);
}

double RequestValues::Decimal(std::string_view section, std::string_view key) const {
    const auto value = ini_.Value(section, key);
    return value ? readHostDecimal(section, key, *value).value_or(0.0) : 0.0;
}

Currency RequestValues::Money(std::string_view section, std::string_view key,
                              Currency defaultValue) const {
    const auto value = ini_.Value(section, key);
    return value ? readHostMoney(section, key, *value).value_or(defaultValue) : defaultValue;
}

TDateTime RequestValues::ShortDateTime(std::string_view section, std::string_view key,
                                       TDateTime defaultValue) const {
    const auto value = ini_.Value(section, key);
    // An absent key or an unparsable text gives the default without raising. Only an out-of-range
    // year raises.
    if (!value)
        return defaultValue;
    const auto date = requestShortDateTime(*value);
    if (!date)
        return defaultValue;
    const int year = DecodeDateTime(*date).year;
    if (year < limites::AnoMinimo || year > limites::AnoMaximo)
        invalidDate(section, key, *value);
    return *date;
}

TDateTime RequestValues::Time(std::string_view section, std::string_view key,
                              TDateTime defaultValue) const {
    const auto value = ini_.Value(section, key);
    return value ? requestTime(*value).value_or(defaultValue) : defaultValue;
}

std::string RequestValues::Document(std::string_view section, std::string_view key) const {
    return LimparDocumento(Text(section, key));
}

std::string RequestValues::NumberOrSN(std::string_view section, std::string_view key) const {
    std::string value = trim(Text(section, key));
    return value.empty() ? "S/N" : value;
}

int RequestValues::PostalCode(std::string_view section, std::string_view key) const {
    const std::string text = Text(section, key);
    // A blank value gives 0. "12345-678" gives 12345678. Any other text that is not an integer is
    // refused and named with its section and key.
    if (trim(text).empty())
        return 0;
    if (const auto number = hostInteger(replaceAll(text, "-", "")))
        return static_cast<int>(*number);
    refuseHostNumber(section, key, text, false);
}

} // namespace orvo
