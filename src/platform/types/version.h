#pragma once
// Layout versions are compared as integer hundredths (2.00 -> 200,
// 3.10 -> 310, 4.00 -> 400), never by double equality.

#include <string>
#include <string_view>

namespace orvo {

// 4.0 -> 400, 3.1 -> 310 (nearest hundredth, half away from zero, of the
// double's shortest decimal text). Raises EConvertError for a
// negative, non-finite or absurdly large value.
int VersionHundredths(double version);
// "4.00", "4,00", "4", "3.1" -> 400, 400, 400, 310. Raises EConvertError
// for text that is not a non-negative decimal number.
int VersionHundredths(std::string_view text);
bool TryVersionHundredths(std::string_view text, int &out);

double VersionFromHundredths(int hundredths);
// 400 -> "4.00", 310 -> "3.10" (always two decimals, "." as separator).
std::string FormatVersion(int hundredths);

} // namespace orvo
