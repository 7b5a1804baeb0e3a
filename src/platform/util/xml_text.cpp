/*
 * Small text operations on XML held as UTF-8 bytes: escaping the five markup characters, turning
 * character references back into characters, folding text to ASCII, unifying line breaks, hiding
 * the content of elements with one local name, and finding or dropping a leading XML declaration.
 * They scan the raw text with byte searches rather than a parser, and share nothing but the
 * constant name tables. decodeCharRefs writes code points as UTF-8 through appendUtf8, and
 * removeAccents reads them back through nextCodePoint.
 */
#include "platform/util/xml_text.h"

#include "platform/util/encoding.h"
#include "platform/util/strings.h"

#include <array>
#include <cstdint>
#include <optional>

namespace orvo {
namespace {

struct NamedRef {
    std::string_view name;
    char32_t code;
};

// The names XML predefines; lookupName tries them first, so they resolve under either CharRefNames
// value.
constexpr NamedRef kXmlNames[] = {
    {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''},
};

// Consulted only for CharRefNames::Latin; a name found in neither table leaves its reference
// undecoded.
constexpr NamedRef kLatinNames[] = {
    {"nbsp", U' '},   {"cent", 0xA2},   {"pound", 0xA3},  {"yen", 0xA5},    {"euro", 0x20AC},
    {"copy", 0xA9},   {"reg", 0xAE},    {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2},
    {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA},  {"Euml", 0xCB},   {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE},
    {"Iuml", 0xCF},   {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5},
    {"Ouml", 0xD6},   {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Uuml", 0xDC},
    {"agrave", 0xE0}, {"aacute", 0xE1}, {"acirc", 0xE2},  {"atilde", 0xE3}, {"auml", 0xE4},
    {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},  {"euml", 0xEB},
    {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE},  {"iuml", 0xEF},   {"ograve", 0xF2},
    {"oacute", 0xF3}, {"ocirc", 0xF4},  {"otilde", 0xF5}, {"ouml", 0xF6},   {"ugrave", 0xF9},
    {"uacute", 0xFA}, {"ucirc", 0xFB},  {"uuml", 0xFC},
};

std::optional<char32_t> lookupName(std::string_view name, CharRefNames names) {
    for (const auto &r : kXmlNames)
        if (r.name == name)
            return r.code;
    if (names == CharRefNames::Latin)
        for (const auto &r : kLatinNames)
            if (r.name == name)
                return r.code;
    return std::nullopt;
}

// "#NNN" or "#xHH" (without "&" and ";") to a code point XML allows.
std::optional<char32_t> numericRef(std::string_view body) {
    if (body.size() < 2 || body[0] != '#')
        return std::nullopt;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const auto digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    std::uint32_t code = 0;
    for (char c : digits) {
        const int v = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (v < 0)
            return std::nullopt;
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        // Checking after every digit keeps code from overflowing: it is at most 0x10FFFF before
        // the next multiply, and 0x10FFFF * 16 + 15 fits in 32 bits, so "#x110000" fails at its
        // last digit.
        if (code > 0x10FFFF)
            return std::nullopt;
    }
    // NUL and the UTF-16 surrogate range are refused, so such references stay as text.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(code);
}

// Code point at text[i] (advancing i); a malformed byte gives itself as a
// Latin-1 value so that it still becomes a blank below.
char32_t nextCodePoint(std::string_view text, std::size_t &i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the length, e.g. 0xC3 gives 2 and 0xE2 gives 3; a continuation byte
    // (0x80 to 0xBF) gives 0 and counts as malformed.
    std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > text.size() || !isValidUtf8(text.substr(i, len))) {
        ++i;
        // A malformed or truncated sequence advances one byte only and yields U+FFFD, which
        // removeAccents writes as a blank, so each bad byte becomes one blank.
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    return cp;
}

// Base letters of U+00C0..U+00FF.
constexpr std::string_view kLatin1Base = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"
                                         "aaaaaaaceeeeiiiionooooo/0uuuuyby";

} // namespace

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            // With all five characters escaped, the result can stand in text or in a value quoted
            // with either mark.
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string decodeCharRefs(std::string_view text, CharRefNames names) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const auto semi = text.find(';', i + 1);
        if (semi == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        // The body runs to the first ";" even across another "&": in "&x&amp;" it is "x&amp",
        // unknown, so "&" and "x" are copied and "&amp;" is then decoded, giving "&x&".
        const auto body = text.substr(i + 1, semi - i - 1);
        std::optional<char32_t> code =
            !body.empty() && body[0] == '#' ? numericRef(body) : lookupName(body, names);
        if (code) {
            appendUtf8(out, *code);
            // Scanning resumes after the semicolon and never rereads output, so "&amp;lt;" gives
            // "&lt;", not "<".
            i = semi + 1;
        } else {
            out += '&'; // left as written; scanning goes on after the "&"
            ++i;
        }
    }
    return out;
}

std::string removeAccents(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Each code point becomes exactly one output byte.
        const char32_t cp = nextCodePoint(text, i);
        // Printable ASCII, backspace, LF and CR pass; a tab and other code points outside
        // U+00C0..U+00FF become a blank. The table is indexed from 0xC0: "é" U+00E9 gives index
        // 41, 'e'; "ç" U+00E7 gives 'c'.
        if ((cp >= 0x20 && cp <= 0x7E) || cp == 0x08 || cp == 0x0A || cp == 0x0D)
            out += static_cast<char>(cp);
        else if (cp >= 0xC0 && cp <= 0xFF)
            out += kLatin1Base[cp - 0xC0];
        else
            out += ' ';
    }
    return out;
}

std::string replaceLineBreaks(std::string_view text, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF and a lone CR each become one LF first, so "a\r\nb\rc" with replacement "<br>"
        // gives "a<br>b<br>c"; an empty replacement removes line breaks.
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += '\n';
        } else {
            out += text[i];
        }
    }
    if (replacement == "\n")
        return out;
    std::string replaced;
    replaced.reserve(out.size());
    for (char c : out) {
        if (c == '\n')
            replaced.append(replacement);
        else
            replaced += c;
    }
    return replaced;
}

std::string maskElementContent(std::string_view text, std::string_view localName,
                               std::string_view mask) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        std::size_t end = pos + 1;
        // The name ends at ">", "/" or a blank; in an end tag the "/" stops it at once, so its
        // name is empty and never matches.
        while (end < text.size() && text[end] != '>' && text[end] != '/' && text[end] != ' ' &&
               text[end] != '\t' && text[end] != '\r' && text[end] != '\n')
            ++end;
        const std::string_view qualified = text.substr(pos + 1, end - pos - 1);
        const std::size_t colon = qualified.find(':');
        // Only the part after the first colon is compared: localName "CPF" finds both <CPF> and
        // <a:CPF>.
        const std::string_view local =
            colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        const std::size_t startEnd = text.find('>', end);
        if (local != localName || startEnd == std::string_view::npos || text[startEnd - 1] == '/') {
            pos = end;
            continue;
        }
        // The end tag must repeat the prefixed name exactly, with no blanks, and the first one
        // found closes the element.
        const std::string closing = "</" + std::string(qualified) + ">";
        const std::size_t closeAt = text.find(closing, startEnd + 1);
        if (closeAt == std::string_view::npos) {
            // An element cut short: hide everything after its start tag.
            out.append(text.substr(copied, startEnd + 1 - copied));
            out.append(mask);
            return out;
        }
        // Both tags stay and only what lies between becomes mask: "<a:CPF>123</a:CPF>" with mask
        // "***" becomes "<a:CPF>***</a:CPF>".
        out.append(text.substr(copied, startEnd + 1 - copied));
        out.append(mask);
        // The end tag is copied later from `copied`, and the search resumes past it, so masked
        // content is never searched for further matches.
        copied = closeAt;
        pos = closeAt + closing.size();
    }
    out.append(text.substr(copied));
    return out;
}

std::string_view leadingXmlDeclaration(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    constexpr std::string_view kStart = "<?xml";
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // One byte-order mark and then blanks are skipped; the declaration must begin with "<?xml" and
    // a blank, and runs to the first "?>".
    std::size_t at = text.starts_with(kBom) ? kBom.size() : 0;
    while (at < text.size() && blank(text[at]))
        ++at;
    const std::size_t after = at + kStart.size();
    if (text.substr(at, kStart.size()) != kStart || after >= text.size() || !blank(text[after]))
        return {};
    const std::size_t end = text.find("?>", after);
    if (end == std::string_view::npos)
        return {};
    // The result views `text` and lives only as long as the caller's buffer; it is empty when
    // there is no declaration or it never closes.
    return text.substr(at, end + 2 - at);
}

std::string withoutXmlDeclaration(std::string_view text) {
    const std::string_view declaration = leadingXmlDeclaration(text);
    if (declaration.empty())
        return std::string(text);
    // The pointer difference gives the declaration's offset; the mark and blanks before it are
    // kept.
    const auto at = static_cast<std::size_t>(declaration.data() - text.data());
    std::string out(text.substr(0, at));
    out += text.substr(at + declaration.size());
    return out;
}

} // namespace orvo
