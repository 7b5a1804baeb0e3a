/*
 * Byte-level UTF-8 and Windows-1252 handling with no locale or conversion library. sequenceLength
 * is the single validator: it returns a well-formed sequence's length or 0. Each scanner here
 * either stops on 0 or steps one byte past it, so malformed bytes are counted and copied as
 * characters of their own. decodeAt and appendUtf8 convert between sequences and code points, and
 * the Windows-1252 converters use them together with kWin1252High for bytes 0x80..0x9F.
 */
#include "platform/util/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace orvo {
namespace {

// Length of the well-formed sequence starting at text[i], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80)
        return 1;
    std::size_t len = 0;
    // Only the second byte gets a narrowed range for each lead byte; later bytes must be plain
    // continuation bytes 0x80..0xBF. Lead bytes 0xC0, 0xC1 and 0xF5 and above, and lone
    // continuation bytes, fall to the final else.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and this check comes before any byte
    // past the lead is read.
    if (i + len > text.size())
        return 0;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 < lo || b1 > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF)
            return 0;
    }
    return len;
}

char32_t decodeAt(std::string_view text, std::size_t i, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Expects a length that sequenceLength accepted. Example C3 A9: 0x03 shifted left six bits,
    // or-ed with 0x29, is U+00E9.
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return cp;
}

// Code points of 0x80..0x9F in Windows-1252; the undefined five keep their C1 value.
constexpr std::array<char16_t, 32> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto len = sequenceLength(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        const auto len = sequenceLength(text, i);
        i += len == 0 ? 1 : len;
    }
    return n;
}

std::vector<std::string> utf8CodePoints(std::string_view text) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < text.size();) {
        const auto len = std::max<std::size_t>(sequenceLength(text, i), 1);
        result.emplace_back(text.substr(i, len));
        i += len;
    }
    return result;
}

bool containsCodePoint(std::string_view set, std::string_view character) {
    for (std::size_t i = 0; i < set.size();) {
        const auto len = std::max<std::size_t>(sequenceLength(set, i), 1);
        if (set.substr(i, len) == character)
            return true;
        i += len;
    }
    return false;
}

std::string_view stripUtf8Bom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

std::string utf8Left(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) {
        const auto len = sequenceLength(text, i);
        i += len == 0 ? 1 : len;
    }
    return std::string(text.substr(0, i));
}

std::string_view utf8LeftBytes(std::string_view text, std::size_t bytes) {
    std::size_t i = 0;
    while (i < text.size()) {
        // A sequence that would pass the byte limit is left out whole. Example: "aé" with a limit
        // of 2 gives "a", since é takes two bytes.
        const auto len = std::max<std::size_t>(sequenceLength(text, i), 1);
        if (i + len > bytes)
            break;
        i += len;
    }
    return text.substr(0, i);
}

void appendUtf8(std::string &out, char32_t cp) {
    // Code points that UTF-8 cannot carry become U+FFFD before encoding, so each call appends a
    // well-formed sequence.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string win1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // ASCII is copied and 0x80..0x9F goes through the table. Bytes 0xA0..0xFF equal their own
        // code point, so 0xE9 becomes C3 A9.
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            appendUtf8(out, kWin1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToWin1252(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto len = sequenceLength(text, i);
        if (len == 0) {
            out += replacement;
            ++i;
            continue;
        }
        const char32_t cp = decodeAt(text, i, len);
        i += len;
        // Code points that equal their Windows-1252 byte pass straight through. The rest are
        // searched for in the table, where the index plus 0x80 is the byte; anything not found
        // becomes replacement.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = replacement;
        for (std::size_t k = 0; k < kWin1252High.size(); ++k)
            if (kWin1252High[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        out += mapped;
    }
    return out;
}

std::string toUtf8FromUtf8OrWin1252(std::string_view text) {
    // The choice is made for the whole text: one invalid byte makes every byte be read as
    // Windows-1252, valid multi-byte sequences included.
    return isValidUtf8(text) ? std::string(text) : win1252ToUtf8(text);
}

} // namespace orvo
