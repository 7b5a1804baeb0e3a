/*
 * Number texts built on <charconv>, so that no locale takes part. formatDecimal takes 15
 * significant digits from scientific to_chars into a digit string and the position of its decimal
 * point, then rounds on that string; formatDecimalShortest rounds the shortest fixed text instead.
 * The parsers first check the text's shape by hand, rebuild it in the form from_chars reads and
 * then convert. Every integer parser goes through tryParseInt64; the throwing and fallback
 * versions only wrap the optional ones.
 */
#include "platform/util/numbers.h"

#include "platform/exceptions.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvo {
namespace {

// Scientific to_chars with kSignificant - 1 places after the point gives exactly this many digits
// in all.
constexpr int kSignificant = 15;

} // namespace

std::string formatDecimal(double value, int decimals, char separator) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 20)
        decimals = 20;
    if (!std::isfinite(value))
        value = 0.0;
    // signbit also sees -0.0; the sign is dropped later when the result rounds to zero.
    const bool negative = std::signbit(value);
    value = std::fabs(value);

    // digits holds the value as 0.d1d2d3... x 10^point.
    std::string digits;
    int point = 0;
    if (value != 0.0) {
        char buf[64];
        // 0.125 gives "1.25000000000000e-01": digits "125000000000000", exponent -1, so point is
        // 0.
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                                       kSignificant - 1);
        const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
        const auto e = sci.find('e');
        for (char c : sci.substr(0, e))
            if (c != '.')
                digits += c;
        int exponent = 0;
        auto expText = sci.substr(e + 1);
        // from_chars does not take a leading '+' in the exponent.
        if (!expText.empty() && expText.front() == '+')
            expText.remove_prefix(1);
        std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
        point = exponent + 1;
    }

    // Round to `decimals` places, halves away from zero.
    const int keep = point + decimals;
    // A negative keep means the value is below a tenth of the last place kept, so it rounds to
    // zero: 0.009 with 1 place has point -2, keep -1, giving "0.0".
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        // Only the first dropped digit decides: 0.125 with 2 places has keep 2 and digit '5', so
        // "12" becomes "13" and the text "0.13"; 0.6 with 0 places rounds the empty string up to
        // "1", moving point to 1.
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            // The carry runs left through nines: 9.996 with 2 places keeps "999", which becomes
            // "000", and the leading '1' moves point from 1 to 2, giving "10.00".
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
                digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }

    std::string intPart, fracPart;
    // Places past the 15 digits are zeros, as for 1e20, whose point is 21.
    for (int i = 0; i < point; ++i)
        intPart += i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    if (intPart.empty())
        intPart.push_back('0');
    // Positions before the first digit are leading zeros: 0.0123 with 4 places has point -1, so
    // the fraction is "0" then "123".
    for (int i = point; i < point + decimals; ++i)
        fracPart += (i >= 0 && i < static_cast<int>(digits.size()))
                        ? digits[static_cast<std::size_t>(i)]
                        : '0';

    // So -0.001 with 2 places gives "0.00", with no sign.
    const bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                      fracPart.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !zero) ? "-" : "";
    out += intPart;
    if (decimals > 0) {
        out += separator;
        out += fracPart;
    }
    return out;
}

std::string formatDecimalShortest(double value, int decimals, char separator) {
    if (!std::isfinite(value))
        value = 0;
    char buf[512];
    // Fixed with no precision gives the shortest text that reads back as the same double; 512
    // bytes hold the longest such text of any finite double.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, r.ptr);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t point = text.find('.');
    std::string intPart = text.substr(0, point);
    std::string fracPart = point == std::string::npos ? std::string() : text.substr(point + 1);
    const auto n = static_cast<std::size_t>(std::max(decimals, 0));
    bool roundUp = false;
    if (fracPart.size() > n) {
        // 1.005 reads "1.005"; with 2 places the dropped '5' rounds "100" up to "101", giving
        // "1.01".
        roundUp = fracPart[n] >= '5';
        fracPart.resize(n);
    } else {
        fracPart.append(n - fracPart.size(), '0');
    }
    std::string digits = intPart + fracPart;
    if (roundUp) {
        // The carry walks from the last kept digit; a '9' turned to '0' at index 0 gets a '1'
        // before it: 9.99 with 1 place turns "99" into "100", giving "10.0".
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0)
                digits.insert(digits.begin(), '1');
        }
    }
    // Everything but the last n digits is the integer part, so a '1' inserted by the carry lands
    // there.
    std::string out = digits.substr(0, digits.size() - n);
    if (n > 0) {
        out += separator;
        out += std::string_view(digits).substr(digits.size() - n);
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (negative && !zero)
        out.insert(out.begin(), '-');
    return out;
}

std::string formatGeneral(double value, char separator) {
    // -0.0 is covered too, so it never shows a sign.
    if (!std::isfinite(value) || value == 0.0)
        return "0";
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, kSignificant);
    std::string out(buf, res.ptr);
    for (auto &c : out)
        if (c == '.')
            c = separator;
    return out;
}

std::optional<double> tryParseDecimal(std::string_view text) {
    // Validate the shape first: from_chars alone would accept "inf", "nan"
    // and hexadecimal forms and stop silently at a second separator.
    std::string normal;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal += '-';
        ++i;
    }
    bool anyDigit = false, separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            normal += c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            normal += '.';
        } else {
            break;
        }
    }
    // Refuses "", "+", "-" and ".".
    if (!anyDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        bool expDigit = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            expDigit = true;
            normal += text[i];
        }
        // "1e" and "1e+" are refused.
        if (!expDigit)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0.0;
    const auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // An exponent too large, as in "1e400", makes from_chars report out of range, giving nothing.
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double parseDecimal(std::string_view text) {
    if (auto v = tryParseDecimal(text))
        return *v;
    throw EConvertError("'" + truncatedForMessage(text) + "' não é um número válido");
}

double parseDecimalLenient(std::string_view text, double fallback) {
    std::string t = trim(text);
    if (t.empty())
        return fallback;
    // Only the last mark is kept as decimal mark, so "1.234.567" gives 1234.567, while a single
    // mark is always decimal: "1.234" gives 1.234.
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '.' || t[i] == ',')
            last = i;
    std::string cleaned;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((t[i] == '.' || t[i] == ',') && i != last)
            continue;
        cleaned += t[i];
    }
    // Whatever remains, such as blanks or letters inside, makes the strict parse fail and gives
    // `fallback`.
    if (auto v = tryParseDecimal(cleaned))
        return *v;
    return fallback;
}

std::optional<std::int64_t> tryParseInt64(std::string_view text) {
    // After a '+' a '-' is no longer allowed: "+-5" fails the digit check below.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1); // from_chars takes only the minus sign
    const std::size_t firstDigit = (!plus && !text.empty() && text.front() == '-') ? 1 : 0;
    // A digit must come first after the sign, which refuses "", "+", "-" and leading blanks that
    // from_chars would not report.
    if (text.size() <= firstDigit || text[firstDigit] < '0' || text[firstDigit] > '9')
        return std::nullopt;
    std::int64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // Values past the int64 range make from_chars report out of range, giving nothing.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> tryParseInt(std::string_view text) {
    const auto v = tryParseInt64(text);
    // Values within int64 but outside int give nothing rather than being cut.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

std::int64_t parseInt64(std::string_view text) {
    if (auto v = tryParseInt64(text))
        return *v;
    throw EConvertError("'" + truncatedForMessage(text) + "' não é um número inteiro válido");
}

int parseInt(std::string_view text) {
    if (auto v = tryParseInt(text))
        return *v;
    throw EConvertError("'" + truncatedForMessage(text) + "' não é um número inteiro válido");
}

std::int64_t parseInt64Def(std::string_view text, std::int64_t fallback) {
    // The text is trimmed first, so surrounding blanks are accepted here but not by tryParseInt64.
    return tryParseInt64(trim(text)).value_or(fallback);
}

int parseIntDef(std::string_view text, int fallback) {
    return tryParseInt(trim(text)).value_or(fallback);
}

} // namespace orvo
