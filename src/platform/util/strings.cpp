/*
 * Text helpers over std::string_view. Each returns a new string, except trimView, which returns a
 * slice of its input. Three byte tests in the anonymous namespace decide what is blank, digit or
 * letter: blank is any byte up to 0x20, and digits and letters are ASCII only. So bytes of
 * multibyte UTF-8 characters are never trimmed, and the digit and letter filters drop them.
 * padLeft and padRight count width in code points through utf8Length and utf8Left, and
 * truncatedForMessage counts code points itself; no function keeps state between calls.
 */
#include "platform/util/strings.h"

#include "platform/util/encoding.h"

#include <string>

namespace orvo {
namespace {

// The unsigned cast keeps bytes 0x80 and above, which are negative as a signed char, from being
// taken for blanks.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string trimLeft(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && isBlank(text[b]))
        ++b;
    return std::string(text.substr(b));
}

std::string trimRight(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(0, e));
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // A CR directly followed by LF is one break, so the LF is skipped rather than closing an
        // empty line: "a\r\nb" gives ["a","b"], while "\n\n" gives ["",""].
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only a non-empty remainder becomes a last line, so a trailing break adds nothing and an
    // empty text gives no lines.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

std::string_view trimView(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string trim(std::string_view text) {
    return std::string(trimView(text));
}

std::string onlyDigits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (isDigit(c))
            out += c;
    return out;
}

std::string firstDigitRun(std::string_view text, std::size_t length) {
    std::size_t inicio = 0;
    while (inicio < text.size()) {
        std::size_t fim = inicio;
        while (fim < text.size() && isDigit(text[fim]))
            ++fim;
        if (fim - inicio == length)
            return std::string(text.substr(inicio, length));
        // Skips the non-digit that ended the run, or the non-digit at inicio when the run was
        // empty; for "12-345" with length 3, the run "12" is passed over and "345" is returned.
        inicio = fim + 1;
    }
    return {};
}

std::string onlyLettersAndDigits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (isDigit(c) || isLetter(c))
            out += c;
    return out;
}

bool isDigitsOnly(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

std::string padLeft(std::string_view text, std::size_t width, char fill) {
    // Width is compared in code points, not bytes: padLeft("ab", 4, '0') gives "00ab", and
    // padLeft("abcdef", 3) gives "abc".
    const auto len = utf8Length(text);
    if (len >= width)
        return utf8Left(text, width);
    std::string out(width - len, fill);
    out += text;
    return out;
}

std::string padRight(std::string_view text, std::size_t width, char fill) {
    const auto len = utf8Length(text);
    if (len >= width)
        return utf8Left(text, width);
    std::string out(text);
    out.append(width - len, fill);
    return out;
}

std::string zeroFill(long long value, std::size_t width) {
    // Built from the magnitude so that the smallest value does not overflow.
    const bool negative = value < 0;
    // Negating value+1 and adding one back stays in range even for the smallest long long; for -5
    // this is 4 + 1 = 5.
    const auto magnitude = negative ? static_cast<unsigned long long>(-(value + 1)) + 1
                                    : static_cast<unsigned long long>(value);
    auto digits = std::to_string(magnitude);
    // The minus sign takes one place of the width: zeroFill(-5, 3) pads "5" to room 2, giving
    // "05", then "-05".
    const std::size_t room = negative ? (width > 0 ? width - 1 : 0) : width;
    if (digits.size() < room)
        digits.insert(0, room - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(text);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const auto hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // The search resumes after the replaced match, so matches never overlap and the inserted
        // text is not searched again: replaceAll("aaa", "aa", "b") gives "ba".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string truncatedForMessage(std::string_view text) {
    constexpr std::size_t kLimit = 100;
    std::size_t characters = 0;
    // The cut falls just before the lead byte of the 101st code point, so exactly 100 code points
    // are kept and no UTF-8 sequence is split; a text of exactly 100 is returned whole.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kLimit)
            return std::string(text.substr(0, i)) + "...";
    }
    return std::string(text);
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (auto &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (auto &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Both bytes are lowered only in A-Z; bytes outside ASCII must match exactly.
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace orvo
