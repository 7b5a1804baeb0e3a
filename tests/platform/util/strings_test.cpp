/*
 * Checks the byte helpers of strings.h and the UTF-8 and Windows-1252 helpers of encoding.h with
 * tables of input and expected text. The string helpers change or test only ASCII bytes, leaving
 * bytes above 0x7F alone. Padding, truncation and the left cuts count whole code points, so a
 * multi-byte character is never split. Malformed UTF-8 bytes each count as one character of their
 * own.
 */
#include "platform/util/encoding.h"
#include "platform/util/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

// Every byte up to and including space is dropped at the ends, so control bytes such as \x01 and
// \x1f go while an inner space stays.
TEST(Strings, TrimRemovesEverythingUpToSpace) {
    EXPECT_EQ(trim(" \t\r\n abc d\x01\x1f "), "abc d");
    EXPECT_EQ(trim("\x01\x02"), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trimLeft("  a b  "), "a b  ");
    EXPECT_EQ(trimRight("  a b  "), "  a b");
    // Bytes of multi-byte characters are above 0x7F and survive.
    EXPECT_EQ(trim(" São Paulo "), "São Paulo");
}

// Only ASCII digits and letters are kept, so "ç", superscripts and fractions vanish. isDigitsOnly
// is false for empty text and for a sign.
TEST(Strings, Filters) {
    struct Case {
        const char *in;
        const char *digits;
        const char *alnum;
    };
    const Case cases[] = {
        {"12.345.678/0001-95", "12345678000195", "12345678000195"},
        {"ab-C 9ç!", "9", "abC9"},
        {"", "", ""},
        {"²³ ½", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(onlyDigits(c.in), c.digits) << c.in;
        EXPECT_EQ(onlyLettersAndDigits(c.in), c.alnum) << c.in;
    }
    EXPECT_TRUE(isDigitsOnly("0123"));
    EXPECT_FALSE(isDigitsOnly(""));
    EXPECT_FALSE(isDigitsOnly("12a"));
    EXPECT_FALSE(isDigitsOnly("-12"));
}

// Only a run of exactly 44 digits matches: a longer run is not cut down to a key, a shorter one
// fails, and no match gives empty.
TEST(Strings, FirstDigitRunOfAnExactLength) {
    const std::string chave(44, '7');
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Rejeição: Duplicidade de NF-e [chNFe: " + chave + "]", chave},
        {"nRec 1234 e chave " + chave + " no fim", chave},
        {"45" + chave + " mais longa não é chave", ""},
        {chave.substr(1), ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstDigitRun(c.in, 44), c.out) << c.in;
}

// "ação" is 4 characters in 6 bytes, so padding to 6 adds two spaces. Text longer than the width
// is cut to its first characters on either side, as "1234567" at 4 gives "1234".
TEST(Strings, PaddingCountsCodePointsAndKeepsFirstCharacters) {
    struct Case {
        const char *in;
        std::size_t width;
        char fill;
        const char *left;
        const char *right;
    };
    const Case cases[] = {
        {"123", 6, '0', "000123", "123000"}, {"1234567", 4, '0', "1234", "1234"},
        {"", 3, '0', "000", "000"},          {"ação", 6, ' ', "  ação", "ação  "},
        {"ação", 2, ' ', "aç", "aç"},        {"abc", 0, ' ', "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(padLeft(c.in, c.width, c.fill), c.left) << c.in;
        EXPECT_EQ(padRight(c.in, c.width, c.fill), c.right) << c.in;
    }
    EXPECT_EQ(zeroFill("99", 9), "000000099");
}

// The minus sign counts within the width, so -7 at 3 gives "-07". INT64_MIN, which has no positive
// counterpart, still prints whole.
TEST(Strings, ZeroFillInteger) {
    EXPECT_EQ(zeroFill(42LL, 5), "00042");
    EXPECT_EQ(zeroFill(123456LL, 3), "123456"); // never cuts digits of a number
    EXPECT_EQ(zeroFill(-7LL, 3), "-07");
    EXPECT_EQ(zeroFill(-12345LL, 3), "-12345");
    EXPECT_EQ(zeroFill(static_cast<long long>(INT64_MIN), 1), "-9223372036854775808");
}

// cem is 100 characters in 102 bytes and is kept whole. One more character makes it cut to 100
// with "..." appended.
TEST(Strings, TruncatedForMessageKeepsAHundredCharacters) {
    const std::string cem = std::string(98, 'a') + "çã";
    const struct {
        std::string texto;
        std::string esperado;
    } casos[] = {
        {"", ""},
        {cem, cem},
        {cem + "b", cem + "..."},
        {std::string(5'000'000, 'x'), std::string(100, 'x') + "..."},
        {std::string(150, '\x80'), std::string(150, '\x80')}, // continuation bytes only
    };
    for (const auto &c : casos)
        EXPECT_EQ(truncatedForMessage(c.texto), c.esperado) << c.texto.size();
}

// replaceAll scans left to right without overlap, so "aaa" gives "ba". An empty pattern leaves the
// text as it is. Case changes skip the bytes of "ção".
TEST(Strings, ReplaceAndCase) {
    EXPECT_EQ(replaceAll("a;b;;c", ";", "|"), "a|b||c");
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(upperAscii("Nfe-ção"), "NFE-çãO");
    EXPECT_EQ(lowerAscii("NFe"), "nfe");
    EXPECT_TRUE(equalsIgnoreCaseAscii("Emitente", "EMITENTE"));
    EXPECT_FALSE(equalsIgnoreCaseAscii("Emitente", "Emitentes"));
}

// Parts are string_views, so a NUL inside a part given with its length is kept.
TEST(Strings, ConcatJoinsPartsInOrder) {
    const std::string meio = "São";
    EXPECT_EQ(concat({"<", meio, ">"}), "<São>");
    EXPECT_EQ(concat({std::string_view("a\0b", 3), "c"}), std::string("a\0bc", 4));
    EXPECT_EQ(concat({}), "");
    EXPECT_EQ(concat({"", "x", ""}), "x");
}

// Each rejected character sits just outside a digit or letter range, so the range bounds are
// checked.
TEST(Strings, HexDigitValueEitherCase) {
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'})
        EXPECT_EQ(hexDigitValue(c), -1) << static_cast<int>(c);
}

TEST(Strings, SplitTextLinesAtEveryKindOfBreak) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitTextLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    // A final break opens no empty line; empty lines inside are kept.
    EXPECT_EQ(splitTextLines("a\n\n\r\nb\r\n"), (Lines{"a", "", "", "b"}));
    // LF CR is two breaks.
    EXPECT_EQ(splitTextLines("a\n\rb"), (Lines{"a", "", "b"}));
    EXPECT_TRUE(splitTextLines("").empty());
    EXPECT_EQ(splitTextLines("\n"), (Lines{""}));
}

// Every malformed byte counts as one: the Windows-1252 "ação" is 4, and the cut sequence is 2.
TEST(Encoding, Utf8ValidityAndLength) {
    struct Case {
        std::string in;
        bool valid;
        std::size_t length;
    };
    const Case cases[] = {
        {"abc", true, 3},
        {"ação", true, 4},
        {"€", true, 1},
        {"\xF0\x9F\x98\x80", true, 1},  // U+1F600
        {"a\xE7\xE3o", false, 4},       // Windows-1252 "ação"
        {"\xC0\xAF", false, 2},         // overlong "/"
        {"\xED\xA0\x80", false, 3},     // surrogate
        {"\xF4\x90\x80\x80", false, 4}, // above U+10FFFF
        {"\xE2\x82", false, 2},         // cut sequence
        {"", true, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(utf8Length(c.in), c.length) << c.in;
    }
}

// Each piece is one character's bytes, or a single malformed byte.
TEST(Encoding, CodePointsOneByOne) {
    EXPECT_EQ(utf8CodePoints("aé€😀"), (std::vector<std::string>{"a", "é", "€", "😀"}));
    EXPECT_TRUE(utf8CodePoints("").empty());
    // A stray continuation byte and a cut sequence stand alone, byte by byte.
    EXPECT_EQ(utf8CodePoints("\x80"
                             "a\xC3"),
              (std::vector<std::string>{"\x80", "a", "\xC3"}));
    EXPECT_EQ(utf8CodePoints("\xE2\x82"), (std::vector<std::string>{"\xE2", "\x82"}));

    EXPECT_TRUE(containsCodePoint("aé€", "é"));
    EXPECT_TRUE(containsCodePoint("aé€", "€"));
    // Only whole characters match: the first byte of "é" is not in the set.
    EXPECT_FALSE(containsCodePoint("aé€", "\xC3"));
    EXPECT_FALSE(containsCodePoint("", "a"));
}

TEST(Encoding, Utf8LeftNeverCutsASequence) {
    EXPECT_EQ(utf8Left("ação", 2), "aç");
    EXPECT_EQ(utf8Left("ação", 10), "ação");
    EXPECT_EQ(utf8Left("€uro", 1), "€");
    EXPECT_EQ(utf8Left("abc", 0), "");
}

// A cut to a number of bytes (a file name within the longest its folder
// takes) keeps only whole characters; a malformed byte is one of its own.
TEST(Encoding, Utf8LeftBytesNeverCutsASequence) {
    // The result is the longest run of whole characters within the byte limit. "€" takes 3 bytes,
    // so 2 gives empty; "a😀" needs 5, so 4 gives "a". A lone lead byte counts as one byte of its
    // own.
    const struct {
        std::string text;
        std::size_t bytes;
        std::string left;
    } cases[] = {
        {"ação", 3, "aç"},     {"ação", 2, "a"},
        {"ação", 6, "ação"},   {"ação", 100, "ação"},
        {"€uro", 2, ""},       {"€uro", 3, "€"},
        {"a😀b", 4, "a"},       {"a😀b", 5, "a😀"},
        {"abc", 0, ""},        {"\x80\x80\x80", 2, "\x80\x80"},
        {"a\xC3", 2, "a\xC3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(utf8LeftBytes(c.text, c.bytes), c.left) << c.text << " / " << c.bytes;
}

// Three bytes are removed only at the start and only when all three are there.
TEST(Encoding, StripUtf8BomOnlyAtTheStart) {
    EXPECT_EQ(stripUtf8Bom("\xEF\xBB\xBF[ide]"), "[ide]");
    EXPECT_EQ(stripUtf8Bom("[ide]\xEF\xBB\xBF"), "[ide]\xEF\xBB\xBF");
    EXPECT_EQ(stripUtf8Bom("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(stripUtf8Bom(""), "");
}

TEST(Encoding, Windows1252RoundTrip) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const Case cases[] = {
        {"a\xE7\xE3o", "ação"},
        {"\x80", "€"},
        {"\x8A\x9A\x8C\x9C\x9F", "ŠšŒœŸ"},
        {"\x93x\x94 \x96 \x97 \x85", "“x” – — …"},
        {"\x99\x89\x8B\x9B", "™‰‹›"},
        {"\xA0\xBA\xAA\xFF", "\xC2\xA0ºªÿ"},
        {"\x81", "\xC2\x81"},
    };
    // Every pair must convert both ways to its counterpart.
    for (const auto &c : cases) {
        EXPECT_EQ(win1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8ToWin1252(c.utf8), c.cp1252);
    }
    // A character with no Windows-1252 byte becomes '?' by default, or the given replacement.
    EXPECT_EQ(utf8ToWin1252("a😀b"), "a?b");
    EXPECT_EQ(utf8ToWin1252("a\xFF", '_'), "a_");
    EXPECT_EQ(toUtf8FromUtf8OrWin1252("ação"), "ação");
    EXPECT_EQ(toUtf8FromUtf8OrWin1252("a\xE7\xE3o"), "ação");
}

} // namespace
} // namespace orvo
