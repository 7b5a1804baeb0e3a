#pragma once
// Numbers on printed documents: picture masks with "," as decimal mark and
// "." between thousands groups, whatever the process locale.

#include <string>
#include <string_view>

namespace orvo {

// Formats `value` by a picture mask. Within the number part of the mask "0"
// is a digit always printed, "#" a digit printed only when significant, a ","
// before the decimal point asks for thousands groups and the placeholders
// after "." give the decimals. Characters before and after the number part
// ("-", "+", "R$ ") are printed as they stand. An empty mask means ",0.00".
// The value is rounded from its shortest decimal text, halves away from zero
// (0.125 -> "0,13" with ",0.00"); a negative result carries "-" in front of
// its digits. Examples: 1234.5 with ",0.00" -> "1.234,50"; 1234 with
// "000,000,000" -> "000.001.234".
std::string formatPicture(double value, std::string_view mask);

// ",0.00"-style mask for `decimals` places; "0" for zero or fewer.
std::string pictureForDecimals(int decimals);

} // namespace orvo
