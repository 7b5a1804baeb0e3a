#include "app/request_ini/request_values.h"

#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"

#include <cstdint>
#include <limits>

namespace orvo {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of a decimal text and the power of ten that scales them:
// value = digits * 10^exponent.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // without leading zeros; empty for zero
    long exponent = 0;
};

std::optional<DecimalDigits> splitDecimal(std::string_view s) {
    DecimalDigits out;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out.negative = s[i++] == '-';
    std::size_t mantissaDigits = 0;
    long fraction = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (isDigit(c)) {
            ++mantissaDigits;
            if (!(out.digits.empty() && c == '0'))
                out.digits.push_back(c);
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            negativeExponent = s[i++] == '-';
        const std::size_t start = i;
        for (; i < s.size() && isDigit(s[i]); ++i)
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i] - '0');
        if (i == start)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != s.size())
        return std::nullopt;
    out.exponent = exponent - fraction;
    return out;
}

} // namespace

std::optional<int> requestInteger(std::string_view text) {
    std::int64_t value = 0;
    if (!tryParseIniInteger(text, 32, value))
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> requestDecimal(std::string_view text) {
    if (text.find(',') != std::string_view::npos || !splitDecimal(text))
        return std::nullopt;
    return tryParseDecimal(text);
}

std::optional<Currency> requestMoney(std::string_view text) {
    const auto parts = splitDecimal(text);
    if (!parts)
        return std::nullopt;
    const std::string &d = parts->digits;
    const long shift = parts->exponent + Currency::Decimals; // raw = digits * 10^shift
    std::string kept;                                        // digits of the integer part of raw
    std::string dropped;                                     // digits below it
    if (shift >= 0) {
        if (d.size() + static_cast<std::size_t>(shift) > 19 && !d.empty())
            return std::nullopt;
        kept = d.empty() ? "" : d + std::string(static_cast<std::size_t>(shift), '0');
    } else {
        const auto drop = static_cast<std::size_t>(-shift);
        if (drop == d.size()) {
            dropped = d;
        } else if (drop < d.size()) {
            kept = d.substr(0, d.size() - drop);
            dropped = d.substr(d.size() - drop);
        } // else below a tenth of the last unit: rounds to zero
    }
    if (kept.size() > 19)
        return std::nullopt;
    std::uint64_t raw = 0; // 19 digits always fit
    for (char c : kept)
        raw = raw * 10 + static_cast<unsigned>(c - '0');
    // Halves to even, judged on every dropped digit.
    if (!dropped.empty()) {
        const char first = dropped.front();
        const bool restZero = dropped.find_first_not_of('0', 1) == std::string::npos;
        if (first > '5' || (first == '5' && (!restZero || raw % 2 == 1)))
            ++raw;
    }
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (raw > limit)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(raw);
    return Currency::FromRaw(parts->negative ? -value : value);
}

std::optional<TDateTime> requestShortDateTime(std::string_view text) {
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

std::string LimparDocumento(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '.' && c != '-' && c != '/')
            out.push_back(c);
    return trim(out);
}

std::string CompactarEspacos(std::string_view text) {
    std::string out;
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
    if (!year || !month || !day || !TryEncodeDate(*year, *month, *day, value))
        throw EConvertError(concat({"'", text, "' não é uma data válida"}));
    return value;
}

TDateTime DataHoraIni(std::string_view text, const Clock &clock) {
    const DateTimeParts now = DecodeDateTime(clock.Now());
    return DataIni(text) + EncodeTime(now.hour, now.minute, now.second);
}

bool CodigoParaIndPag(std::string_view text) {
    return requestInteger(text).value_or(0) != 0;
}

TpcnFormaPagamento CodigoParaFormaPagamento(std::string_view text) {
    using F = TpcnFormaPagamento;
    switch (requestInteger(text).value_or(90)) {
    case 2:
        return F::fpCheque;
    case 3:
        return F::fpCartaoCredito;
    case 4:
        return F::fpCartaoDebito;
    case 5:
        return F::fpCreditoLoja;
    case 10:
        return F::fpValeAlimentacao;
    case 11:
        return F::fpValeRefeicao;
    case 12:
        return F::fpValePresente;
    case 13:
        return F::fpValeCombustivel;
    case 14:
        return F::fpDuplicataMercantil;
    case 15:
        return F::fpBoletoBancario;
    case 90:
        return F::fpSemPagamento;
    case 99:
        return F::fpOutro;
    default:
        return F::fpDinheiro;
    }
}

bool SecaoPreenchida(const ProfileFile &ini, std::string_view section) {
    for (const std::string &key : ini.Keys(section))
        if (!trim(ini.ReadString(section, key, "")).empty())
            return true;
    return false;
}

namespace {

[[noreturn]] void invalidInteger(std::string_view section, std::string_view key,
                                 std::string_view text) {
    throw EConvertError(concat(
        {"[", section, "] ", key, ": '", truncatedForMessage(text), "' não é um número válido"}));
}

} // namespace

int requestNumber(const ProfileFile &ini, std::string_view section, std::string_view key,
                  int defaultValue) {
    const auto value = ini.Value(section, key);
    if (!value || trim(*value).empty())
        return defaultValue;
    if (const auto number = requestInteger(*value))
        return *number;
    invalidInteger(section, key, *value);
}

int RequestValues::Count(std::string_view section, std::string_view key, int defaultValue,
                         int limit) const {
    const int count = Number(section, key, defaultValue);
    if (count > limit)
        throw EConvertError(concat({"[", section, "] ", key, ": ", std::to_string(count),
                                    " excede o limite de ", std::to_string(limit), " do leiaute"}));
    return count < 0 ? 0 : count;
}

void RequestValues::invalidDate(std::string_view section, std::string_view key,
                                std::string_view text) {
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
    const int year = DecodeDateTime(value).year;
    if (year < limites::AnoMinimo || year > limites::AnoMaximo)
        invalidDate(section, key, text);
    return value;
}

TDateTime RequestValues::DateAndTime(std::string_view section, std::string_view key) const {
    const DateTimeParts now = DecodeDateTime(clock_.Now());
    return Date(section, key) + EncodeTime(now.hour, now.minute, now.second);
}

void RequestValues::invalidDecimal(std::string_view section, std::string_view key,
                                   std::string_view text) {
    throw EConvertError(concat({"[", section, "] ", key, ": '", truncatedForMessage(text),
                                "' não é um número válido (o separador decimal é o ponto)"}));
}

double RequestValues::Decimal(std::string_view section, std::string_view key) const {
    const auto value = ini_.Value(section, key);
    if (!value || trim(*value).empty())
        return 0.0;
    if (const auto number = requestDecimal(*value))
        return *number;
    invalidDecimal(section, key, *value);
}

Currency RequestValues::Money(std::string_view section, std::string_view key,
                              Currency defaultValue) const {
    const auto value = ini_.Value(section, key);
    if (!value || trim(*value).empty())
        return defaultValue;
    if (const auto money = requestMoney(*value))
        return *money;
    invalidDecimal(section, key, *value);
}

TDateTime RequestValues::ShortDateTime(std::string_view section, std::string_view key,
                                       TDateTime defaultValue) const {
    const auto value = ini_.Value(section, key);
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
    if (trim(text).empty())
        return 0;
    if (const auto number = requestInteger(replaceAll(text, "-", "")))
        return *number;
    invalidInteger(section, key, text);
}

} // namespace orvo
