#pragma once
// Currency: money as a 64-bit integer holding the value times 10000 (exactly
// four decimals). Addition, subtraction and comparison are exact; products and
// quotients round half away from zero to four decimals. Conversions from
// double and from text round half away from zero to four decimals and never
// depend on the process locale. Overflow raises instead of wrapping.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;
    static constexpr int Decimals = 4;

    constexpr Currency() noexcept = default;

    // Whole units: 5 -> 5.0000. Raises Exception when out of range.
    template <std::integral I> constexpr Currency(I units) : raw_(scaleUnits(units)) {}

    // Rounds half away from zero to four decimals (the shortest decimal text
    // of the double is what gets rounded, so 1.00005 -> 1.0001). Raises
    // EConvertError for NaN, infinity or values out of range.
    template <std::floating_point F> Currency(F value) : raw_(rawFromDouble(double(value))) {}

    // The value times 10000, unchanged.
    static constexpr Currency FromRaw(std::int64_t raw) noexcept {
        Currency c;
        c.raw_ = raw;
        return c;
    }
    constexpr std::int64_t Raw() const noexcept { return raw_; }

    static Currency FromDouble(double value) { return Currency(value); }

    // Text with an optional sign and "." or "," as decimal separator
    // ("12", "-0,125", "1.5", " 3.25 "); no thousands separators or exponent.
    // Rounds half away from zero to four decimals. Raises EConvertError with
    // a Portuguese message on malformed or out-of-range text.
    static Currency FromString(std::string_view text);
    static std::optional<Currency> TryFromString(std::string_view text) noexcept;

    double ToDouble() const noexcept { return double(raw_) / double(Scale); }

    // Exactly `decimals` decimals (0 to 18; above four pads zeros), rounded
    // half away from zero from the integer; no grouping: 1234.5 -> "1234.50".
    std::string Format(int decimals, char decimalSeparator = '.') const;
    // Shortest text: up to four decimals, no trailing zeros ("1.5", "-3", "0.125").
    std::string ToString(char decimalSeparator = '.') const;

    // Rounded half away from zero to `decimals` (0..4) decimals.
    Currency Round(int decimals) const;

    constexpr bool IsZero() const noexcept { return raw_ == 0; }

    friend constexpr bool operator==(Currency a, Currency b) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) noexcept = default;

    Currency operator-() const;
    constexpr Currency operator+() const noexcept { return *this; }

    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    // Product rounded half away from zero to four decimals.
    friend Currency operator*(Currency a, Currency b);
    // Quotient rounded half away from zero to four decimals; raises
    // Exception on division by zero.
    friend Currency operator/(Currency a, Currency b);

    template <std::integral I> friend Currency operator*(Currency a, I n) {
        return mulInt(a, toInt64(n));
    }
    template <std::integral I> friend Currency operator*(I n, Currency a) {
        return mulInt(a, toInt64(n));
    }
    template <std::integral I> friend Currency operator/(Currency a, I n) {
        return divInt(a, toInt64(n));
    }

    Currency &operator+=(Currency b) { return *this = *this + b; }
    Currency &operator-=(Currency b) { return *this = *this - b; }
    Currency &operator*=(Currency b) { return *this = *this * b; }
    Currency &operator/=(Currency b) { return *this = *this / b; }
    template <std::integral I> Currency &operator*=(I n) { return *this = *this * n; }
    template <std::integral I> Currency &operator/=(I n) { return *this = *this / n; }

    static constexpr Currency Max() noexcept {
        return FromRaw(std::numeric_limits<std::int64_t>::max());
    }
    static constexpr Currency Min() noexcept {
        return FromRaw(std::numeric_limits<std::int64_t>::min());
    }

private:
    template <std::integral I> static constexpr std::int64_t toInt64(I n) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
            if (n > static_cast<std::make_unsigned_t<std::int64_t>>(
                        std::numeric_limits<std::int64_t>::max()))
                overflow();
        }
        return static_cast<std::int64_t>(n);
    }
    template <std::integral I> static constexpr std::int64_t scaleUnits(I units) {
        const std::int64_t n = toInt64(units);
        if (n > std::numeric_limits<std::int64_t>::max() / Scale ||
            n < std::numeric_limits<std::int64_t>::min() / Scale)
            overflow();
        return n * Scale;
    }
    [[noreturn]] static void overflow();
    static std::int64_t rawFromDouble(double value);
    static Currency mulInt(Currency a, std::int64_t n);
    static Currency divInt(Currency a, std::int64_t n);

    std::int64_t raw_ = 0;
};

// Writes ToString() (test messages, logs).
std::ostream &operator<<(std::ostream &out, Currency value);

} // namespace orvo
