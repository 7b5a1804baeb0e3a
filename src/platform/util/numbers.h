#pragma once
// Number texts that never depend on the process locale: fixed decimals with a
// chosen separator and no grouping, strict and lenient parsing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo {

// The value with exactly `decimals` places (0..20), `separator` as decimal
// mark and no grouping. The value is first taken to 15 significant digits
// (as it reads), then rounded with halves away from zero: 0.125 -> "0.13",
// 1.005 -> "1.01", -0.125 -> "-0.13". A result of zero carries no sign;
// NaN and infinities are written as zero.
std::string formatDecimal(double value, int decimals, char separator = '.');

// The value with exactly `decimals` places (negative counts as 0), rounded
// with halves away from zero from its shortest round-trip text rather than
// from 15 significant digits: every digit that tells the double apart
// counts (1.005 -> "1.01", 0.30000000000000004 with 17 places ->
// "0.30000000000000004"). A result of zero carries no sign; NaN and
// infinities are written as zero.
std::string formatDecimalShortest(double value, int decimals, char separator = '.');

// The shortest text of the value with at most 15 significant digits, no
// grouping: 12.5 -> "12.5", 3 -> "3", 0 -> "0".
std::string formatGeneral(double value, char separator = '.');

// Strict: an optional sign, digits with at most one "." or "," as decimal
// mark, an optional exponent; nothing else (no blanks). Empty when the text
// is not such a number or does not fit a finite double.
std::optional<double> tryParseDecimal(std::string_view text);

// As tryParseDecimal; raises EConvertError when the text is not a number.
double parseDecimal(std::string_view text);

// Lenient: trimmed; "." and "," both serve as decimal mark and every mark but
// the last is dropped as a thousands mark ("1.234,56" and "1,234.56" give
// 1234.56). An empty or unreadable text gives `fallback`.
double parseDecimalLenient(std::string_view text, double fallback = 0.0);

// Strict integers: an optional sign and decimal digits, nothing else.
std::optional<std::int64_t> tryParseInt64(std::string_view text);
std::optional<int> tryParseInt(std::string_view text);

// As above; raise EConvertError when the text is not an integer.
std::int64_t parseInt64(std::string_view text);
int parseInt(std::string_view text);

// As above after trimming; `fallback` when the text is not an integer.
std::int64_t parseInt64Def(std::string_view text, std::int64_t fallback);
int parseIntDef(std::string_view text, int fallback);

} // namespace orvo
