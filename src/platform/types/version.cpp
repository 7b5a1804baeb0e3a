/*
 * Converts layout versions between doubles, text and whole hundredths, rounding to two decimals
 * through Currency. Values below zero or at or above kLimit are refused: the throwing forms raise
 * EConvertError, and TryVersionHundredths returns false and leaves out unchanged.
 */
#include "platform/types/version.h"

#include "platform/exceptions.h"
#include "platform/types/currency.h"

#include <cmath>

namespace orvo {

namespace {
constexpr double kLimit = 1e6; // versions are small numbers
}

int VersionHundredths(double version) {
    if (!std::isfinite(version) || version < 0 || version >= kLimit)
        throw EConvertError("Versão de leiaute inválida");
    // After rounding to two places, the raw value divided by 100 gives hundredths, e.g. 3.1 gives
    // 310.
    return static_cast<int>(Currency(version).Round(2).Raw() / 100);
}

bool TryVersionHundredths(std::string_view text, int &out) {
    const auto value = Currency::TryFromString(text);
    // Negative or oversized text fails just like text that does not parse.
    if (!value || *value < 0 || *value >= Currency(kLimit))
        return false;
    out = static_cast<int>(value->Round(2).Raw() / 100);
    return true;
}

int VersionHundredths(std::string_view text) {
    int out = 0;
    if (!TryVersionHundredths(text, out))
        throw EConvertError("Versão de leiaute inválida: '" + std::string(text) + "'");
    return out;
}

double VersionFromHundredths(int hundredths) {
    return hundredths / 100.0;
}

std::string FormatVersion(int hundredths) {
    // Multiplying by 100 undoes the division in VersionHundredths, so 310 formats with two
    // decimals as 3.10.
    return Currency::FromRaw(std::int64_t(hundredths) * 100).Format(2);
}

} // namespace orvo
