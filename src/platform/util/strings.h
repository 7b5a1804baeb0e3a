#pragma once
// Small text routines: trimming, character filters and padding. Texts are
// UTF-8; widths count code points.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// Removes every character up to U+0020 (blanks and control characters).
std::string trim(std::string_view text);
// The same, as a view into `text`.
std::string_view trimView(std::string_view text);
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);

// Keeps only the digits "0" to "9".
std::string onlyDigits(std::string_view text);

// Keeps only the ASCII letters and the digits.
std::string onlyLettersAndDigits(std::string_view text);

// True when the text is not empty and made only of "0" to "9".
bool isDigitsOnly(std::string_view text);

// The first run of exactly `length` digits in the text (a run of more or
// fewer digits does not count); empty when there is none.
std::string firstDigitRun(std::string_view text, std::size_t length);

// Fills on the left with `fill` up to `width` code points; a longer text
// keeps its first `width` code points.
std::string padLeft(std::string_view text, std::size_t width, char fill = ' ');

// Fills on the right with `fill` up to `width` code points; a longer text
// keeps its first `width` code points.
std::string padRight(std::string_view text, std::size_t width, char fill = ' ');

// padLeft with "0".
inline std::string zeroFill(std::string_view text, std::size_t width) {
    return padLeft(text, width, '0');
}

// The integer in decimal, zero-filled on the left to `width` (the minus sign
// of a negative number comes first).
std::string zeroFill(long long value, std::size_t width);

// Replaces every occurrence of `from` (not empty) by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// The parts joined in order into one text, sized once. Used in place of
// `"x" + std::string(...)` chains where GCC 12 raises a false -Wrestrict
// alarm on the temporary.
std::string concat(std::initializer_list<std::string_view> parts);

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
int hexDigitValue(char c);

// The lines of a text: CR LF, LF and lone CR all end a line; a final line
// break opens no empty line.
std::vector<std::string> splitTextLines(std::string_view text);

// A value as messages and alerts quote it: its first 100 characters (code
// points of UTF-8), followed by "..." when there was more.
std::string truncatedForMessage(std::string_view text);

// ASCII case folding; other bytes are left as they are.
std::string upperAscii(std::string_view text);
std::string lowerAscii(std::string_view text);
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);

} // namespace orvo
