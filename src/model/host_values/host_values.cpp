/*
 * Reads numbers and codes from the text a host wrote, and builds the refusal messages for text
 * that is neither. Integers go to tryParseIniInteger after trimming. Decimals and money are first
 * checked by splitDecimal, which splits the text into sign, significant digits and a power of ten.
 * Money is then built from those digits without floating point and rounded half to even. The read
 * functions treat blank text as nothing and hand every other failure to a refuse function, which
 * throws EConvertError.
 */
#include "model/host_values/host_values.h"

#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/numbers.h"

#include <limits>
#include <string>

namespace orvo {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

// All zeros, or empty text, gives the empty view, so "000" and "0" compare equal.
std::string_view withoutLeadingZeros(std::string_view s) {
    const auto first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

// The digits of a decimal text and the power of ten that scales them:
// value = digits * 10^exponent.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // without leading zeros; empty for zero
    long exponent = 0;
};

// "." the only decimal mark, an optional exponent; nothing else.
std::optional<DecimalDigits> splitDecimal(std::string_view s) {
    // The accepted form is an optional sign, digits with at most one '.', then an optional e/E
    // exponent, and nothing after it. For "-12.50e1" this gives negative, digits "1250", fraction
    // 2 and exponent 1, so out.exponent is -1: 1250 x 10^-1, read as -125.
    DecimalDigits out;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out.negative = s[i++] == '-';
    // mantissaDigits also counts the zeros that digits leaves out, so "0" and "0.00" are accepted
    // with empty digits, while "." or "-" alone fail.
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
            // A second '.' stops the loop here and then fails the end-of-text check.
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
        // An 'e' with no digits after it, as in "1e" or "1e+", is rejected.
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

std::optional<std::int64_t> hostInteger(std::string_view text, int bits) {
    std::int64_t value = 0;
    if (!tryParseIniInteger(trimView(text), bits, value))
        return std::nullopt;
    return value;
}

std::optional<double> hostDecimal(std::string_view text) {
    const std::string_view t = trimView(text);
    // splitDecimal only vets the syntax, so ',' and thousands separators are refused; the value
    // itself comes from tryParseDecimal.
    if (!splitDecimal(t))
        return std::nullopt;
    return tryParseDecimal(t);
}

std::optional<Currency> hostMoney(std::string_view text) {
    const auto parts = splitDecimal(trimView(text));
    if (!parts)
        return std::nullopt;
    const std::string &d = parts->digits;
    // With four decimals, "29.90" has digits "2990" and exponent -2, so shift is 2 and raw becomes
    // 299000.
    const long shift = parts->exponent + Currency::Decimals; // raw = digits * 10^shift
    std::string kept;                                        // digits of the integer part of raw
    std::string dropped;                                     // digits below it
    if (shift >= 0) {
        // More than 19 digits would not fit the accumulator below; zero (empty digits) passes
        // whatever its exponent.
        if (d.size() + static_cast<std::size_t>(shift) > 19 && !d.empty())
            return std::nullopt;
        kept = d.empty() ? "" : d + std::string(static_cast<std::size_t>(shift), '0');
    } else {
        const auto drop = static_cast<std::size_t>(-shift);
        // When every digit is dropped, kept stays empty and raw starts at 0. "0.00005" drops "5"
        // and stays 0 because 0 is even, while "0.00009" rounds up to 1.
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
        // Above half rounds up, and exactly half rounds to the even neighbour. "0.00015" keeps "1"
        // and drops "5"; raw 1 is odd, so it becomes 2.
        if (first > '5' || (first == '5' && (!restZero || raw % 2 == 1)))
            ++raw;
    }
    // A 19-digit value can still exceed the int64 range, and rounding can add one, so the check
    // comes after rounding.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (raw > limit)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(raw);
    return Currency::FromRaw(parts->negative ? -value : value);
}

bool sameNumber(std::string_view a, std::string_view b) {
    // Empty text is no number, so sameNumber never matches an empty code.
    return allDigits(a) && allDigits(b) && withoutLeadingZeros(a) == withoutLeadingZeros(b);
}

void refuseHostNumber(std::string_view section, std::string_view key, std::string_view text,
                      bool decimal) {
    throw EConvertError(
        concat({"[", section, "] ", key, ": '", truncatedForMessage(text),
                "' não é um número válido", decimal ? " (o separador decimal é o ponto)" : ""}));
}

std::string hostCodeList(const std::vector<std::string_view> &codes) {
    std::string list;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0)
            list += ", ";
        list += codes[i];
    }
    return list;
}

void refuseHostCode(std::string_view section, std::string_view key, std::string_view text,
                    const std::vector<std::string_view> &codes) {
    std::string message = concat(
        {"[", section, "] ", key, ": '", truncatedForMessage(text), "' não é um código válido"});
    // The valid codes are listed only for tables of one to kCodigosListados codes.
    if (!codes.empty() && codes.size() <= kCodigosListados)
        message += concat({" (válidos: ", hostCodeList(codes), ")"});
    throw EConvertError(message);
}

void refuseHostCodeBecause(std::string_view section, std::string_view key, std::string_view text,
                           std::string_view why) {
    throw EConvertError(concat({"[", section, "] ", key, ": '", truncatedForMessage(text),
                                "' não é um código válido (", why, ")"}));
}

void refuseHostCombination(std::string_view section, std::string_view key, std::string_view text,
                           std::string_view otherKey, std::string_view otherText,
                           std::string_view why) {
    throw EConvertError(
        concat({"[", section, "] ", key, ": '", truncatedForMessage(text), "' não combina com ",
                otherKey, ": '", truncatedForMessage(otherText), "' (", why, ")"}));
}

std::optional<std::int64_t> readHostInteger(std::string_view section, std::string_view key,
                                            std::string_view text, int bits) {
    // Blank text is tested before parsing so that it means nothing rather than a refusal. The
    // refuse call never returns, so no return statement follows it.
    if (trimView(text).empty())
        return std::nullopt;
    if (const auto value = hostInteger(text, bits))
        return value;
    refuseHostNumber(section, key, text, false);
}

std::optional<double> readHostDecimal(std::string_view section, std::string_view key,
                                      std::string_view text) {
    if (trimView(text).empty())
        return std::nullopt;
    if (const auto value = hostDecimal(text))
        return value;
    refuseHostNumber(section, key, text, true);
}

std::optional<Currency> readHostMoney(std::string_view section, std::string_view key,
                                      std::string_view text) {
    if (trimView(text).empty())
        return std::nullopt;
    if (const auto value = hostMoney(text))
        return value;
    refuseHostNumber(section, key, text, true);
}

} // namespace orvo
