/*
 * Implements Currency's parsing, formatting, rounding and checked arithmetic on the raw count of
 * ten-thousandths. Text and double input both go through parseRaw. It builds a 128-bit magnitude
 * with the sign kept apart, and fromMagnitude then fits the result back into int64 or reports that
 * it does not fit. Products and quotients are formed in 128 bits from magnitudes, rounded by
 * divRound and given the sign from comparing the operands' signs. Because rounding always works on
 * magnitudes, halves go away from zero for either sign.
 */
#include "platform/types/currency.h"

#include "platform/exceptions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <ostream>

namespace orvo {

namespace {

// The __extension__ keyword keeps the GCC/Clang 128-bit integer types from warning in pedantic
// builds.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::uint64_t magnitude(std::int64_t v) {
    // The negation is done in unsigned arithmetic, so the int64 minimum yields 2^63 without signed
    // overflow.
    return v < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Signed value from a magnitude; false when it does not fit in int64.
bool fromMagnitude(UInt128 mag, bool negative, std::int64_t &out) {
    if (negative) {
        if (mag > UInt128(std::uint64_t(kMax)) + 1)
            return false;
        // A magnitude of 2^63 is allowed only when negative. It maps straight to the minimum,
        // because negating it as an int64 would overflow.
        out = mag == UInt128(std::uint64_t(kMax)) + 1 ? kMin : -static_cast<std::int64_t>(mag);
    } else {
        if (mag > UInt128(std::uint64_t(kMax)))
            return false;
        out = static_cast<std::int64_t>(mag);
    }
    return true;
}

// num / den rounded half away from zero; den > 0.
UInt128 divRound(UInt128 num, UInt128 den) {
    // Example: divRound(25, 10) gives q 2 and r 5; since 5 >= 10 - 5, the result is 3.
    // divRound(24, 10) gives 2.
    UInt128 q = num / den;
    UInt128 r = num % den;
    if (r >= den - r) // r * 2 >= den without overflow
        ++q;
    return q;
}

std::string_view trimSpaces(std::string_view s) {
    // Strips spaces and every control byte at both ends, not only blanks.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Parses [sign] digits [("."|",") digits], rounding half away from zero to
// four decimals. False on malformed or out-of-range text.
bool parseRaw(std::string_view text, std::int64_t &out) {
    std::string_view s = trimSpaces(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    UInt128 mag = 0;
    bool anyDigit = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        mag = mag * 10 + UInt128(s[i] - '0');
        anyDigit = true;
        // Checked after each digit so the integer part can never grow past int64 before the
        // scaling below. With that bound, the value times 10000 still fits in 128 bits.
        if (mag > UInt128(std::uint64_t(kMax)))
            return false;
    }
    int decimals = 0;
    bool roundUp = false;
    // A separator with no digits after it, as in "5.", is accepted. A lone "." is not, because no
    // digit is seen.
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            anyDigit = true;
            if (decimals < Currency::Decimals) {
                mag = mag * 10 + UInt128(s[i] - '0');
                ++decimals;
            } else if (decimals == Currency::Decimals) {
                // Only the fifth decimal decides the rounding. Later digits are consumed but add
                // nothing. "0.00005" gives raw 1 and "0.000049" gives raw 0.
                roundUp = s[i] >= '5';
                ++decimals;
            }
        }
    }
    // Any text left over fails the parse, for example an exponent, a second separator or a
    // thousands group.
    if (!anyDigit || i != s.size())
        return false;
    // Scales to exactly four decimals: "1.5" builds 15 with one decimal, then 15000.
    for (int d = std::min(decimals, Currency::Decimals); d < Currency::Decimals; ++d)
        mag *= 10;
    // The extra unit is added to the magnitude before the sign, so "-0.00005" becomes raw -1.
    if (roundUp)
        ++mag;
    return fromMagnitude(mag, negative, out);
}

std::string formatMagnitude(std::uint64_t mag, bool negative, int decimals, char sep) {
    std::array<char, 32> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), mag);
    std::string digits(buf.data(), res.ptr);
    // Left-pads with zeros so that at least one integer digit remains: magnitude 5 with four
    // decimals becomes "00005", printed as "0.0005".
    if (decimals > 0 && digits.size() <= std::size_t(decimals))
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    std::string out;
    // A magnitude that rounded to zero is printed without a minus sign.
    if (negative && mag != 0)
        out += '-';
    if (decimals == 0) {
        out += digits;
    } else {
        out.append(digits, 0, digits.size() - std::size_t(decimals));
        out += sep;
        out.append(digits, digits.size() - std::size_t(decimals), std::string::npos);
    }
    return out;
}

const char *const kOverflowMessage = "Valor monetário fora do intervalo permitido";

} // namespace

void Currency::overflow() {
    throw Exception(kOverflowMessage);
}

std::int64_t Currency::rawFromDouble(double value) {
    if (!std::isfinite(value))
        throw EConvertError("Valor monetário inválido");
    // Magnitudes at or above this bound are rejected before any text is built, so parseRaw only
    // sees values it can hold.
    if (std::fabs(value) >= 922337203685477.6)
        throw EConvertError(kOverflowMessage);
    // The shortest text that reads back as the same double is the value the
    // caller meant (1.005, not 1.00499999999999989...); round that exactly.
    std::array<char, 400> buf{};
    // Fixed notation with the shortest round-trip digits: 1.00005 prints as "1.00005", and
    // parseRaw rounds that to raw 10001.
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    std::int64_t raw = 0;
    if (res.ec != std::errc() || !parseRaw(std::string_view(buf.data(), res.ptr), raw))
        throw EConvertError(kOverflowMessage);
    return raw;
}

Currency Currency::FromString(std::string_view text) {
    std::int64_t raw = 0;
    if (!parseRaw(text, raw))
        throw EConvertError("'" + std::string(text) + "' não é um valor monetário válido");
    return FromRaw(raw);
}

std::optional<Currency> Currency::TryFromString(std::string_view text) noexcept {
    std::int64_t raw = 0;
    if (!parseRaw(text, raw))
        return std::nullopt;
    return FromRaw(raw);
}

std::string Currency::Format(int decimals, char decimalSeparator) const {
    if (decimals < 0 || decimals > 18)
        throw EArgumentOutOfRange("Número de casas decimais inválido: " + std::to_string(decimals));
    const bool negative = raw_ < 0;
    const std::uint64_t mag = magnitude(raw_);
    // Four or more decimals need no rounding: raw 12345000 with six decimals becomes "1234.5000"
    // plus "00".
    if (decimals >= Decimals) {
        std::string s = formatMagnitude(mag, negative, Decimals, decimalSeparator);
        s.append(std::size_t(decimals - Decimals), '0');
        return s;
    }
    std::uint64_t div = 1;
    for (int d = decimals; d < Decimals; ++d)
        div *= 10;
    // Fewer decimals divide off the extra digits with rounding. Raw 12345 at two decimals divides
    // by 100: the remainder 45 is below half, giving "1.23". Raw 12350 gives "1.24".
    const auto q = static_cast<std::uint64_t>(divRound(mag, div));
    return formatMagnitude(q, negative, decimals, decimalSeparator);
}

std::string Currency::ToString(char decimalSeparator) const {
    int decimals = Decimals;
    std::int64_t r = raw_;
    // Trailing zeros are dropped from the raw value: 15000 becomes 15 with one decimal, giving
    // "1.5". Zero drops all four, giving "0".
    while (decimals > 0 && r % 10 == 0) {
        r /= 10;
        --decimals;
    }
    return Format(decimals, decimalSeparator);
}

Currency Currency::Round(int decimals) const {
    if (decimals < 0 || decimals > Decimals)
        throw EArgumentOutOfRange("Número de casas decimais inválido: " + std::to_string(decimals));
    std::uint64_t div = 1;
    for (int d = decimals; d < Decimals; ++d)
        div *= 10;
    std::int64_t out = 0;
    // Rounds and scales back. Raw 12345 rounded to two decimals is 123 × 100 = 12300. Near the
    // limits the scaled-back value can exceed int64, and that is reported as overflow.
    if (!fromMagnitude(divRound(magnitude(raw_), div) * div, raw_ < 0, out))
        overflow();
    return FromRaw(out);
}

Currency Currency::operator-() const {
    // The minimum has no positive counterpart in int64.
    if (raw_ == kMin)
        overflow();
    return FromRaw(-raw_);
}

Currency operator+(Currency a, Currency b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.raw_, b.raw_, &r))
        Currency::overflow();
    return Currency::FromRaw(r);
}

Currency operator-(Currency a, Currency b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a.raw_, b.raw_, &r))
        Currency::overflow();
    return Currency::FromRaw(r);
}

Currency operator*(Currency a, Currency b) {
    // Both magnitudes are below 2^64, so their product fits in 128 bits. Dividing by Scale removes
    // the doubled scale: 1.5 × 2 is 15000 × 20000 / 10000 = 30000.
    const UInt128 prod = UInt128(magnitude(a.raw_)) * magnitude(b.raw_);
    std::int64_t r = 0;
    if (!fromMagnitude(divRound(prod, Currency::Scale), (a.raw_ < 0) != (b.raw_ < 0), r))
        Currency::overflow();
    return Currency::FromRaw(r);
}

Currency operator/(Currency a, Currency b) {
    if (b.raw_ == 0)
        throw Exception("Divisão por zero");
    // The dividend is scaled up once more so the quotient stays in ten-thousandths: 1 / 3 is 10000
    // × 10000 / 30000, which rounds to 3333.
    const UInt128 num = UInt128(magnitude(a.raw_)) * Currency::Scale;
    std::int64_t r = 0;
    if (!fromMagnitude(divRound(num, magnitude(b.raw_)), (a.raw_ < 0) != (b.raw_ < 0), r))
        Currency::overflow();
    return Currency::FromRaw(r);
}

Currency Currency::mulInt(Currency a, std::int64_t n) {
    std::int64_t r = 0;
    // The integer is a plain count, so the raw value is multiplied directly with no rescaling.
    if (__builtin_mul_overflow(a.raw_, n, &r))
        overflow();
    return FromRaw(r);
}

Currency Currency::divInt(Currency a, std::int64_t n) {
    if (n == 0)
        throw Exception("Divisão por zero");
    std::int64_t r = 0;
    // Rounds half away from zero on magnitudes; magnitude(n) also handles the int64 minimum as
    // divisor.
    if (!fromMagnitude(divRound(magnitude(a.raw_), magnitude(n)), (a.raw_ < 0) != (n < 0), r))
        overflow();
    return FromRaw(r);
}

std::ostream &operator<<(std::ostream &out, Currency value) {
    return out << value.ToString();
}

} // namespace orvo
