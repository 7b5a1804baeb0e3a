#pragma once
// UTF-8 checks and code-point counting, and the Windows-1252 code page that
// request files from Windows hosts arrive in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// Number of code points in a UTF-8 text. Bytes of a malformed sequence count
// one each.
std::size_t utf8Length(std::string_view text);

// The first `count` code points of a UTF-8 text; never cuts a sequence.
std::string utf8Left(std::string_view text, std::size_t count);

// The longest start of a UTF-8 text that takes at most `bytes` bytes; never
// cuts a sequence (a malformed byte counts as one character of its own).
std::string_view utf8LeftBytes(std::string_view text, std::size_t bytes);

// The text cut into its code points, each as its own UTF-8 bytes. A byte
// that does not start a well-formed sequence stands alone (as utf8Length
// counts it).
std::vector<std::string> utf8CodePoints(std::string_view text);

// True when `character` (one code point's bytes) is one of the code points
// of `set`.
bool containsCodePoint(std::string_view set, std::string_view character);

// Windows-1252 bytes to UTF-8. The five bytes that the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value.
std::string win1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252. Characters outside the code page (and malformed
// bytes) become `replacement`.
std::string utf8ToWin1252(std::string_view text, char replacement = '?');

// The text without a leading UTF-8 byte-order mark.
std::string_view stripUtf8Bom(std::string_view text);

// The text as UTF-8: unchanged when already valid UTF-8, otherwise read as
// Windows-1252.
std::string toUtf8FromUtf8OrWin1252(std::string_view text);

// Appends the UTF-8 encoding of a code point (U+FFFD for invalid ones).
void appendUtf8(std::string &out, char32_t codePoint);

} // namespace orvo
