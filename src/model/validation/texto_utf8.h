#pragma once
// Walking a UTF-8 text one character (code point) at a time. Generic; kept
// here until the platform text routines offer it.

#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The text cut into its characters, each as its own UTF-8 bytes. A byte that
// does not start a well-formed sequence stands alone.
std::vector<std::string> codePointsUtf8(std::string_view text);

// True when `character` (one code point's bytes) is one of the characters of
// `set`.
bool contemCodePoint(std::string_view set, std::string_view character);

} // namespace orvo
